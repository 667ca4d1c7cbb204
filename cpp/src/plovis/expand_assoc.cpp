// Return types that an impl defines through `type Name = impl Trait;`. Such a type cannot be
// named again inside the method's future (the body would define the opaque type a second
// time), so the body rewriting needs to know when the return type mentions one, and otherwise
// restates a copy of the return type with every `impl Trait` turned into `_`.

#include "plovis/expand.h"
#include "syntax/visit_mut.h"

namespace plovis::expand {
namespace {

// Finds `Self::Name` for a name of the set, anywhere in the walked type: generic arguments
// included (`Option<Self::Fut>`), qualified paths (`<Self as Tr>::Fut`) excluded.
class AssociatedTypeImplTraits final : public syntax::VisitMut {
 public:
  explicit AssociatedTypeImplTraits(const std::set<std::string>& set) : set_(set) {}
  bool found = false;

  void visit_path_type(syntax::PathType& node) override {
    const auto& segments = node.path.segments.items;
    if (!node.qself && segments.size() == 2 && segments[0].ident.text == "Self" &&
        set_.count(segments[1].ident.text.str()) != 0) {
      found = true;
    }
    syntax::walk(*this, node);
  }

 private:
  const std::set<std::string>& set_;
};

// `impl Trait` becomes `_` at the `impl` keyword's span, at any depth; whatever an `impl Trait`
// held goes with it.
class ReplaceImplTraitWithInfer final : public syntax::VisitMut {
 public:
  void visit_type(syntax::Type& node) override {
    if (const auto* impl_trait = plovis::get_if<syntax::ImplTraitType>(&node.node)) {
      Token underscore = make_ident("_", impl_trait->impl_token.span);
      node.node = syntax::InferType{std::move(underscore)};
    }
    syntax::walk(*this, node);
  }
};

}  // namespace

bool contains_associated_type_impl_trait(const Context& context, syntax::Type& ty) {
  const auto* impl = plovis::get_if<ImplContext>(&context.kind);
  if (impl == nullptr || impl->impl_trait_assoc_types == nullptr) return false;
  AssociatedTypeImplTraits visitor(*impl->impl_trait_assoc_types);
  visitor.visit_type(ty);
  return visitor.found;
}

void replace_impl_trait_with_infer(syntax::Type& ty) {
  ReplaceImplTraitWithInfer visitor;
  visitor.visit_type(ty);
}

}  // namespace plovis::expand
