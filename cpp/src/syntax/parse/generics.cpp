// Generic parameters (`<'a: 'b, T: Tr = u8, const N: usize = 3>`), where clauses and the
// constants written in generic arguments and defaults. Parameters and predicates are loops;
// nesting recurses through types and bounds, which count it.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// `'b + 'c` after `'a:`; possibly empty, with a trailing `+` allowed.
Result<Punctuated<Lifetime>> parse_lifetime_bounds(Cursor& c) {
  Punctuated<Lifetime> bounds;
  while (c.peek_lifetime()) {
    PLOVIS_BIND(lt, parse_lifetime(c));
    bounds.items.push_back(std::move(lt));
    plovis::Optional<Token> plus = c.eat_punct('+');
    if (!plus) break;
    bounds.puncts.push_back(std::move(*plus));
  }
  return bounds;
}

// `for<'a> T: Tr + 'a`, `'a: 'b`
Result<WherePredicate> parse_where_predicate(Cursor& c) {
  if (c.peek_lifetime()) {
    LifetimePredicate p;
    PLOVIS_TRY(p.lifetime, parse_lifetime(c));
    PLOVIS_TRY(p.colon, c.expect_punct(':'));
    PLOVIS_TRY(p.bounds, parse_lifetime_bounds(c));
    return WherePredicate{std::move(p)};
  }
  TypePredicate p;
  PLOVIS_TRY(p.for_lifetimes, parse_bound_lifetimes(c));
  PLOVIS_TRY(p.bounded_ty, parse_type(c));
  if (!c.peek_punct(':') || peek_op_at(c, 0, "::")) return c.expected("`:`");
  p.colon = c.next();
  PLOVIS_TRY(p.bounds, parse_bounds(c));
  return WherePredicate{std::move(p)};
}

bool at_where_end(const Cursor& c) {
  return c.at_end() || c.peek_open(Delimiter::Brace) || c.peek_punct(';') || c.peek_punct('=');
}

}  // namespace

namespace detail {

bool peek_const_value(const Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_literal() || t->is_ident("true") || t->is_ident("false")) return true;
  if (t->is_open(Delimiter::Brace) || t->is_open(Delimiter::None)) return true;
  return t->is_punct('-') && c.peek_literal(1);
}

// `3`, `-1`, `true`, `{ N + 1 }`, an `$e:expr` group, and with `allow_path`, `N` or `m::N`.
Result<Expr> parse_const_value(Cursor& c, bool allow_path) {
  const Token* t = c.peek();
  if (t != nullptr && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    return Expr{LitExpr{c.next()}};
  }
  if (t != nullptr && t->is_punct('-') && c.peek_literal(1)) {
    Token minus = c.next();
    return Expr{UnaryExpr{std::move(minus), Expr{LitExpr{c.next()}}}};
  }
  if (c.peek_open(Delimiter::Brace)) {
    PLOVIS_BIND(block, parse_block(c));
    return Expr{BlockExpr{std::nullopt, std::nullopt, std::move(block)}};
  }
  if (c.peek_invisible()) {
    // Only the group: `<$e>` must not read on into `> ...` as a comparison.
    Cursor::Group g = *c.eat_group(Delimiter::None);
    PLOVIS_BIND(inner, parse_expr(g.inner));
    PLOVIS_CHECK(g.inner.expect_end());
    return Expr{GroupExpr{std::move(g.open), std::move(inner), std::move(g.close)}};
  }
  if (allow_path && peek_qualified_path_start(c)) {
    PLOVIS_BIND(path, parse_qualified_path(c, PathStyle::Expr));
    return Expr{std::move(path)};
  }
  return c.expected("a constant: a literal, `-literal` or a block `{ .. }`");
}

// `#[attr] 'a: 'b + 'c`, `T: Tr = u8`, `const N: usize = 3`
Result<GenericParam> parse_generic_param(Cursor& c) {
  PLOVIS_BIND(attrs, parse_outer_attrs(c));
  if (c.peek_lifetime()) {
    LifetimeParam p;
    p.attrs = std::move(attrs);
    PLOVIS_TRY(p.lifetime, parse_lifetime(c));
    if ((p.colon = c.eat_punct(':'))) PLOVIS_TRY(p.bounds, parse_lifetime_bounds(c));
    return GenericParam{std::move(p)};
  }
  if (c.peek_keyword("const")) {
    ConstParam p;
    p.attrs = std::move(attrs);
    p.const_token = c.next();
    PLOVIS_TRY(p.ident, c.expect_ident());
    PLOVIS_TRY(p.colon, c.expect_punct(':'));
    PLOVIS_TRY(p.ty, parse_type(c));
    if ((p.eq = c.eat_punct('='))) {
      PLOVIS_BIND(value, parse_const_value(c, true));
      p.default_value = Box<Expr>(std::move(value));
    }
    return GenericParam{std::move(p)};
  }
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && t->text != "_" && !is_reserved_keyword(t->text)) {
    TypeParam p;
    p.attrs = std::move(attrs);
    p.ident = c.next();
    if ((p.colon = c.eat_punct(':'))) PLOVIS_TRY(p.bounds, parse_bounds(c));
    if ((p.eq = c.eat_punct('='))) PLOVIS_TRY(p.default_type, parse_type(c));
    return GenericParam{std::move(p)};
  }
  return c.expected("lifetime, type or const parameter");
}

}  // namespace detail

// `<'a, T: Clone, const N: usize>`; empty Generics (nothing consumed) when no `<` is here.
Result<Generics> parse_generics(Cursor& c) {
  Generics g;
  if (!c.peek_punct('<')) return g;
  g.lt = c.next();
  while (!c.peek_punct('>')) {
    PLOVIS_BIND(param, detail::parse_generic_param(c));
    g.params.items.push_back(std::move(param));
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) break;
    g.params.puncts.push_back(std::move(*comma));
  }
  if (!c.peek_punct('>')) return c.expected("`,` or `>`");
  g.gt = c.next();
  return g;
}

// `where T: Clone, for<'a> F: Fn(&'a u8), 'a: 'b,`; stops before `{`, `;`, `=` and the end.
Result<plovis::Optional<WhereClause>> parse_where_clause(Cursor& c) {
  if (!c.peek_keyword("where")) return plovis::Optional<WhereClause>();
  WhereClause w;
  w.where_token = c.next();
  while (!at_where_end(c)) {
    PLOVIS_BIND(pred, parse_where_predicate(c));
    w.predicates.items.push_back(std::move(pred));
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) break;
    w.predicates.puncts.push_back(std::move(*comma));
  }
  return plovis::Optional<WhereClause>(std::move(w));
}

}  // namespace plovis::syntax
