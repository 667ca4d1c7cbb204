// Types: paths (with generics and a qualified self), references, pointers, slices, arrays,
// tuples, `!`, `_`, `impl`/`dyn` trait types, bare trait objects of old editions, function
// pointers, macro types and invisible groups. Every nested type goes through parse_type_with,
// whose PLOVIS_NEST bounds the recursion.
#include "util/string.h"
#include "util/str.h"

#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

using detail::parse_type_with;

SyntaxError ambiguous_plus(const Cursor& c, Str keyword_text) {
  const String keyword(keyword_text);
  return c.error("ambiguous `+` in a type: put the `" + keyword +
                 "` type in parentheses, as in `&(" + keyword + " A + B)`");
}

// The bounds of `impl`/`dyn` (the keyword is token `keyword`): at least one; only one where
// `+` may not follow the type.
bool parse_trait_type_bounds(Parser& p, Cursor& c, TokenId keyword, bool allow_plus) {
  if (!peek_bound_start(c)) return p.fail_expected(c, "trait bound");
  if (allow_plus) return parse_bounds(p, c, Role::Bounds);
  if (!detail::parse_bound(p, c, Role::Bounds)) return false;
  if (c.peek_punct('+')) return p.fail(ambiguous_plus(c, p.tree().token(keyword).text.view()));
  return true;
}

// A bare trait object whose first bound was pushed since `start`: `Tr + Send`,
// `for<'a> Fn(&'a u8) + Send`.
bool bare_trait_object(Parser& p, Cursor& c, Builder::Checkpoint start, bool allow_plus,
                       Role role) {
  if (allow_plus && p.eat_punct(c, '+', Role::Sep) && !parse_bounds(p, c, Role::Bounds)) {
    return false;
  }
  p.b.finish(Kind::TraitObjectType, start, role);
  return true;
}

// `(A, B)`, `()`, `(A,)`, `(dyn A + B)`
bool parse_paren_or_tuple_type(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  p.b.token(g.open, Role::Open);
  if (g.inner.at_end()) {
    p.b.token(g.close, Role::Close);
    p.b.finish(Kind::TupleType, cp, role);
    return true;
  }
  if (!parse_type(p, g.inner, Role::Elem)) return false;
  if (g.inner.at_end()) {
    p.b.token(g.close, Role::Close);
    p.b.finish(Kind::ParenType, cp, role);
    return true;
  }
  p.b.set_last_role(Role::Elems);
  if (!p.eat_punct(g.inner, ',', Role::Sep)) return p.fail_expected(g.inner, "`,` or `)`");
  if (!detail::parse_type_list(p, g.inner, Role::Elems, ')')) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::TupleType, cp, role);
  return true;
}

// `[T]`, `[T; N]`
bool parse_slice_or_array(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  p.b.token(g.open, Role::Open);
  if (!parse_type(p, g.inner, Role::Elem)) return false;
  if (p.eat_punct(g.inner, ';', Role::Semi)) {
    if (!parse_expr(p, g.inner, Role::Len) || !p.expect_end(g.inner)) return false;
    p.b.token(g.close, Role::Close);
    p.b.finish(Kind::ArrayType, cp, role);
    return true;
  }
  if (!g.inner.at_end()) return p.fail_expected(g.inner, "`;` or `]`");
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::SliceType, cp, role);
  return true;
}

// `&'a mut T`; `&&T` arrives as two `&` tokens and is two references.
bool parse_ref(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Amp);
  if (c.peek_lifetime() && !parse_lifetime(p, c, Role::Lifetime)) return false;
  p.eat_keyword(c, "mut", Role::MutToken);
  if (!parse_type_with(p, c, false, Role::Elem)) return false;
  p.b.finish(Kind::RefType, cp, role);
  return true;
}

// `*const T`, `*mut T`
bool parse_ptr(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Star);
  if (!c.peek_keyword("const") && !c.peek_keyword("mut")) {
    return p.fail_expected(c, "`const` or `mut` after `*` in a pointer type");
  }
  p.take(c, Role::ConstOrMut);
  if (!parse_type_with(p, c, false, Role::Elem)) return false;
  p.b.finish(Kind::PtrType, cp, role);
  return true;
}

// The arguments of a function pointer: `(u8, name: u8, #[attr] _: u8, ...)`.
bool parse_bare_fn_args(Parser& p, Cursor& in) {
  while (!in.at_end()) {
    const Builder::Checkpoint cp = p.b.start();
    if (!parse_outer_attrs(p, in, Role::Attrs)) return false;
    const Token* t = in.peek();
    if (t != nullptr && t->is_ident() && (t->text == "_" || !is_reserved_keyword(t->text)) &&
        in.peek_punct(':', 1) && !peek_op_at(in, 1, "::")) {
      p.take(in, Role::Name);
      p.take(in, Role::Colon);
    }
    if (p.eat_op(in, "...", Role::Dots)) {
      p.eat_punct(in, ',', Role::Comma);
      p.b.finish(Kind::BareVariadic, cp, Role::Variadic);
      if (!in.at_end()) return p.fail(in.error("`...` must be the last argument of a function type"));
      break;
    }
    if (!parse_type(p, in, Role::Ty)) return false;
    p.b.finish(Kind::BareFnArg, cp, Role::Inputs);
    if (in.at_end()) break;
    if (!p.eat_punct(in, ',', Role::Sep)) return p.fail_expected(in, "`,` or `)`");
  }
  return true;
}

// `for<'a> unsafe extern "C" fn(&'a u8, ...) -> u8`, once any `for<..>` was pushed since
// `start`.
bool parse_bare_fn(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  p.eat_keyword(c, "unsafe", Role::UnsafeToken);
  if (!parse_abi(p, c, Role::Abi) || !p.expect_keyword(c, "fn", Role::FnToken)) return false;
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Paren, Role::Open);
  if (!g || !parse_bare_fn_args(p, g->inner)) return false;
  p.b.token(g->close, Role::Close);
  if (!detail::parse_return_type_no_bounds(p, c, Role::Output)) return false;
  p.b.finish(Kind::BareFnType, start, role);
  return true;
}

// A type in an invisible group (`$t:ty`): the group holds exactly one type.
bool parse_group_type(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::None);
  p.b.token(g.open, Role::Open);
  if (!parse_type(p, g.inner, Role::Elem) || !p.expect_end(g.inner)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::GroupType, cp, role);
  return true;
}

bool starts_bare_fn(const Cursor& c) {
  return c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern");
}

// `impl A + B` or `dyn A + B`, the keyword next.
bool parse_trait_type(Parser& p, Cursor& c, Kind kind, Role keyword_role, bool allow_plus,
                      Role role) {
  const Builder::Checkpoint cp = p.b.start();
  const TokenId keyword = c.position();
  p.take(c, keyword_role);
  if (!parse_trait_type_bounds(p, c, keyword, allow_plus)) return false;
  p.b.finish(kind, cp, role);
  return true;
}

// `for<'a> fn(&'a u8)` or the bare trait object `for<'a> Fn(&'a u8) + Send`.
bool parse_for_type(Parser& p, Cursor& c, bool allow_plus, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!c.peek_punct('<', 1)) {
    // `for` alone: parse_bound_lifetimes reads nothing, so the error is here.
    return p.fail_expected(c, "`<` after `for`");
  }
  if (!parse_bound_lifetimes(p, c, Role::ForLifetimes)) return false;
  if (starts_bare_fn(c)) return parse_bare_fn(p, c, cp, role);
  if (!detail::parse_trait_bound_rest(p, c, true)) return false;
  p.b.finish(Kind::TraitBound, cp, Role::Bounds);
  return bare_trait_object(p, c, cp, allow_plus, role);
}

// A node of `kind` holding the next token alone: `!`, `_`.
bool parse_token_type(Parser& p, Cursor& c, Kind kind, Role token_role, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, token_role);
  p.b.finish(kind, cp, role);
  return true;
}

}  // namespace

namespace detail {

// Every form of type; see the callers for what `allow_plus` changes.
bool parse_type_with(Parser& p, Cursor& c, bool allow_plus, Role role) {
  PLOVIS_NEST(p, c);
  const Token* t = c.peek();
  if (t == nullptr) return p.fail_expected(c, "type");
  if (t->is_open(Delimiter::None)) return parse_group_type(p, c, role);
  if (t->is_open(Delimiter::Paren)) return parse_paren_or_tuple_type(p, c, role);
  if (t->is_open(Delimiter::Bracket)) return parse_slice_or_array(p, c, role);
  if (t->is_punct('!')) return parse_token_type(p, c, Kind::NeverType, Role::Bang, role);
  if (t->is_punct('&')) return parse_ref(p, c, role);
  if (t->is_punct('*')) return parse_ptr(p, c, role);
  if (t->is_punct('<')) {
    const Builder::Checkpoint cp = p.b.start();
    if (!parse_qualified_path_parts(p, c, PathStyle::Type)) return false;
    p.b.finish(Kind::PathType, cp, role);
    return true;
  }
  // `?Sized + Tr` and `'a + Tr`: trait objects of old editions that start with a bound.
  if (allow_plus && (t->is_punct('?') || (c.peek_lifetime() && c.peek_punct('+', 2)))) {
    const Builder::Checkpoint cp = p.b.start();
    if (!parse_bounds(p, c, Role::Bounds)) return false;
    p.b.finish(Kind::TraitObjectType, cp, role);
    return true;
  }
  if (t->is_ident("_")) return parse_token_type(p, c, Kind::InferType, Role::Underscore, role);
  if (t->is_ident("impl")) {
    return parse_trait_type(p, c, Kind::ImplTraitType, Role::ImplToken, allow_plus, role);
  }
  // `dyn::x` is a path of Rust 2015.
  if (t->is_ident("dyn") && !peek_op_at(c, 1, "::")) {
    return parse_trait_type(p, c, Kind::TraitObjectType, Role::DynToken, allow_plus, role);
  }
  if (t->is_ident("for")) return parse_for_type(p, c, allow_plus, role);
  if (starts_bare_fn(c)) return parse_bare_fn(p, c, p.b.start(), role);
  if (peek_path_start(c)) {
    const Builder::Checkpoint cp = p.b.start();
    if (!parse_path(p, c, PathStyle::Type, Role::Path)) return false;
    return parse_path_type_rest(p, c, cp, allow_plus, role);
  }
  return p.fail_expected(c, "type");
}

bool parse_path_type_rest(Parser& p, Cursor& c, Builder::Checkpoint start, bool allow_plus,
                          Role role) {
  if (peek_macro_bang(c)) return parse_macro_call_rest(p, c, start, false, role);
  if (allow_plus && c.peek_punct('+')) {
    p.b.finish(Kind::TraitBound, start, Role::Bounds);
    return bare_trait_object(p, c, start, true, role);
  }
  p.b.finish(Kind::PathType, start, role);
  return true;
}

bool parse_return_type_no_bounds(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!p.eat_op(c, "->", Role::Arrow)) return true;
  if (!parse_type_with(p, c, false, Role::Ty)) return false;
  p.b.finish(Kind::ReturnType, cp, role);
  return true;
}

bool parse_type_list(Parser& p, Cursor& c, Role role, char close) {
  while (!c.at_end()) {
    if (!parse_type(p, c, role)) return false;
    if (c.at_end()) break;
    if (!p.eat_punct(c, ',', Role::Sep)) {
      return p.fail_expected(c, String("`,` or `") + close + "`");
    }
  }
  return true;
}

}  // namespace detail

// Any type, `+` included: `Vec<u8>`, `&'a mut [T]`, `impl Tr + Send`, `dyn Fn(u8) -> u8`.
bool parse_type(Parser& p, Cursor& c, Role role) { return parse_type_with(p, c, true, role); }

// A type that `+` may not follow: `u8` in `x as u8 + 1`; `&dyn A + B` is an error here.
bool parse_type_no_bounds(Parser& p, Cursor& c, Role role) {
  return parse_type_with(p, c, false, role);
}

// `-> impl Iterator<Item = u8> + '_`, or nothing.
bool parse_return_type(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!p.eat_op(c, "->", Role::Arrow)) return true;
  if (!parse_type(p, c, Role::Ty)) return false;
  p.b.finish(Kind::ReturnType, cp, role);
  return true;
}

}  // namespace plovis::syntax
