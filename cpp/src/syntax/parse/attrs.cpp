// Attributes (`#[..]`, `#![..]`), visibilities (`pub(crate)`, `$v:vis`) and ABIs
// (`extern "C"`). An attribute keeps its path and the rest of its contents as raw token trees:
// what an attribute means is up to whoever reads it, not to the parser.
#include "util/str.h"

#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

// A path in an attribute: any identifiers, keywords included (`unsafe`, `crate`, `self`), and
// no generic arguments.
bool peek_meta_path(const Cursor& c) {
  if (c.peek_op("::")) return c.peek_ident(2);
  return c.peek_ident();
}

// One segment of an attribute's path: the identifier next.
void push_meta_segment(Parser& p, Cursor& in) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(in, Role::Ident);
  p.b.finish(Kind::PathSegment, cp, Role::Segments);
}

void parse_meta(Parser& p, Cursor& in, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (peek_meta_path(in)) {
    const Builder::Checkpoint path = p.b.start();
    p.eat_op(in, "::", Role::LeadingColon);
    push_meta_segment(p, in);
    while (in.peek_op("::") && in.peek_ident(2)) {
      p.eat_op(in, "::", Role::Sep);
      push_meta_segment(p, in);
    }
    p.b.finish(Kind::Path, path, Role::Path);
  }
  p.take_rest(in, Role::Args);
  p.b.finish(Kind::Meta, cp, role);
}

// `#` and an optional `!` were checked by the caller.
void parse_attr(Parser& p, Cursor& c, bool inner, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Pound);
  if (inner) p.take(c, Role::Bang);
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  p.b.token(g.open, Role::Open);
  parse_meta(p, g.inner, Role::Meta);
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::Attribute, cp, role);
}

// Keywords that may follow the old `crate` visibility: `crate fn f()`.
bool is_item_keyword(const Token* t) {
  if (t == nullptr || !t->is_ident()) return false;
  static constexpr Str kWords[] = {
      "fn",    "struct", "enum",   "union", "trait", "type",  "mod",   "use", "const",
      "static", "extern", "unsafe", "async", "impl",  "macro", "auto", "default"};
  for (Str w : kWords) {
    if (t->text == w) return true;
  }
  return false;
}

// Whether the parenthesized group after `pub` is a restriction: `(crate)`, `(self)`,
// `(super)`, `(in path)`. Anything else belongs to what follows: `struct S(pub (u8, u8));`.
bool is_restriction(const Cursor& paren_inner) {
  const Token* first = paren_inner.peek();
  if (first == nullptr) return false;
  if (first->is_ident("in")) return true;
  return (first->is_ident("crate") || first->is_ident("self") || first->is_ident("super")) &&
         paren_inner.peek(1) == nullptr;
}

// Checks the path of `(in path)`; the restriction is kept as one token tree, so what the check
// pushed is dropped again.
bool check_restriction_path(Parser& p, Cursor& in) {
  if (!peek_path_start(in)) return p.fail_expected(in, "path after `in`");
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_path(p, in, PathStyle::Mod, Role::None) || !p.expect_end(in)) return false;
  p.b.rollback(cp);
  return true;
}

// `pub`, `pub(crate)`, `pub(in a::b)`; the `pub` is next.
bool parse_pub(Parser& p, Cursor& c) {
  p.take(c, Role::PubToken);
  if (!c.peek_open(Delimiter::Paren)) return true;
  Cursor fork = c;
  Cursor::Group g = *fork.eat_group(Delimiter::Paren);
  if (!is_restriction(g.inner)) return true;
  if (g.inner.eat_keyword("in") && !check_restriction_path(p, g.inner)) return false;
  p.take_tree(c, Role::Restriction);
  return true;
}

// A `$v:vis` group at `c`, holding a visibility or nothing: pushes its parts and returns true,
// or pushes nothing and returns false (the group is something else, and is left unread).
bool parse_vis_group(Parser& p, Cursor& c) {
  // Only a group holding a visibility or nothing is one: a `$t:ty` group in
  // `struct S($t);` is the field's type, and is left unread.
  // A group that starts with `pub` but holds more (an `$i:item`) is not one either.
  const Parser::Saved s = p.save();
  Cursor fork = c;
  Cursor::Group g = *fork.eat_group(Delimiter::None);
  p.b.token(g.open, Role::GroupOpen);
  if (g.inner.peek_keyword("pub")) {
    if (!parse_pub(p, g.inner)) {
      p.restore(s);
      return false;
    }
  } else if (g.inner.peek_keyword("crate") && g.inner.peek(1) == nullptr) {
    p.take(g.inner, Role::PubToken);
  }
  if (!g.inner.at_end()) {
    p.restore(s);
    return false;
  }
  p.b.token(g.close, Role::GroupClose);
  c.commit(fork);
  return true;
}

}  // namespace

// `#[inline]`, `#[doc = "x"]`, `#[cfg_attr(a, b)]` at the front, as many as there are.
bool parse_outer_attrs(Parser& p, Cursor& c, Role role) {
  while (peek_outer_attr(c)) parse_attr(p, c, false, role);
  return true;
}

// `#![allow(x)]` at the front, as many as there are.
bool parse_inner_attrs(Parser& p, Cursor& c, Role role) {
  while (peek_inner_attr(c)) parse_attr(p, c, true, role);
  return true;
}

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, the old `crate fn`, a
// `$v:vis` group (which may be empty), or nothing (an empty Visibility, nothing consumed).
bool parse_visibility(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (c.peek_invisible()) {
    parse_vis_group(p, c);
  } else if (c.peek_keyword("pub")) {
    if (!parse_pub(p, c)) return false;
  } else if (c.peek_keyword("crate") && is_item_keyword(c.peek(1))) {
    p.take(c, Role::PubToken);
  }
  p.b.finish(Kind::Visibility, cp, role);
  return true;
}

// `extern`, `extern "C"`; nothing for `extern crate`, which is an item.
bool parse_abi(Parser& p, Cursor& c, Role role) {
  if (!c.peek_keyword("extern") || c.peek_keyword("crate", 1)) return true;
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::ExternToken);
  if (c.peek_literal()) p.take(c, Role::Name);
  p.b.finish(Kind::Abi, cp, role);
  return true;
}

}  // namespace plovis::syntax
