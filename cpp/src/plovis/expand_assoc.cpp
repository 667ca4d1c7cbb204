// Return types that an impl defines through `type Name = impl Trait;`. Such a type cannot be
// named again inside the method's future (the body would define the opaque type a second
// time), so the body rewriting needs to know when the return type mentions one, and otherwise
// restates a copy of the return type with every `impl Trait` turned into `_`.

#include "plovis/expand.h"
#include "syntax/places.h"
#include "syntax/quote.h"
#include "syntax/views.h"

namespace plovis::expand {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Tree;

// Finds `Self::Name` for one of `names`, anywhere under `n` but in constants: generic
// arguments included (`Option<Self::Fut>`), qualified paths (`<Self as Tr>::Fut`) excluded.
bool names_impl_trait_assoc_type(const Tree& tree, NodeId n, const Vec<String>& names) {
  if (tree.kind(n) == Kind::PathType && !tree.has(n, syntax::Role::Qself)) {
    const NodeId path_node = tree.required_node(n, syntax::Role::Path);
    const syntax::PathView path(tree, path_node);
    NodeId segments[2];
    if (tree.first_nodes(path_node, syntax::Role::Segments, segments, 2) == 2 &&
        tree.token(path.segment_ident(segments[0])).text == "Self") {
      const TokenText& name = tree.token(path.segment_ident(segments[1])).text;
      for (const String& n : names) {
        if (name == n) return true;
      }
    }
  }
  const Kind kind = tree.kind(n);
  for (const Child& c : tree.children(n)) {
    if (!syntax::type_walk_enters(tree, kind, c)) continue;
    if (names_impl_trait_assoc_type(tree, c.ref, names)) return true;
  }
  return false;
}

}  // namespace

bool contains_associated_type_impl_trait(const Tree& tree, const Context& context, NodeId ty) {
  if (context.is_trait || context.impl_trait_assoc_types == nullptr) return false;
  return names_impl_trait_assoc_type(tree, ty, *context.impl_trait_assoc_types);
}

// `impl Trait` becomes `_` at the `impl` keyword's span, at any depth but in constants, whose
// items keep their own `impl Trait`; whatever an `impl Trait` held goes with it. The nodes on
// the way to a replaced one are copied, so the type as written stays intact for the signature.
NodeId replace_impl_trait_with_infer(Tree& tree, NodeId ty) {
  if (tree.kind(ty) == Kind::ImplTraitType) {
    const Span span = tree.token(tree.required_token(ty, syntax::Role::ImplToken)).span;
    const Child underscore = Child::token(syntax::add_ident(tree, "_", span), syntax::Role::Underscore);
    return tree.add_node(Kind::InferType, &underscore, 1);
  }
  Vec<Child> children;
  const Kind kind = tree.kind(ty);
  const std::uint32_t count = tree.children(ty).size();
  for (std::uint32_t i = 0; i < count; ++i) {
    const Child c = tree.children(ty)[i];
    if (!syntax::type_walk_enters(tree, kind, c)) continue;
    const NodeId replaced = replace_impl_trait_with_infer(tree, c.ref);
    if (replaced == c.ref) continue;
    if (children.empty()) children = tree.copy_children(ty);
    children[i].ref = replaced;
  }
  if (children.empty()) return ty;
  return tree.add_node(kind, children);
}

}  // namespace plovis::expand
