// The annotated item: a trait definition or an impl block that implements a trait. The item's
// own outer attributes are read first and put back on the parsed node in their order; the inner
// attributes written inside its braces are dropped. Which grammar runs is decided by one
// lookahead over `unsafe`, `pub`, `trait` and `impl`, so that a wrong item gets a message
// listing what may start one.
#include "plovis/parse.h"

#include <utility>

#include "syntax/parse/parse.h"
#include "syntax/print.h"

namespace plovis::parse {
namespace {

// Runs the trait or impl grammar on `c` once `lookahead` (standing at `c` or just after its
// `unsafe`) has seen how the item begins.
Result<Item> parse_trait_or_impl(syntax::Cursor& c, syntax::Lookahead& lookahead,
                                 std::vector<syntax::Attribute> attrs) {
  if (lookahead.peek_keyword("pub") || lookahead.peek_keyword("trait")) {
    syntax::TraitDef trait_def;
    PLOVIS_TRY(trait_def, syntax::parse_trait_def(c));
    trait_def.attrs = std::move(attrs);
    trait_def.inner_attrs.clear();
    return Item{std::move(trait_def)};
  }
  if (lookahead.peek_keyword("impl")) {
    syntax::ImplBlock impl_block;
    PLOVIS_TRY(impl_block, syntax::parse_impl_block(c));
    // Placed on the attribute: an inherent impl is a wrong use of the attribute, not a wrong
    // token.
    if (!impl_block.trait_part) return SyntaxError::at("expected a trait impl", Span::call_site());
    impl_block.attrs = std::move(attrs);
    impl_block.inner_attrs.clear();
    return Item{std::move(impl_block)};
  }
  return lookahead.error();
}

}  // namespace

Result<Item> parse_item(syntax::Cursor& c) {
  std::vector<syntax::Attribute> attrs;
  PLOVIS_TRY(attrs, syntax::parse_outer_attrs(c));
  syntax::Lookahead lookahead(c);
  if (lookahead.peek_keyword("unsafe")) {
    // `unsafe` decides nothing: look past it on a copy, and leave it in `c` for the grammar.
    // The fresh lookahead forgets `unsafe`, so its message lists only what may follow it.
    syntax::Cursor after_unsafe = c;
    after_unsafe.next();
    syntax::Lookahead after(after_unsafe);
    return parse_trait_or_impl(c, after, std::move(attrs));
  }
  return parse_trait_or_impl(c, lookahead, std::move(attrs));
}

void print(const Item& item, std::vector<Token>& out) {
  item.node.visit([&out](const auto& node) { syntax::print(node, out); });
}

}  // namespace plovis::parse
