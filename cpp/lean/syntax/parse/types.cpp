// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

bool parse_type(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_type_no_bounds(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_return_type(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
