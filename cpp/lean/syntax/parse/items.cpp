// Not written yet: every function fails.
#include "syntax/parse/parse.h"

namespace plovis::syntax {

// The answer is false for any cursor, so a caller that asks first never goes on to parse_item. The
// parse functions return the false of Parser::fail, which leaves an error recorded earlier in
// place.
bool peek_item_start(const Cursor&) { return false; }

bool parse_item(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_items(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_signature(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_trait_def(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_impl_block(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

bool parse_file(Parser& p, Cursor& c, Role) {
  return p.fail(c.error("not implemented"));
}

}  // namespace plovis::syntax
