// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

bool parse_generics(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_where_clause(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
