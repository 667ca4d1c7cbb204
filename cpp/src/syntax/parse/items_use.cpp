// `use` declarations: a tree of path segments, renames, globs and braced groups. Each `a::`
// of a path nests one level (UsePath), bounded by PLOVIS_NEST like any other nesting.
#include "syntax/parse/items_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

// A path segment; the 2018 keywords `try`, `dyn`, `async` and `await` too, which 2015 code
// uses as names (`use try;`) and which later editions never hand over unraw.
bool is_use_segment(const Token& t) {
  return is_path_segment_ident(t) || (t.is_ident() && is_edition_keyword(t.text));
}

// `std::io`, `::f`, `{a, b::*}`, `self`, `x as y`, `Write as _`, `*`
Result<UseTree> parse_use_tree(Cursor& c) {
  PLOVIS_NEST(c);
  UseTree tree;
  tree.leading_colon = c.eat_op2("::");
  const Token* t = c.peek();
  if (t == nullptr) return c.expected("a path, `*` or `{`");
  if (t->is_punct('*')) {
    tree.node = UseGlob{c.next()};
    return tree;
  }
  if (t->is_open(Delimiter::Brace)) {
    PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
    UseGroup group;
    group.open = g.open;
    Cursor& in = g.inner;
    while (!in.at_end()) {
      UseTree inner;
      PLOVIS_TRY(inner, parse_use_tree(in));
      group.trees.items.push_back(std::move(inner));
      plovis::Optional<Token> comma = in.eat_punct(',');
      if (!comma) break;
      group.trees.puncts.push_back(std::move(*comma));
    }
    if (!in.at_end()) return in.expected("`,` or `}`");
    group.close = g.close;
    tree.node = std::move(group);
    return tree;
  }
  if (!is_use_segment(*t)) return c.expected("a path, `*` or `{`");
  Token ident = c.next();
  if (plovis::Optional<Token2> colon2 = c.eat_op2("::")) {
    UseTree rest;
    PLOVIS_TRY(rest, parse_use_tree(c));
    if (rest.leading_colon) {
      return SyntaxError::at("expected a path segment, `*` or `{` after `::`",
                             (*rest.leading_colon)[0].span);
    }
    tree.node = UsePath{std::move(ident), std::move(*colon2), std::move(rest)};
    return tree;
  }
  if (plovis::Optional<Token> as_token = c.eat_keyword("as")) {
    const Token* r = c.peek();
    if (r == nullptr || !(r->is_ident("_") || (r->is_ident() && !is_reserved_keyword(r->text)))) {
      return c.expected("a name or `_` after `as`");
    }
    tree.node = UseRename{std::move(ident), std::move(*as_token), c.next()};
    return tree;
  }
  tree.node = UseName{std::move(ident)};
  return tree;
}

}  // namespace

namespace detail {

// `pub use std::{io, fmt::Write as _};`
Result<Item> parse_use_item(Cursor& c, ItemHead head) {
  UseItem use;
  use.attrs = std::move(head.attrs);
  use.vis = std::move(head.vis);
  PLOVIS_TRY(use.use_token, c.expect_keyword("use"));
  PLOVIS_TRY(use.tree, parse_use_tree(c));
  PLOVIS_TRY(use.semi, c.expect_punct(';'));
  return Item{std::move(use)};
}

}  // namespace detail
}  // namespace plovis::syntax
