// Naming the elided lifetimes of an `async` method's arguments, and giving the `impl Trait`
// types of its arguments the future's lifetime as a bound.
//
// Both visitors edit the argument types in place and keep every token they do not replace,
// with its span. A generated lifetime carries the span of the token it stands for (the `&`
// of a reference without a lifetime, or the `'_` it replaces), so diagnostics about it point
// at the user's code.
#include "plovis/lifetime.h"

#include <string>
#include <utility>

namespace plovis::lifetime {
namespace {

syntax::Lifetime make_lifetime(std::string name, Span span) {
  return syntax::Lifetime{make_punct('\'', Spacing::Joint, span), make_ident(std::move(name), span)};
}

}  // namespace

syntax::Lifetime CollectLifetimes::next_lifetime(Span span) {
  // The list's length is the counter, so numbering restarts with every collector.
  syntax::Lifetime lifetime =
      make_lifetime("life" + std::to_string(elided_lifetimes.size()), span);
  elided_lifetimes.push_back(lifetime);
  return lifetime;
}

void CollectLifetimes::visit_lifetime_slot(syntax::Lifetime& lifetime) {
  if (lifetime.ident.is_ident("_")) {
    lifetime = next_lifetime(lifetime.apostrophe.span);
  } else {
    explicit_lifetimes.push_back(lifetime);
  }
}

void CollectLifetimes::visit_opt_lifetime(const Token& amp,
                                          plovis::Optional<syntax::Lifetime>& lifetime) {
  if (lifetime) {
    visit_lifetime_slot(*lifetime);
  } else {
    lifetime = next_lifetime(amp.span);
  }
}

void CollectLifetimes::visit_receiver(syntax::Receiver& node) {
  if (node.amp) {
    // `&self` implies the type `&Self`; it gets exactly one name, written after the `&`.
    visit_opt_lifetime(*node.amp, node.lifetime);
  } else if (node.ty) {
    visit_type(*node.ty);
  }
}

void CollectLifetimes::visit_ref_type(syntax::RefType& node) {
  // The outer reference is named before any reference inside it.
  visit_opt_lifetime(node.amp, node.lifetime);
  syntax::walk(*this, node);
}

void CollectLifetimes::visit_generic_argument(syntax::GenericArgument& node) {
  if (auto* lifetime = plovis::get_if<syntax::Lifetime>(&node.node)) visit_lifetime_slot(*lifetime);
  syntax::walk(*this, node);
}

void AddLifetimeToImplTrait::visit_impl_trait_type(syntax::ImplTraitType& node) {
  const Span span = node.impl_token.span;
  auto& bounds = node.bounds;
  bounds.items.insert(bounds.items.begin(),
                      syntax::TypeParamBound{make_lifetime("plovis", span)});
  // The new bound is separated from the written ones by a `+`; `impl` always has a bound, but
  // an empty list stays well formed without a separator.
  if (bounds.items.size() > 1) {
    bounds.puncts.insert(bounds.puncts.begin(), make_punct('+', Spacing::Alone, span));
  }
  // Bounds may hold further `impl Trait` types (`impl Iterator<Item = impl Display>`).
  syntax::walk(*this, node);
}

void AddLifetimeToImplTrait::visit_ref_type(syntax::RefType& node) {
  if (!node.elem.empty()) parenthesize_impl_trait(*node.elem, node.amp.span);
  syntax::walk(*this, node);
}

void AddLifetimeToImplTrait::visit_ptr_type(syntax::PtrType& node) {
  if (!node.elem.empty()) parenthesize_impl_trait(*node.elem, node.star.span);
  syntax::walk(*this, node);
}

void AddLifetimeToImplTrait::visit_bare_fn_type(syntax::BareFnType& node) {
  if (node.output && !node.output->ty.empty()) {
    parenthesize_impl_trait(*node.output->ty, node.output->arrow[0].span);
  }
  syntax::walk(*this, node);
}

// Expressions inside a type (array lengths, const arguments) are left alone.
void AddLifetimeToImplTrait::visit_expr(syntax::Expr& /*node*/) {}

void parenthesize_impl_trait(syntax::Type& elem, Span span) {
  // Once it has two bounds, `&impl 'plovis + Trait` is an ambiguous `+` to the compiler, so an
  // `impl Trait` behind `&`, `*const` or a function pointer's `->` goes into parentheses.
  if (!plovis::holds_alternative<syntax::ImplTraitType>(elem.node)) return;
  syntax::ParenType paren;
  paren.open = make_open(Delimiter::Paren, span);
  paren.elem = std::move(elem);
  paren.close = make_close(Delimiter::Paren, span);
  elem = syntax::Type{std::move(paren)};
}

}  // namespace plovis::lifetime
