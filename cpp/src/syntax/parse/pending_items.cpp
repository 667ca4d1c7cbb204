// Placeholders for parse functions still being written; each is removed once it lands.
#include "syntax/parse/parse.h"

namespace plovis::syntax {
namespace {
SyntaxError pending(const Cursor& c) { return c.error("this syntax is not supported yet"); }
}  // namespace

bool peek_item_start(const Cursor&) { return false; }
Result<Item> parse_item(Cursor& c) { return pending(c); }
Result<std::vector<Item>> parse_items(Cursor& c) { return pending(c); }
Result<Signature> parse_signature(Cursor& c) { return pending(c); }
Result<TraitDef> parse_trait_def(Cursor& c) { return pending(c); }
Result<ImplBlock> parse_impl_block(Cursor& c) { return pending(c); }
Result<File> parse_file(Cursor& c) { return pending(c); }

}  // namespace plovis::syntax
