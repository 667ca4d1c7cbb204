// Detecting whether a method uses `self`/`Self`, and whether an argument pattern binds
// something as `mut`. The walks look but never edit; nested items are skipped because a
// `Self` in them means that item's own type, and macro input holding `fn` is skipped because
// it may declare a function whose `Self` is not ours. Constants are looked into: an inline
// `const { }` block of a default body may name `Self` (syntax/places.h).
#include "plovis/receiver.h"

#include "syntax/places.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace plovis::receiver {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;

bool path_starts_with_self(const Tree& tree, NodeId path) {
  const Optional<NodeId> first = tree.node(path, Role::Segments);
  return first && tree.token(tree.required_token(*first, Role::Ident)).is_ident("Self");
}

bool uses_self(const Tree& tree, NodeId n) {
  const Kind kind = tree.kind(n);
  switch (kind) {
    case Kind::MacroCall:
      if (syntax::macro_body_defines_fn(tree, n)) return false;
      return syntax::has_ident_in(tree, n, Role::Tokens, "Self");
    case Kind::Receiver:
      return true;
    case Kind::PathExpr:
    case Kind::PathType:
      if (path_starts_with_self(tree, tree.required_node(n, Role::Path))) return true;
      break;
    default:
      break;
  }
  for (const Child& c : tree.children(n)) {
    if (!c.is_node() || syntax::place_of(tree, kind, c) == syntax::Place::Item) continue;
    if (uses_self(tree, c.ref)) return true;
  }
  return false;
}

// The last `mut` binding wins; what follows `@` belongs to this binding. A `let mut` inside a
// `const { }` pattern binds nothing of the argument.
void find_mut_binding(const Tree& tree, NodeId n, Optional<Span>& found) {
  const Kind kind = tree.kind(n);
  if (kind == Kind::IdentPat) {
    if (const Optional<syntax::TokenId> mut = tree.token_of(n, Role::MutToken)) {
      found = tree.token(*mut).span;
      return;
    }
  }
  for (const Child& c : tree.children(n)) {
    if (c.is_node() && syntax::place_of(tree, kind, c) != syntax::Place::Const) {
      find_mut_binding(tree, c.ref, found);
    }
  }
}

}  // namespace

bool has_self_in_sig(const Tree& tree, NodeId sig) { return uses_self(tree, sig); }

bool has_self_in_block(const Tree& tree, NodeId block) { return uses_self(tree, block); }

Optional<Span> mut_pat(const Tree& tree, NodeId pat) {
  Optional<Span> found;
  find_mut_binding(tree, pat, found);
  return found;
}

bool names_self_local(const Tree& tree, NodeId sig, NodeId block) {
  return syntax::contains_ident(tree, sig, "__self") || syntax::contains_ident(tree, block, "__self");
}

Span self_local_span(Span self_span, bool apart) {
  return apart ? self_span.resolved_at(Span::mixed_site()) : self_span;
}

}  // namespace plovis::receiver
