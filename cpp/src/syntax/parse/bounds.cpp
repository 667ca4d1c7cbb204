// Type parameter bounds (`Tr + 'a + ?Sized + use<'a>`) and `for<'a>` binders. A list of bounds
// is a loop; each trait bound recurses only through its path's generic arguments.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// `?`, `~const`, `const`, `async`, `!`, in any order, each kept as written.
bool parse_bound_modifiers(Parser& p, Cursor& c) {
  for (;;) {
    if (p.eat_punct(c, '~', Role::Modifiers)) {
      if (!c.peek_keyword("const")) return p.fail_expected(c, "`const` after `~`");
      p.take(c, Role::Modifiers);
    } else if (c.peek_punct('?') || c.peek_punct('!') || c.peek_keyword("const") ||
               c.peek_keyword("async")) {
      p.take(c, Role::Modifiers);
    } else {
      return true;
    }
  }
}

// One parameter of `use<..>`: `'a` or `T`.
bool parse_captured_param(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  if (c.peek_lifetime()) {
    if (!parse_lifetime(p, c, Role::Lifetime)) return false;
  } else if (c.peek_ident()) {
    p.take(c, Role::Ident);
  } else {
    return p.fail_expected(c, "lifetime, type parameter or `>`");
  }
  p.b.finish(Kind::CapturedParam, cp, Role::Params);
  return true;
}

// `use<'a, T, Self>`
bool parse_precise_capture(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::UseToken);
  if (!p.expect_punct(c, '<', Role::Lt)) return false;
  while (!c.peek_punct('>')) {
    if (!parse_captured_param(p, c)) return false;
    if (!p.eat_punct(c, ',', Role::Sep)) break;
  }
  if (!c.peek_punct('>')) return p.fail_expected(c, "`,` or `>`");
  p.take(c, Role::Gt);
  p.b.finish(Kind::PreciseCapture, cp, role);
  return true;
}

// A trait bound in parentheses or in an invisible group (`$p:path`): `(?Sized)`.
bool parse_delimited_trait_bound(Parser& p, Cursor& c, Delimiter d, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(d);
  p.b.token(g.open, Role::Open);
  if (!detail::parse_trait_bound_rest(p, g.inner, false) || !p.expect_end(g.inner)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::TraitBound, cp, role);
  return true;
}

}  // namespace

namespace detail {

// `for<'a> ?Sized`, `~const Tr`, `Fn(u8) -> u8`: binder, modifiers and the trait's path.
bool parse_trait_bound_rest(Parser& p, Cursor& c, bool have_binder) {
  if (!have_binder && !parse_bound_lifetimes(p, c, Role::ForLifetimes)) return false;
  if (!parse_bound_modifiers(p, c)) return false;
  if (!peek_path_start(c)) return p.fail_expected(c, "trait path");
  return parse_path(p, c, PathStyle::Type, Role::Path);
}

// `'a`, `use<'a>`, `(Tr)`, or a trait bound.
bool parse_bound(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  if (c.peek_lifetime()) return parse_lifetime(p, c, role);
  if (c.peek_keyword("use") && c.peek_punct('<', 1)) return parse_precise_capture(p, c, role);
  for (Delimiter d : {Delimiter::Paren, Delimiter::None}) {
    if (c.peek_open(d)) return parse_delimited_trait_bound(p, c, d, role);
  }
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_trait_bound_rest(p, c, false)) return false;
  p.b.finish(Kind::TraitBound, cp, role);
  return true;
}

}  // namespace detail

// `Clone + Send + 'a`, possibly empty, with a trailing `+` allowed. Stops at the first token
// that cannot start a bound: `,`, `>`, `{`, `=`, `;`, `where`, or the end.
bool parse_bounds(Parser& p, Cursor& c, Role role) {
  while (peek_bound_start(c)) {
    if (!detail::parse_bound(p, c, role)) return false;
    if (!p.eat_punct(c, '+', Role::Sep)) break;
  }
  return true;
}

// `for<'a, 'b: 'a>`, or nothing when no `for <` is here.
bool parse_bound_lifetimes(Parser& p, Cursor& c, Role role) {
  if (!c.peek_keyword("for") || !c.peek_punct('<', 1)) return true;
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::ForToken);
  p.take(c, Role::Lt);
  while (!c.peek_punct('>')) {
    if (!detail::parse_generic_param(p, c, Role::Lifetimes)) return false;
    if (!p.eat_punct(c, ',', Role::Sep)) break;
  }
  if (!c.peek_punct('>')) return p.fail_expected(c, "`,` or `>`");
  p.take(c, Role::Gt);
  p.b.finish(Kind::BoundLifetimes, cp, role);
  return true;
}

}  // namespace plovis::syntax
