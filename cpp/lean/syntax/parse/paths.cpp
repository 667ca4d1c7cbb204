// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

// The style, flag, checkpoint and role parameters are unnamed because no result depends on them:
// the builder stays as it was, and Parser::fail supplies the false while keeping any earlier
// error.
bool parse_lifetime(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_path(Parser& p, Cursor& c, PathStyle, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_qualified_path(Parser& p, Cursor& c, PathStyle, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_angle_bracketed_args(Parser& p, Cursor& c, bool, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_macro_call_rest(Parser& p, Cursor& c, Builder::Checkpoint, bool, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
