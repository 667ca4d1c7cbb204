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

// The braced body of a trait or impl: Open, inner attributes, items, Close.
bool parse_trait_or_impl_body(Parser& p, Cursor& c) {
  Optional<Cursor::Group> body = p.expect_group(c, Delimiter::Brace, Role::Open);
  if (!body || !detail::parse_item_body(p, body->inner)) return false;
  p.b.token(body->close, Role::Close);
  return true;
}

// After a trait's generics: `= B + C where T: X;`.
bool parse_trait_alias_rest(Parser& p, Cursor& c, const detail::ItemHead& head) {
  p.take(c, Role::Eq);
  if (!parse_bounds(p, c, Role::Bounds) || !parse_where_clause(p, c, Role::WhereClause) ||
      !p.expect_punct(c, ';', Role::Semi)) {
    return false;
  }
  p.b.finish(Kind::TraitAliasItem, head.start, head.role);
  return true;
}

}  // namespace

namespace detail {

// `unsafe auto trait T<U>: Super where U: X { items }` or `trait A<T> = B + C where T: X;`
bool parse_trait_item(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  const Optional<TokenId> unsafe_token = c.eat_keyword("unsafe");
  if (unsafe_token) p.b.token(*unsafe_token, Role::UnsafeToken);
  const Optional<TokenId> auto_token = c.eat_keyword("auto");
  if (auto_token) p.b.token(*auto_token, Role::AutoToken);
  if (!p.expect_keyword(c, "trait", Role::TraitToken) || !expect_item_name(p, c, Role::Ident) ||
      !parse_generics(p, c, Role::Generics)) {
    return false;
  }
  if (c.peek_punct('=')) {
    if (unsafe_token || auto_token) {
      return p.fail(SyntaxError::at("a trait alias cannot be `unsafe` or `auto`",
                                    p.tree().token(unsafe_token ? *unsafe_token : *auto_token).span));
    }
    return parse_trait_alias_rest(p, c, head);
  }
  const bool colon = p.eat_punct(c, ':', Role::Colon);
  if (colon && !parse_bounds(p, c, Role::Supertraits)) return false;
  const std::uint32_t before_where = p.b.size();
  if (!parse_where_clause(p, c, Role::WhereClause)) return false;
  const bool has_where = p.b.size() != before_where;
  if (!c.peek_open(Delimiter::Brace)) {
    return p.fail_expected(c, has_where || colon ? "`{`" : "`{`, `:`, `=` or `where`");
  }
  if (!parse_trait_or_impl_body(p, c)) return false;
  p.b.finish(Kind::TraitDef, head.start, head.role);
  return true;
}

// From `unsafe` or `impl` on: `unsafe impl<T> !Tr for S<T> where T: X { items }`.
bool parse_impl_rest(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  if (!reject_visibility(p, head, "impl blocks")) return false;
  p.eat_keyword(c, "unsafe", Role::UnsafeToken);
  if (!p.expect_keyword(c, "impl", Role::ImplToken)) return false;
  if (peek_impl_generics(c)) {
    if (!parse_generics(p, c, Role::Generics)) return false;
  } else {
    p.b.finish(Kind::Generics, p.b.start(), Role::Generics);
  }
  // `!Tr for`, unless the `!` is the never type itself (`impl ! { }`).
  const Builder::Checkpoint part = p.b.start();
  bool bang = false;
  if (c.peek_punct('!') && !c.peek_open(Delimiter::Brace, 1) && !c.peek_keyword("where", 1)) {
    p.take(c, Role::Bang);
    bang = true;
  }
  if (!parse_type(p, c, Role::TraitType)) return false;
  const bool has_trait = p.eat_keyword(c, "for", Role::ForToken);
  if (has_trait) {
    p.b.finish(Kind::ImplTraitPart, part, Role::TraitPart);
    if (!parse_type(p, c, Role::SelfTy)) return false;
  } else if (bang) {
    return p.fail_expected(c, "`for` after the negative trait");
  } else {
    p.b.set_last_role(Role::SelfTy);
  }
  const std::uint32_t before_where = p.b.size();
  if (!parse_where_clause(p, c, Role::WhereClause)) return false;
  const bool has_where = p.b.size() != before_where;
  if (!c.peek_open(Delimiter::Brace)) {
    return p.fail_expected(c, has_trait || has_where ? "`{`" : "`{`, `for` or `where`");
  }
  if (!parse_trait_or_impl_body(p, c)) return false;
  p.b.finish(Kind::ImplBlock, head.start, head.role);
  return true;
}

}  // namespace detail

// `#[attr] pub unsafe auto trait T<U>: Super where U: X { #![attr] items }`
bool parse_trait_def(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  detail::ItemHead head;
  head.start = p.b.start();
  head.role = role;
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  head.vis = p.b.size();
  if (!parse_visibility(p, c, Role::Vis)) return false;
  const Cursor start = c;
  if (!detail::parse_trait_item(p, c, head)) return false;
  if (p.tree().kind(p.b.last().ref) == Kind::TraitDef) return true;
  return p.fail(start.error("expected a trait definition, found a trait alias"));
}

// `#[attr] default unsafe impl<T> !Tr for S<T> where T: X { #![attr] items }`
bool parse_impl_block(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  detail::ItemHead head;
  head.start = p.b.start();
  head.role = role;
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  head.default_token = c.eat_keyword("default");
  if (head.default_token) p.b.token(*head.default_token, Role::DefaultToken);
  return detail::parse_impl_rest(p, c, head);
}

}  // namespace plovis::syntax
