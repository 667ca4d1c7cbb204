// Naming the elided lifetimes of a method's arguments, and capturing `'plovis` in the
// `impl Trait` types of its arguments.
#pragma once

#include <vector>

#include "syntax/visit_mut.h"

namespace plovis::lifetime {

// Names every elided or `'_` lifetime of the walked argument types `'life0`, `'life1`, ... in
// place, and records the named lifetimes it meets.
class CollectLifetimes final : public syntax::VisitMut {
 public:
  std::vector<syntax::Lifetime> elided_lifetimes;
  std::vector<syntax::Lifetime> explicit_lifetimes;

  syntax::Lifetime next_lifetime(Span span);
  void visit_lifetime_slot(syntax::Lifetime& lifetime);
  void visit_opt_lifetime(const Token& amp, plovis::Optional<syntax::Lifetime>& lifetime);

  void visit_receiver(syntax::Receiver& node) override;
  void visit_ref_type(syntax::RefType& node) override;
  void visit_generic_argument(syntax::GenericArgument& node) override;
};

// Adds `'plovis` as the first bound of every `impl Trait` in the walked type, parenthesizing
// it first where it stands behind `&`, a raw pointer or a function pointer's `->`.
class AddLifetimeToImplTrait final : public syntax::VisitMut {
 public:
  void visit_impl_trait_type(syntax::ImplTraitType& node) override;
  void visit_ref_type(syntax::RefType& node) override;
  void visit_ptr_type(syntax::PtrType& node) override;
  void visit_bare_fn_type(syntax::BareFnType& node) override;
  void visit_expr(syntax::Expr& node) override;
};

// Wraps an `impl Trait` element in parentheses carrying `span`; leaves anything else alone.
void parenthesize_impl_trait(syntax::Type& elem, Span span);

}  // namespace plovis::lifetime
