// Lifetimes, paths, qualified paths, generic arguments and macro invocations. Paths are read
// in one loop over their segments; only generic arguments recurse (into types), and that
// recursion is counted by PLOVIS_NEST in the argument lists and in the type parser.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// `<` opening generic arguments in a type path. `<=` and `<<=` are comparisons the compiler
// reads as one token, so `x as u8 <= y` keeps working; `<<` does open arguments
// (`Vec<<T as Tr>::X>`).
bool peek_type_generics(const Cursor& c) {
  return c.peek_punct('<') && !c.peek_op("<=") && !c.peek_op("<<=");
}

bool peek_turbofish(const Cursor& c) { return c.peek_op("::") && c.peek_punct('<', 2); }

// A segment's identifier; edition keywords are names here (`try!`, old `async::x`).
bool parse_segment_ident(Parser& p, Cursor& c) {
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() &&
      (is_path_segment_ident(*t) || is_edition_keyword(t->text))) {
    p.take(c, Role::Ident);
    return true;
  }
  if (t != nullptr && t->is_ident() && t->text != "_") {
    return p.fail(SyntaxError::at("expected identifier, found keyword `" + t->text + "`", t->span));
  }
  return p.fail_expected(c, "identifier");
}

// `(A, B) -> C` after `Fn`, or `::(A, B) -> C`; the output takes no `+` (`Fn() -> u8 + Send`
// bounds the `Fn`).
bool parse_parenthesized_args(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  p.eat_op(c, "::", Role::Colon2);
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Paren, Role::Open);
  if (!g) return false;
  if (!detail::parse_type_list(p, g->inner, Role::Inputs, ')')) return false;
  p.b.token(g->close, Role::Close);
  if (!detail::parse_return_type_no_bounds(p, c, Role::Output)) return false;
  p.b.finish(Kind::ParenthesizedArgs, cp, role);
  return true;
}

bool peek_parenthesized(const Cursor& c) {
  return c.peek_open(Delimiter::Paren) || (c.peek_op("::") && c.peek_open(Delimiter::Paren, 2));
}

// `Vec<T>` (type style), `Vec::<T>` (type or expression style), `Fn(A) -> B` and
// `Fn::(A) -> B` (type style).
bool parse_segment(Parser& p, Cursor& c, PathStyle style) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_segment_ident(p, c)) return false;
  if (style != PathStyle::Mod) {
    if (peek_turbofish(c) || (style == PathStyle::Type && peek_type_generics(c))) {
      if (!parse_angle_bracketed_args(p, c, c.peek_op("::"), Role::Arguments)) return false;
    } else if (style == PathStyle::Type && peek_parenthesized(c)) {
      if (!parse_parenthesized_args(p, c, Role::Arguments)) return false;
    }
  }
  p.b.finish(Kind::PathSegment, cp, Role::Segments);
  return true;
}

// Whether `ident` followed by `=` (not `==`) or `:` (not `::`) starts at tree n:
// `Item = u8`, `Item: Bound`.
bool peek_assoc_tail(const Cursor& c, std::uint32_t n) {
  if (c.peek_punct('=', n)) return !peek_op_at(c, n, "==");
  if (c.peek_punct(':', n)) return !peek_op_at(c, n, "::");
  return false;
}

// What follows `Item` or `Item<'a>` (pushed since `start`): `= u8`, `= 3`, `: Bound`.
bool parse_assoc_rest(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  if (p.eat_punct(c, ':', Role::Colon)) {
    if (!parse_bounds(p, c, Role::Bounds)) return false;
    p.b.finish(Kind::ConstraintArg, start, role);
    return true;
  }
  if (!p.expect_punct(c, '=', Role::Eq)) return false;
  if (detail::peek_const_value(c) && !c.peek_invisible()) {
    if (!detail::parse_const_value(p, c, false, Role::Value)) return false;
    p.b.finish(Kind::AssocConstArg, start, role);
    return true;
  }
  if (c.peek_invisible()) {
    // A `$t:ty` or an `$e:expr`: a type when it reads as one.
    const Parser::Saved s = p.save();
    Cursor fork = c;
    if (parse_type(p, fork, Role::Ty)) {
      c.commit(fork);
      p.b.finish(Kind::AssocTypeArg, start, role);
      return true;
    }
    p.restore(s);
    if (!detail::parse_const_value(p, c, false, Role::Value)) return false;
    p.b.finish(Kind::AssocConstArg, start, role);
    return true;
  }
  if (!parse_type(p, c, Role::Ty)) return false;
  p.b.finish(Kind::AssocTypeArg, start, role);
  return true;
}

// A constant argument: `3`, `-1`, `{ N + 1 }`, an `$e:expr` group.
bool parse_const_arg(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!detail::parse_const_value(p, c, false, Role::Expr)) return false;
  p.b.finish(Kind::ConstArg, cp, role);
  return true;
}

// `Item<'a> = T`, or a generic type `Vec<u8>`: only what follows the `>` tells. The arguments
// are read once either way; a second reading would make nested generics cost exponential
// time. The identifier is next.
bool parse_generic_ident_with_args(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Ident);
  if (!parse_angle_bracketed_args(p, c, false, Role::Generics)) return false;
  if (peek_assoc_tail(c, 0)) return parse_assoc_rest(p, c, cp, role);
  // A type after all: the identifier and its arguments are the path's first segment.
  p.b.set_last_role(Role::Arguments);
  p.b.finish(Kind::PathSegment, cp, Role::Segments);
  if (!detail::parse_path_rest(p, c, PathStyle::Type, cp, Role::Path)) return false;
  return detail::parse_path_type_rest(p, c, cp, true, role);
}

// One argument of `<..>`: `T`, `'a`, `3`, `-1`, `{ N + 1 }`, `Item = u8`, `Item<'a> = T`,
// `Item: Bound`, `N = 3`. A bare path is a type (`Foo<N>`), whatever `N` names.
bool parse_generic_argument(Parser& p, Cursor& c, Role role) {
  // `'a + Tr` is an old-style trait object, not a lifetime argument.
  if (c.peek_lifetime() && !c.peek_punct('+', 2)) return parse_lifetime(p, c, role);
  if (detail::peek_const_value(c) && !c.peek_invisible()) return parse_const_arg(p, c, role);
  if (c.peek_invisible()) {
    const Parser::Saved s = p.save();
    Cursor fork = c;
    if (parse_type(p, fork, role)) {
      c.commit(fork);
      return true;
    }
    p.restore(s);
    return parse_const_arg(p, c, role);
  }
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && !is_reserved_keyword(t->text)) {
    if (peek_assoc_tail(c, 1)) {
      const Builder::Checkpoint cp = p.b.start();
      p.take(c, Role::Ident);
      return parse_assoc_rest(p, c, cp, role);
    }
    if (c.peek_punct('<', 1) && t->text != "_") return parse_generic_ident_with_args(p, c, role);
  }
  return parse_type(p, c, role);
}

}  // namespace

// `'a`, `'static`, `'_`
bool parse_lifetime(Parser& p, Cursor& c, Role role) {
  if (!c.peek_lifetime()) return p.fail_expected(c, "lifetime");
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Apostrophe);
  p.take(c, Role::Ident);
  p.b.finish(Kind::Lifetime, cp, role);
  return true;
}

// `a::b`, `::std::vec::Vec<T>`, `Vec::<u8>::new`, `Fn(u8) -> u8`, `self::m`, `$crate::x`.
// Generic arguments follow the style: `<..>` directly only in types, `::<..>` in types and
// expressions, none in `Mod` paths. A `::` not followed by a segment is left unread (the
// caller's `use a::{b}` or error).
bool parse_path(Parser& p, Cursor& c, PathStyle style, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.eat_op(c, "::", Role::LeadingColon);
  if (!parse_segment(p, c, style)) return false;
  return detail::parse_path_rest(p, c, style, cp, role);
}

namespace detail {

bool parse_path_rest(Parser& p, Cursor& c, PathStyle style, Builder::Checkpoint start,
                     Role role) {
  while (c.peek_op("::")) {
    const Token* next = c.peek(2);
    if (next == nullptr || !next->is_ident() || next->text == "_") break;
    if (!is_path_segment_ident(*next) && !is_edition_keyword(next->text)) break;
    p.eat_op(c, "::", Role::Sep);
    if (!parse_segment(p, c, style)) return false;
  }
  p.b.finish(Kind::Path, start, role);
  return true;
}

// `<T as Tr>::f`, `<T>::f`, `<Self as Tr>::Out`, or a plain path. The `::` after `>` is the
// path's leading colon.
bool parse_qualified_path_parts(Parser& p, Cursor& c, PathStyle style) {
  PLOVIS_NEST(p, c);
  if (c.peek_punct('<')) {
    const Builder::Checkpoint cp = p.b.start();
    p.take(c, Role::Lt);
    if (!parse_type(p, c, Role::Ty)) return false;
    const bool as = p.eat_keyword(c, "as", Role::AsToken);
    if (as && !parse_path(p, c, PathStyle::Type, Role::TraitPath)) return false;
    if (!c.peek_punct('>')) return p.fail_expected(c, as ? "`>`" : "`as` or `>`");
    p.take(c, Role::Gt);
    if (!c.peek_op("::")) return p.fail_expected(c, "`::`");
    p.b.finish(Kind::QSelf, cp, Role::Qself);
  }
  return parse_path(p, c, style, Role::Path);
}

}  // namespace detail

// `<T as Tr>::f`, `<T>::f`, `<Self as Tr>::Out`, or a plain path.
bool parse_qualified_path(Parser& p, Cursor& c, PathStyle style, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!detail::parse_qualified_path_parts(p, c, style)) return false;
  p.b.finish(Kind::PathExpr, cp, role);
  return true;
}

// `<T, 'a, 3, {N}, Item = u8>`, and `::<T>` with `turbofish`. The closing `>` is one token even
// where the compiler delivers `>>` or `>=` (as joint `>` `>`, `>` `=`), so the rest stays for
// the caller.
bool parse_angle_bracketed_args(Parser& p, Cursor& c, bool turbofish, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  if (turbofish && !p.expect_op(c, "::", Role::Colon2)) return false;
  if (!p.expect_punct(c, '<', Role::Lt)) return false;
  // Whether the list is empty or ends in a comma, for the error.
  bool want_arg = true;
  while (!c.peek_punct('>')) {
    if (!parse_generic_argument(p, c, Role::Args)) return false;
    want_arg = false;
    if (!p.eat_punct(c, ',', Role::Sep)) break;
    want_arg = true;
  }
  if (!c.peek_punct('>')) {
    return p.fail_expected(c, want_arg ? "generic argument or `>`" : "`,` or `>`");
  }
  p.take(c, Role::Gt);
  p.b.finish(Kind::AngleBracketedArgs, cp, role);
  return true;
}

// `!(..)`, `![..]`, `!{..}` after a macro's path; with `allow_ident`, `macro_rules! name {..}`.
bool parse_macro_call_rest(Parser& p, Cursor& c, Builder::Checkpoint start, bool allow_ident,
                           Role role) {
  if (!p.expect_punct(c, '!', Role::Bang)) return false;
  if (allow_ident && c.peek_ident()) p.take(c, Role::Ident);
  if (!c.peek_open(Delimiter::Paren) && !c.peek_open(Delimiter::Bracket) &&
      !c.peek_open(Delimiter::Brace)) {
    return p.fail_expected(c, "`(`, `[` or `{`");
  }
  p.take_tree(c, Role::Tokens);
  p.b.finish(Kind::MacroCall, start, role);
  return true;
}

}  // namespace plovis::syntax
