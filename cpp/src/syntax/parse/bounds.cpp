// Type parameter bounds (`Tr + 'a + ?Sized + use<'a>`) and `for<'a>` binders. A list of bounds
// is a loop; each trait bound recurses only through its path's generic arguments.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// `?`, `~const`, `const`, `async`, `!`, in any order, each kept as written.
Status parse_bound_modifiers(Cursor& c, std::vector<Token>& out) {
  for (;;) {
    if (c.peek_punct('~')) {
      out.push_back(c.next());
      if (!c.peek_keyword("const")) return c.expected("`const` after `~`");
      out.push_back(c.next());
    } else if (c.peek_punct('?') || c.peek_punct('!') || c.peek_keyword("const") ||
               c.peek_keyword("async")) {
      out.push_back(c.next());
    } else {
      return ok_status();
    }
  }
}

// `use<'a, T, Self>`
Result<PreciseCapture> parse_precise_capture(Cursor& c) {
  PreciseCapture p;
  p.use_token = c.next();
  PLOVIS_TRY(p.lt, c.expect_punct('<'));
  while (!c.peek_punct('>')) {
    CapturedParam param;
    if (c.peek_lifetime()) {
      PLOVIS_TRY(param.lifetime, parse_lifetime(c));
    } else if (c.peek_ident()) {
      param.ident = c.next();
    } else {
      return c.expected("lifetime, type parameter or `>`");
    }
    p.params.items.push_back(std::move(param));
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) break;
    p.params.puncts.push_back(std::move(*comma));
  }
  if (!c.peek_punct('>')) return c.expected("`,` or `>`");
  p.gt = c.next();
  return p;
}

// A trait bound in parentheses or in an invisible group (`$p:path`): `(?Sized)`.
Result<TraitBound> parse_delimited_trait_bound(Cursor& c, Delimiter d) {
  Cursor::Group g = *c.eat_group(d);
  PLOVIS_BIND(bound, detail::parse_trait_bound_rest(g.inner, std::nullopt));
  PLOVIS_CHECK(g.inner.expect_end());
  bound.open = std::move(g.open);
  bound.close = std::move(g.close);
  return bound;
}

}  // namespace

namespace detail {

// `for<'a> ?Sized`, `~const Tr`, `Fn(u8) -> u8`: binder, modifiers and the trait's path.
Result<TraitBound> parse_trait_bound_rest(Cursor& c, plovis::Optional<BoundLifetimes> binder) {
  TraitBound b;
  if (!binder) PLOVIS_TRY(binder, parse_bound_lifetimes(c));
  if (binder) b.for_lifetimes = std::move(*binder);
  PLOVIS_CHECK(parse_bound_modifiers(c, b.modifiers));
  if (!peek_path_start(c)) return c.expected("trait path");
  PLOVIS_TRY(b.path, parse_path(c, PathStyle::Type));
  return b;
}

// `'a`, `use<'a>`, `(Tr)`, or a trait bound.
Result<TypeParamBound> parse_bound(Cursor& c) {
  PLOVIS_NEST(c);
  if (c.peek_lifetime()) {
    PLOVIS_BIND(lt, parse_lifetime(c));
    return TypeParamBound{std::move(lt)};
  }
  if (c.peek_keyword("use") && c.peek_punct('<', 1)) {
    PLOVIS_BIND(capture, parse_precise_capture(c));
    return TypeParamBound{std::move(capture)};
  }
  for (Delimiter d : {Delimiter::Paren, Delimiter::None}) {
    if (c.peek_open(d)) {
      PLOVIS_BIND(bound, parse_delimited_trait_bound(c, d));
      return TypeParamBound{std::move(bound)};
    }
  }
  PLOVIS_BIND(bound, parse_trait_bound_rest(c, std::nullopt));
  return TypeParamBound{std::move(bound)};
}

}  // namespace detail

// `Clone + Send + 'a`, possibly empty, with a trailing `+` allowed. Stops at the first token
// that cannot start a bound: `,`, `>`, `{`, `=`, `;`, `where`, or the end.
Result<Punctuated<TypeParamBound>> parse_bounds(Cursor& c) {
  Punctuated<TypeParamBound> bounds;
  while (peek_bound_start(c)) {
    PLOVIS_BIND(bound, detail::parse_bound(c));
    bounds.items.push_back(std::move(bound));
    plovis::Optional<Token> plus = c.eat_punct('+');
    if (!plus) break;
    bounds.puncts.push_back(std::move(*plus));
  }
  return bounds;
}

// `for<'a, 'b: 'a>`, or nothing when no `for <` is here.
Result<plovis::Optional<BoundLifetimes>> parse_bound_lifetimes(Cursor& c) {
  if (!c.peek_keyword("for") || !c.peek_punct('<', 1)) return plovis::Optional<BoundLifetimes>();
  BoundLifetimes b;
  b.for_token = c.next();
  b.lt = c.next();
  while (!c.peek_punct('>')) {
    PLOVIS_BIND(param, detail::parse_generic_param(c));
    b.lifetimes.items.push_back(std::move(param));
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) break;
    b.lifetimes.puncts.push_back(std::move(*comma));
  }
  if (!c.peek_punct('>')) return c.expected("`,` or `>`");
  b.gt = c.next();
  return plovis::Optional<BoundLifetimes>(std::move(b));
}

}  // namespace plovis::syntax
