// The annotated item: a trait definition or an impl block that implements a trait. The item's
// own outer attributes are read first and put back on the parsed node in their order; the inner
// attributes written inside its braces are dropped. Which grammar runs is decided by one
// lookahead over `unsafe`, `pub`, `trait` and `impl`, so that a wrong item gets a message
// listing what may start one.
#include "plovis/parse.h"

#include "syntax/parse/parse.h"
#include "util/vec.h"

namespace plovis::parse {
namespace {

using syntax::Child;
using syntax::Role;

// The node just finished, with the attributes pushed since `attrs` in front of its own
// children and without inner attributes.
syntax::NodeId adopt_attributes(syntax::Parser& p, syntax::Builder::Checkpoint attrs) {
  const Child node = p.b.pop();
  Vec<Child> children;
  for (std::uint32_t i = attrs; i < p.b.size(); ++i) children.push_back(p.b.at(i));
  p.b.rollback(attrs);
  for (const Child& c : p.tree().children(node.ref)) {
    if (c.role != Role::InnerAttrs) children.push_back(c);
  }
  p.tree().set_children(node.ref, children);
  return node.ref;
}

// Runs the trait or impl grammar on `c` once `lookahead` (standing at `c` or just after its
// `unsafe`) has seen how the item begins.
bool parse_trait_or_impl(syntax::Parser& p, syntax::Cursor& c, syntax::Lookahead& lookahead,
                         syntax::Builder::Checkpoint attrs, syntax::NodeId& item) {
  if (lookahead.peek_keyword("pub") || lookahead.peek_keyword("trait")) {
    if (!syntax::parse_trait_def(p, c, Role::None)) return false;
    item = adopt_attributes(p, attrs);
    return true;
  }
  if (lookahead.peek_keyword("impl")) {
    if (!syntax::parse_impl_block(p, c, Role::None)) return false;
    // Placed on the attribute: an inherent impl is a wrong use of the attribute, not a wrong
    // token.
    if (!p.tree().has(p.b.last().ref, Role::TraitPart)) {
      return p.fail(SyntaxError::at("expected a trait impl", Span::call_site()));
    }
    item = adopt_attributes(p, attrs);
    return true;
  }
  return p.fail(lookahead.error());
}

}  // namespace

bool parse_item(syntax::Parser& p, syntax::Cursor& c, syntax::NodeId& item) {
  const syntax::Builder::Checkpoint attrs = p.b.start();
  if (!syntax::parse_outer_attrs(p, c, Role::Attrs)) return false;
  syntax::Lookahead lookahead(c);
  if (lookahead.peek_keyword("unsafe")) {
    // `unsafe` decides nothing: look past it on a copy, and leave it in `c` for the grammar.
    // The fresh lookahead forgets `unsafe`, so its message lists only what may follow it.
    syntax::Cursor after_unsafe = c;
    after_unsafe.next();
    syntax::Lookahead after(after_unsafe);
    return parse_trait_or_impl(p, c, after, attrs, item);
  }
  return parse_trait_or_impl(p, c, lookahead, attrs, item);
}

}  // namespace plovis::parse
