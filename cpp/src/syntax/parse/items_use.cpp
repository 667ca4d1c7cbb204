// `use` declarations: a tree of path segments, renames, globs and braced groups. Each `a::`
// of a path nests one level (UsePath), bounded by PLOVIS_NEST like any other nesting. A use
// tree's leading `::` is a child of the node holding the tree, just before it.
#include "syntax/parse/items_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

// A path segment; the 2018 keywords `try`, `dyn`, `async` and `await` too, which 2015 code
// uses as names (`use try;`) and which later editions never hand over unraw.
bool is_use_segment(const Token& t) {
  return is_path_segment_ident(t) || (t.is_ident() && is_edition_keyword(t.text));
}

bool parse_use_tree(Parser& p, Cursor& c, Role role);

// `{a, b::*, ::c}`; the `{` is next.
bool parse_use_group(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Brace, Role::Open);
  if (!g) return false;
  Cursor& in = g->inner;
  while (!in.at_end()) {
    if (!parse_use_tree(p, in, Role::Trees)) return false;
    if (!p.eat_punct(in, ',', Role::Sep)) break;
  }
  if (!in.at_end()) return p.fail_expected(in, "`,` or `}`");
  p.b.token(g->close, Role::Close);
  p.b.finish(Kind::UseGroup, cp, role);
  return true;
}

// `std::io`, `::f`, `{a, b::*}`, `self`, `x as y`, `Write as _`, `*`
bool parse_use_tree(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  p.eat_op(c, "::", Role::LeadingColon);
  const Token* t = c.peek();
  if (t == nullptr) return p.fail_expected(c, "a path, `*` or `{`");
  const Builder::Checkpoint cp = p.b.start();
  if (t->is_punct('*')) {
    p.take(c, Role::Star);
    p.b.finish(Kind::UseGlob, cp, role);
    return true;
  }
  if (t->is_open(Delimiter::Brace)) return parse_use_group(p, c, role);
  if (!is_use_segment(*t)) return p.fail_expected(c, "a path, `*` or `{`");
  p.take(c, Role::Ident);
  if (p.eat_op(c, "::", Role::Colon2)) {
    const bool doubled = c.peek_op("::");
    const Span doubled_at = c.current_span();
    if (!parse_use_tree(p, c, Role::Tree)) return false;
    if (doubled) {
      return p.fail(SyntaxError::at("expected a path segment, `*` or `{` after `::`", doubled_at));
    }
    p.b.finish(Kind::UsePath, cp, role);
    return true;
  }
  if (p.eat_keyword(c, "as", Role::AsToken)) {
    const Token* r = c.peek();
    if (r == nullptr || !(r->is_ident("_") || (r->is_ident() && !is_reserved_keyword(r->text)))) {
      return p.fail_expected(c, "a name or `_` after `as`");
    }
    p.take(c, Role::Rename);
    p.b.finish(Kind::UseRename, cp, role);
    return true;
  }
  p.b.finish(Kind::UseName, cp, role);
  return true;
}

}  // namespace

namespace detail {

// `pub use std::{io, fmt::Write as _};`
bool parse_use_item(Parser& p, Cursor& c, const ItemHead& head) {
  if (!p.expect_keyword(c, "use", Role::UseToken) || !parse_use_tree(p, c, Role::Tree) ||
      !p.expect_punct(c, ';', Role::Semi)) {
    return false;
  }
  p.b.finish(Kind::UseItem, head.start, head.role);
  return true;
}

}  // namespace detail
}  // namespace plovis::syntax
