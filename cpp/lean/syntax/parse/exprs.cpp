// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

bool parse_expr(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_expr_no_struct(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
