// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

bool parse_pat(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_pat_no_top_alt(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
