// Generic parameters (`<'a: 'b, T: Tr = u8, const N: usize = 3>`), where clauses and the
// constants written in generic arguments and defaults. Parameters and predicates are loops;
// nesting recurses through types and bounds, which count it.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// `'b + 'c` after `'a:`; possibly empty, with a trailing `+` allowed.
bool parse_lifetime_bounds(Parser& p, Cursor& c) {
  while (c.peek_lifetime()) {
    if (!parse_lifetime(p, c, Role::Bounds)) return false;
    if (!p.eat_punct(c, '+', Role::Sep)) break;
  }
  return true;
}

// `for<'a> T: Tr + 'a`, `'a: 'b`
bool parse_where_predicate(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (c.peek_lifetime()) {
    if (!parse_lifetime(p, c, Role::Lifetime) || !p.expect_punct(c, ':', Role::Colon) ||
        !parse_lifetime_bounds(p, c)) {
      return false;
    }
    p.b.finish(Kind::LifetimePredicate, cp, role);
    return true;
  }
  if (!parse_bound_lifetimes(p, c, Role::ForLifetimes) || !parse_type(p, c, Role::BoundedTy)) {
    return false;
  }
  if (!c.peek_punct(':') || peek_op_at(c, 0, "::")) return p.fail_expected(c, "`:`");
  p.take(c, Role::Colon);
  if (!parse_bounds(p, c, Role::Bounds)) return false;
  p.b.finish(Kind::TypePredicate, cp, role);
  return true;
}

bool at_where_end(const Cursor& c) {
  return c.at_end() || c.peek_open(Delimiter::Brace) || c.peek_punct(';') || c.peek_punct('=');
}

// A LitExpr of the next token: `3`, `true`.
void push_lit_expr(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Lit);
  p.b.finish(Kind::LitExpr, cp, role);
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
bool parse_const_value(Parser& p, Cursor& c, bool allow_path, Role role) {
  const Token* t = c.peek();
  if (t != nullptr && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    push_lit_expr(p, c, role);
    return true;
  }
  const Builder::Checkpoint cp = p.b.start();
  if (t != nullptr && t->is_punct('-') && c.peek_literal(1)) {
    p.take(c, Role::Op);
    push_lit_expr(p, c, Role::Expr);
    p.b.finish(Kind::UnaryExpr, cp, role);
    return true;
  }
  if (c.peek_open(Delimiter::Brace)) {
    if (!parse_block(p, c, Role::Block)) return false;
    p.b.finish(Kind::BlockExpr, cp, role);
    return true;
  }
  if (c.peek_invisible()) {
    // Only the group: `<$e>` must not read on into `> ...` as a comparison.
    Cursor::Group g = *c.eat_group(Delimiter::None);
    p.b.token(g.open, Role::Open);
    if (!parse_expr(p, g.inner, Role::Expr) || !p.expect_end(g.inner)) return false;
    p.b.token(g.close, Role::Close);
    p.b.finish(Kind::GroupExpr, cp, role);
    return true;
  }
  if (allow_path && peek_qualified_path_start(c)) {
    return parse_qualified_path(p, c, PathStyle::Expr, role);
  }
  return p.fail_expected(c, "a constant: a literal, `-literal` or a block `{ .. }`");
}

// `#[attr] 'a: 'b + 'c`, `T: Tr = u8`, `const N: usize = 3`
bool parse_generic_param(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  if (c.peek_lifetime()) {
    if (!parse_lifetime(p, c, Role::Lifetime)) return false;
    if (p.eat_punct(c, ':', Role::Colon) && !parse_lifetime_bounds(p, c)) return false;
    p.b.finish(Kind::LifetimeParam, cp, role);
    return true;
  }
  if (c.peek_keyword("const")) {
    p.take(c, Role::ConstToken);
    if (!p.expect_ident(c, Role::Ident) || !p.expect_punct(c, ':', Role::Colon) ||
        !parse_type(p, c, Role::Ty)) {
      return false;
    }
    if (p.eat_punct(c, '=', Role::Eq) && !parse_const_value(p, c, true, Role::DefaultValue)) {
      return false;
    }
    p.b.finish(Kind::ConstParam, cp, role);
    return true;
  }
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && t->text != "_" && !is_reserved_keyword(t->text)) {
    p.take(c, Role::Ident);
    if (p.eat_punct(c, ':', Role::Colon) && !parse_bounds(p, c, Role::Bounds)) return false;
    if (p.eat_punct(c, '=', Role::Eq) && !parse_type(p, c, Role::DefaultType)) return false;
    p.b.finish(Kind::TypeParam, cp, role);
    return true;
  }
  return p.fail_expected(c, "lifetime, type or const parameter");
}

}  // namespace detail

// `<'a, T: Clone, const N: usize>`; empty Generics (nothing consumed) when no `<` is here.
bool parse_generics(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (p.eat_punct(c, '<', Role::Lt)) {
    while (!c.peek_punct('>')) {
      if (!detail::parse_generic_param(p, c, Role::Params)) return false;
      if (!p.eat_punct(c, ',', Role::Sep)) break;
    }
    if (!c.peek_punct('>')) return p.fail_expected(c, "`,` or `>`");
    p.take(c, Role::Gt);
  }
  p.b.finish(Kind::Generics, cp, role);
  return true;
}

// `where T: Clone, for<'a> F: Fn(&'a u8), 'a: 'b,`; stops before `{`, `;`, `=` and the end.
bool parse_where_clause(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!p.eat_keyword(c, "where", Role::WhereToken)) return true;
  while (!at_where_end(c)) {
    if (!parse_where_predicate(p, c, Role::Predicates)) return false;
    if (!p.eat_punct(c, ',', Role::Sep)) break;
  }
  p.b.finish(Kind::WhereClause, cp, role);
  return true;
}

}  // namespace plovis::syntax
