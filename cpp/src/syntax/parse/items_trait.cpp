// Traits, trait aliases and impl blocks. These are also the entry points of the macro's own
// parse of the item it annotates (parse_trait_def, parse_impl_block).
#include "syntax/parse/items_internal.h"

namespace plovis::syntax {
namespace {

// After `impl`, whether `<` opens generic parameters rather than a qualified self type
// (`impl <T as Tr>::Out { }`): it does when followed by `>`, an attribute, a lifetime,
// `const`, or an identifier followed by `>`, `,`, `:` or `=`.
bool peek_impl_generics(const Cursor& c) {
  if (!c.peek_punct('<')) return false;
  const Token* t = c.peek(1);
  if (t == nullptr) return false;
  if (t->is_punct('>') || t->is_punct('#') || c.peek_lifetime(1) || t->is_ident("const")) {
    return true;
  }
  if (!t->is_ident()) return false;
  const Token* after = c.peek(2);
  if (after == nullptr) return false;
  if (after->is_punct(':')) return !(after->joint() && c.peek_punct(':', 3));
  return after->is_punct('>') || after->is_punct(',') || after->is_punct('=');
}

}  // namespace

namespace detail {

// `unsafe auto trait T<U>: Super where U: X { items }` or `trait A<T> = B + C where T: X;`
Result<Item> parse_trait_item(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  plovis::Optional<Token> unsafe_token = c.eat_keyword("unsafe");
  plovis::Optional<Token> auto_token = c.eat_keyword("auto");
  Token trait_token;
  PLOVIS_TRY(trait_token, c.expect_keyword("trait"));
  Token ident;
  PLOVIS_TRY(ident, detail::expect_item_name(c));
  Generics generics;
  PLOVIS_TRY(generics, parse_generics(c));
  if (c.peek_punct('=')) {
    if (unsafe_token || auto_token) {
      return SyntaxError::at("a trait alias cannot be `unsafe` or `auto`",
                             unsafe_token ? unsafe_token->span : auto_token->span);
    }
    TraitAliasItem alias;
    alias.attrs = std::move(head.attrs);
    alias.vis = std::move(head.vis);
    alias.trait_token = std::move(trait_token);
    alias.ident = std::move(ident);
    alias.generics = std::move(generics);
    alias.eq = c.next();
    PLOVIS_TRY(alias.bounds, parse_bounds(c));
    PLOVIS_TRY(alias.where_clause, parse_where_clause(c));
    PLOVIS_TRY(alias.semi, c.expect_punct(';'));
    return Item{std::move(alias)};
  }
  TraitDef def;
  def.attrs = std::move(head.attrs);
  def.vis = std::move(head.vis);
  def.unsafe_token = std::move(unsafe_token);
  def.auto_token = std::move(auto_token);
  def.trait_token = std::move(trait_token);
  def.ident = std::move(ident);
  def.generics = std::move(generics);
  def.colon = c.eat_punct(':');
  if (def.colon) {
    PLOVIS_TRY(def.supertraits, parse_bounds(c));
  }
  PLOVIS_TRY(def.where_clause, parse_where_clause(c));
  if (!c.peek_open(Delimiter::Brace)) {
    return c.expected(def.where_clause || def.colon ? "`{`" : "`{`, `:`, `=` or `where`");
  }
  PLOVIS_EXPECT_GROUP(body, c, Delimiter::Brace);
  def.open = body.open;
  PLOVIS_CHECK(parse_item_body(body.inner, def.inner_attrs, def.items));
  def.close = body.close;
  return Item{std::move(def)};
}

// From `unsafe` or `impl` on: `unsafe impl<T> !Tr for S<T> where T: X { items }`.
Result<ImplBlock> parse_impl_rest(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  PLOVIS_CHECK(reject_visibility(head.vis, "impl blocks"));
  ImplBlock impl;
  impl.attrs = std::move(head.attrs);
  impl.default_token = std::move(head.default_token);
  impl.unsafe_token = c.eat_keyword("unsafe");
  PLOVIS_TRY(impl.impl_token, c.expect_keyword("impl"));
  if (peek_impl_generics(c)) {
    PLOVIS_TRY(impl.generics, parse_generics(c));
  }
  // `!Tr for`, unless the `!` is the never type itself (`impl ! { }`).
  plovis::Optional<Token> bang;
  if (c.peek_punct('!') && !c.peek_open(Delimiter::Brace, 1) && !c.peek_keyword("where", 1)) {
    bang = c.next();
  }
  Type first;
  PLOVIS_TRY(first, parse_type(c));
  if (plovis::Optional<Token> for_token = c.eat_keyword("for")) {
    impl.trait_part = ImplTraitPart{std::move(bang), std::move(first), std::move(*for_token)};
    PLOVIS_TRY(impl.self_ty, parse_type(c));
  } else if (bang) {
    return c.expected("`for` after the negative trait");
  } else {
    impl.self_ty = std::move(first);
  }
  PLOVIS_TRY(impl.where_clause, parse_where_clause(c));
  if (!c.peek_open(Delimiter::Brace)) {
    return c.expected(impl.trait_part || impl.where_clause ? "`{`" : "`{`, `for` or `where`");
  }
  PLOVIS_EXPECT_GROUP(body, c, Delimiter::Brace);
  impl.open = body.open;
  PLOVIS_CHECK(parse_item_body(body.inner, impl.inner_attrs, impl.items));
  impl.close = body.close;
  return impl;
}

}  // namespace detail

// `#[attr] pub unsafe auto trait T<U>: Super where U: X { #![attr] items }`
Result<TraitDef> parse_trait_def(Cursor& c) {
  PLOVIS_NEST(c);
  detail::ItemHead head;
  PLOVIS_TRY(head.attrs, parse_outer_attrs(c));
  PLOVIS_TRY(head.vis, parse_visibility(c));
  Cursor start = c;
  Item item;
  PLOVIS_TRY(item, detail::parse_trait_item(c, std::move(head)));
  if (auto* def = plovis::get_if<TraitDef>(&item.node)) return std::move(*def);
  return start.error("expected a trait definition, found a trait alias");
}

// `#[attr] default unsafe impl<T> !Tr for S<T> where T: X { #![attr] items }`
Result<ImplBlock> parse_impl_block(Cursor& c) {
  PLOVIS_NEST(c);
  detail::ItemHead head;
  PLOVIS_TRY(head.attrs, parse_outer_attrs(c));
  head.default_token = c.eat_keyword("default");
  return detail::parse_impl_rest(c, std::move(head));
}

}  // namespace plovis::syntax
