// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

bool parse_block(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_stmts(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
