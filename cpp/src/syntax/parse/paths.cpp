// Lifetimes, paths, qualified paths, generic arguments and macro invocations. Paths are read
// in one loop over their segments; only generic arguments recurse (into types), and that
// recursion is counted by PLOVIS_NEST in the argument lists and in the type parser.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

using detail::parse_comma_list;

// `<` opening generic arguments in a type path. `<=` and `<<=` are comparisons the compiler
// reads as one token, so `x as u8 <= y` keeps working; `<<` does open arguments
// (`Vec<<T as Tr>::X>`).
bool peek_type_generics(const Cursor& c) {
  return c.peek_punct('<') && !c.peek_op("<=") && !c.peek_op("<<=");
}

bool peek_turbofish(const Cursor& c) { return c.peek_op("::") && c.peek_punct('<', 2); }

// A segment's identifier; edition keywords are names here (`try!`, old `async::x`).
Result<Token> parse_segment_ident(Cursor& c) {
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() &&
      (is_path_segment_ident(*t) || is_edition_keyword(t->text))) {
    return c.next();
  }
  if (t != nullptr && t->is_ident() && t->text != "_") {
    return SyntaxError::at("expected identifier, found keyword `" + t->text + "`", t->span);
  }
  return c.expected("identifier");
}

// `(A, B) -> C` after `Fn`; the output takes no `+` (`Fn() -> u8 + Send` bounds the `Fn`).
Result<ParenthesizedArgs> parse_parenthesized_args(Cursor& c) {
  PLOVIS_NEST(c);
  PLOVIS_BIND(group, c.expect_group(Delimiter::Paren));
  ParenthesizedArgs args;
  args.open = std::move(group.open);
  PLOVIS_TRY(args.inputs, parse_comma_list<Type>(group.inner, parse_type, ')'));
  args.close = std::move(group.close);
  PLOVIS_TRY(args.output, detail::parse_return_type_no_bounds(c));
  return args;
}

// `Vec<T>` (type style), `Vec::<T>` (type or expression style), `Fn(A) -> B` (type style).
Result<PathSegment> parse_segment(Cursor& c, PathStyle style) {
  PathSegment seg;
  PLOVIS_TRY(seg.ident, parse_segment_ident(c));
  if (style == PathStyle::Mod) return seg;
  if (peek_turbofish(c) || (style == PathStyle::Type && peek_type_generics(c))) {
    PLOVIS_BIND(args, parse_angle_bracketed_args(c, c.peek_op("::")));
    seg.arguments = PathArguments{std::move(args)};
  } else if (style == PathStyle::Type && c.peek_open(Delimiter::Paren)) {
    PLOVIS_BIND(args, parse_parenthesized_args(c));
    seg.arguments = PathArguments{std::move(args)};
  }
  return seg;
}

// Whether `ident` followed by `=` (not `==`) or `:` (not `::`) starts at tree n:
// `Item = u8`, `Item: Bound`.
bool peek_assoc_tail(const Cursor& c, std::uint32_t n) {
  if (c.peek_punct('=', n)) return !peek_op_at(c, n, "==");
  if (c.peek_punct(':', n)) return !peek_op_at(c, n, "::");
  return false;
}

// What follows `Item` or `Item<'a>`: `= u8`, `= 3`, `: Bound`.
Result<GenericArgument> parse_assoc_rest(Cursor& c, Token ident,
                                         plovis::Optional<AngleBracketedArgs> generics) {
  if (plovis::Optional<Token> colon = c.eat_punct(':')) {
    ConstraintArg arg{std::move(ident), std::move(generics), std::move(*colon), {}};
    PLOVIS_TRY(arg.bounds, parse_bounds(c));
    return GenericArgument{std::move(arg)};
  }
  PLOVIS_BIND(eq, c.expect_punct('='));
  if (detail::peek_const_value(c) && !c.peek_invisible()) {
    AssocConstArg arg{std::move(ident), std::move(generics), std::move(eq), {}};
    PLOVIS_BIND(value, detail::parse_const_value(c, false));
    arg.value = std::move(value);
    return GenericArgument{std::move(arg)};
  }
  if (c.peek_invisible()) {
    // A `$t:ty` or an `$e:expr`: a type when it reads as one.
    Cursor fork = c;
    Result<Type> ty = parse_type(fork);
    if (!ty.ok()) {
      AssocConstArg arg{std::move(ident), std::move(generics), std::move(eq), {}};
      PLOVIS_BIND(value, detail::parse_const_value(c, false));
      arg.value = std::move(value);
      return GenericArgument{std::move(arg)};
    }
    c.commit(fork);
    return GenericArgument{
        AssocTypeArg{std::move(ident), std::move(generics), std::move(eq), std::move(ty).value()}};
  }
  AssocTypeArg arg{std::move(ident), std::move(generics), std::move(eq), {}};
  PLOVIS_TRY(arg.ty, parse_type(c));
  return GenericArgument{std::move(arg)};
}

// One argument of `<..>`: `T`, `'a`, `3`, `-1`, `{ N + 1 }`, `Item = u8`, `Item<'a> = T`,
// `Item: Bound`, `N = 3`. A bare path is a type (`Foo<N>`), whatever `N` names.
Result<GenericArgument> parse_generic_argument(Cursor& c) {
  // `'a + Tr` is an old-style trait object, not a lifetime argument.
  if (c.peek_lifetime() && !c.peek_punct('+', 2)) {
    PLOVIS_BIND(lt, parse_lifetime(c));
    return GenericArgument{std::move(lt)};
  }
  if (detail::peek_const_value(c) && !c.peek_invisible()) {
    PLOVIS_BIND(value, detail::parse_const_value(c, false));
    return GenericArgument{ConstArg{std::move(value)}};
  }
  if (c.peek_invisible()) {
    Cursor fork = c;
    Result<Type> ty = parse_type(fork);
    if (ty.ok()) {
      c.commit(fork);
      return GenericArgument{std::move(ty).value()};
    }
    PLOVIS_BIND(value, detail::parse_const_value(c, false));
    return GenericArgument{ConstArg{std::move(value)}};
  }
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && !is_reserved_keyword(t->text)) {
    if (peek_assoc_tail(c, 1)) {
      Token ident = c.next();
      return parse_assoc_rest(c, std::move(ident), std::nullopt);
    }
    if (c.peek_punct('<', 1) && t->text != "_") {
      // `Item<'a> = T`, or a generic type `Vec<u8>`: only what follows the `>` tells. The
      // arguments are read once either way; a second reading would make nested generics
      // cost exponential time.
      Token ident = c.next();
      PLOVIS_BIND(generics, parse_angle_bracketed_args(c, false));
      if (peek_assoc_tail(c, 0)) return parse_assoc_rest(c, std::move(ident), std::move(generics));
      Path path;
      path.segments.items.push_back(
          PathSegment{std::move(ident), PathArguments{std::move(generics)}});
      PLOVIS_TRY(path, detail::parse_path_rest(c, PathStyle::Type, std::move(path)));
      PLOVIS_BIND(ty, detail::parse_path_type_rest(c, std::move(path), true));
      return GenericArgument{std::move(ty)};
    }
  }
  PLOVIS_BIND(ty, parse_type(c));
  return GenericArgument{std::move(ty)};
}

}  // namespace

// `'a`, `'static`, `'_`
Result<Lifetime> parse_lifetime(Cursor& c) {
  if (!c.peek_lifetime()) return c.expected("lifetime");
  Token apostrophe = c.next();
  Token ident = c.next();
  return Lifetime{std::move(apostrophe), std::move(ident)};
}

// `a::b`, `::std::vec::Vec<T>`, `Vec::<u8>::new`, `Fn(u8) -> u8`, `self::m`, `$crate::x`.
// Generic arguments follow the style: `<..>` directly only in types, `::<..>` in types and
// expressions, none in `Mod` paths. A `::` not followed by a segment is left unread (the
// caller's `use a::{b}` or error).
Result<Path> parse_path(Cursor& c, PathStyle style) {
  Path path;
  path.leading_colon = c.eat_op2("::");
  PLOVIS_BIND(first, parse_segment(c, style));
  path.segments.items.push_back(std::move(first));
  return detail::parse_path_rest(c, style, std::move(path));
}

namespace detail {

Result<Path> parse_path_rest(Cursor& c, PathStyle style, Path path) {
  while (c.peek_op("::")) {
    const Token* next = c.peek(2);
    if (next == nullptr || !next->is_ident() || next->text == "_") break;
    if (!is_path_segment_ident(*next) && !is_edition_keyword(next->text)) break;
    path.segments.puncts.push_back(*c.eat_op2("::"));
    PLOVIS_BIND(seg, parse_segment(c, style));
    path.segments.items.push_back(std::move(seg));
  }
  return path;
}

}  // namespace detail

// `<T as Tr>::f`, `<T>::f`, `<Self as Tr>::Out`, or a plain path. The `::` after `>` is the
// path's leading colon.
Result<PathExpr> parse_qualified_path(Cursor& c, PathStyle style) {
  PLOVIS_NEST(c);
  PathExpr out;
  if (c.peek_punct('<')) {
    QSelf q;
    q.lt = c.next();
    PLOVIS_TRY(q.ty, parse_type(c));
    if ((q.as_token = c.eat_keyword("as"))) {
      PLOVIS_TRY(q.trait_path, parse_path(c, PathStyle::Type));
    }
    if (!c.peek_punct('>')) {
      return c.expected(q.as_token ? "`>`" : "`as` or `>`");
    }
    q.gt = c.next();
    if (!c.peek_op("::")) return c.expected("`::`");
    out.qself = std::move(q);
  }
  PLOVIS_TRY(out.path, parse_path(c, style));
  return out;
}

// `<T, 'a, 3, {N}, Item = u8>`, and `::<T>` with `turbofish`. The closing `>` is one token even
// where the compiler delivers `>>` or `>=` (as joint `>` `>`, `>` `=`), so the rest stays for
// the caller.
Result<AngleBracketedArgs> parse_angle_bracketed_args(Cursor& c, bool turbofish) {
  PLOVIS_NEST(c);
  AngleBracketedArgs a;
  if (turbofish) PLOVIS_TRY(a.colon2, c.expect_op2("::"));
  PLOVIS_TRY(a.lt, c.expect_punct('<'));
  while (!c.peek_punct('>')) {
    PLOVIS_BIND(arg, parse_generic_argument(c));
    a.args.items.push_back(std::move(arg));
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) break;
    a.args.puncts.push_back(std::move(*comma));
  }
  if (!c.peek_punct('>')) {
    return c.expected(a.args.empty() || a.args.trailing() ? "generic argument or `>`"
                                                          : "`,` or `>`");
  }
  a.gt = c.next();
  return a;
}

// `!(..)`, `![..]`, `!{..}` after a macro's path; with `allow_ident`, `macro_rules! name {..}`.
Result<MacroCall> parse_macro_call_rest(Cursor& c, Path path, bool allow_ident) {
  MacroCall m;
  m.path = std::move(path);
  PLOVIS_TRY(m.bang, c.expect_punct('!'));
  if (allow_ident && c.peek_ident()) m.ident = c.next();
  if (!c.peek_open(Delimiter::Paren) && !c.peek_open(Delimiter::Bracket) &&
      !c.peek_open(Delimiter::Brace)) {
    return c.expected("`(`, `[` or `{`");
  }
  c.take_tree(m.tokens.tokens);
  return m;
}

}  // namespace plovis::syntax
