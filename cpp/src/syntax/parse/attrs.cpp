// Attributes (`#[..]`, `#![..]`), visibilities (`pub(crate)`, `$v:vis`) and ABIs
// (`extern "C"`). An attribute keeps its path and the rest of its contents as raw tokens: what
// an attribute means is up to whoever reads it, not to the parser.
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

Meta parse_meta(Cursor& in) {
  Meta meta;
  if (peek_meta_path(in)) {
    Path path;
    path.leading_colon = in.eat_op2("::");
    path.segments.items.push_back(PathSegment{in.next(), std::nullopt});
    while (in.peek_op("::") && in.peek_ident(2)) {
      path.segments.puncts.push_back(*in.eat_op2("::"));
      path.segments.items.push_back(PathSegment{in.next(), std::nullopt});
    }
    meta.path = std::move(path);
  }
  meta.args = in.take_rest();
  return meta;
}

// `#` and an optional `!` were checked by the caller.
Attribute parse_attr(Cursor& c, bool inner) {
  Attribute a;
  a.pound = c.next();
  if (inner) a.bang = c.next();
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  a.open = std::move(g.open);
  a.meta = parse_meta(g.inner);
  a.close = std::move(g.close);
  return a;
}

// Keywords that may follow the old `crate` visibility: `crate fn f()`.
bool is_item_keyword(const Token* t) {
  if (t == nullptr || !t->is_ident()) return false;
  static constexpr std::string_view kWords[] = {
      "fn",    "struct", "enum",   "union", "trait", "type",  "mod",   "use", "const",
      "static", "extern", "unsafe", "async", "impl",  "macro", "auto", "default"};
  for (std::string_view w : kWords) {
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

// `pub`, `pub(crate)`, `pub(in a::b)`; the `pub` is next.
Status parse_pub(Cursor& c, Visibility& vis) {
  vis.pub_token = c.next();
  if (!c.peek_open(Delimiter::Paren)) return ok_status();
  Cursor fork = c;
  Cursor::Group g = *fork.eat_group(Delimiter::Paren);
  if (!is_restriction(g.inner)) return ok_status();
  if (g.inner.eat_keyword("in")) {
    if (!peek_path_start(g.inner)) return g.inner.expected("path after `in`");
    PLOVIS_CHECK(parse_path(g.inner, PathStyle::Mod));
    PLOVIS_CHECK(g.inner.expect_end());
  }
  TokenStream restriction;
  c.take_tree(restriction.tokens);
  vis.restriction = std::move(restriction);
  return ok_status();
}

}  // namespace

// `#[inline]`, `#[doc = "x"]`, `#[cfg_attr(a, b)]` at the front, as many as there are.
Result<std::vector<Attribute>> parse_outer_attrs(Cursor& c) {
  std::vector<Attribute> attrs;
  while (peek_outer_attr(c)) attrs.push_back(parse_attr(c, false));
  return attrs;
}

// `#![allow(x)]` at the front, as many as there are.
Result<std::vector<Attribute>> parse_inner_attrs(Cursor& c) {
  std::vector<Attribute> attrs;
  while (peek_inner_attr(c)) attrs.push_back(parse_attr(c, true));
  return attrs;
}

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, the old `crate fn`, a
// `$v:vis` group (which may be empty), or nothing (an empty Visibility, nothing consumed).
Result<Visibility> parse_visibility(Cursor& c) {
  Visibility vis;
  if (c.peek_invisible()) {
    // Only a group holding a visibility or nothing is one: a `$t:ty` group in
    // `struct S($t);` is the field's type, and is left unread.
    // A group that starts with `pub` but holds more (an `$i:item`) is not one either.
    Cursor fork = c;
    Cursor::Group g = *fork.eat_group(Delimiter::None);
    if (g.inner.peek_keyword("pub")) {
      if (!parse_pub(g.inner, vis).ok()) return Visibility{};
    } else if (g.inner.peek_keyword("crate") && g.inner.peek(1) == nullptr) {
      vis.pub_token = g.inner.next();
    }
    if (!g.inner.at_end()) return Visibility{};
    vis.group_open = std::move(g.open);
    vis.group_close = std::move(g.close);
    c.commit(fork);
    return vis;
  }
  if (c.peek_keyword("pub")) {
    PLOVIS_CHECK(parse_pub(c, vis));
    return vis;
  }
  if (c.peek_keyword("crate") && is_item_keyword(c.peek(1))) vis.pub_token = c.next();
  return vis;
}

// `extern`, `extern "C"`; nothing for `extern crate`, which is an item.
Result<plovis::Optional<Abi>> parse_abi(Cursor& c) {
  if (!c.peek_keyword("extern") || c.peek_keyword("crate", 1)) return plovis::Optional<Abi>();
  Abi abi;
  abi.extern_token = c.next();
  if (c.peek_literal()) abi.name = c.next();
  return plovis::Optional<Abi>(std::move(abi));
}

}  // namespace plovis::syntax
