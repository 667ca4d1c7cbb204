// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

// Each function reports through Parser::fail, which keeps an error recorded earlier, and returns
// its false without having pushed anything onto the builder.
bool parse_abi(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_outer_attrs(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_inner_attrs(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_visibility(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
