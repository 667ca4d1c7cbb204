// Naming the elided lifetimes of an `async` method's arguments, and giving the `impl Trait`
// types of its arguments the future's lifetime as a bound.
//
// Both walks edit the argument types in place and keep every token they do not replace, with
// its span. A generated lifetime carries the span of the token it stands for (the `&` of a
// reference without a lifetime, or the `'_` it replaces), so diagnostics about it point at the
// user's code.
#include "plovis/lifetime.h"

#include "util/string.h"

#include "syntax/places.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace plovis::lifetime {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;

// Wraps the `impl Trait` child of `parent` with `role` in parentheses carrying `span`; leaves
// anything else alone.
void parenthesize_impl_trait(Tree& tree, NodeId parent, Role role, Span span) {
  Vec<Child> children = tree.copy_children(parent);
  const std::size_t at = syntax::find_role(children, role);
  if (at == syntax::kNoChild || !children[at].is_node() ||
      tree.kind(children[at].ref) != Kind::ImplTraitType) {
    return;
  }
  // Once it has two bounds, `&impl 'plovis + Trait` is an ambiguous `+` to the compiler, so an
  // `impl Trait` behind `&`, `*const` or a function pointer's `->` goes into parentheses.
  const Vec<Child> paren = {
      Child::token(tree.add_token(make_open(Delimiter::Paren, span)), Role::Open),
      Child::node(children[at].ref, Role::Elem),
      Child::token(tree.add_token(make_close(Delimiter::Paren, span)), Role::Close),
  };
  children[at].ref = tree.add_node(Kind::ParenType, paren);
  tree.set_children(parent, children);
}

void capture_plovis(Tree& tree, NodeId n) {
  switch (tree.kind(n)) {
    case Kind::ImplTraitType: {
      const Span span = tree.token(tree.required_token(n, Role::ImplToken)).span;
      Vec<Child> children = tree.copy_children(n);
      const bool had_bounds = syntax::find_role(children, Role::Bounds) != syntax::kNoChild;
      const std::size_t at = syntax::find_role(children, Role::ImplToken) + 1;
      // The new bound is separated from the written ones by a `+`; `impl` always has a bound,
      // but an empty list stays well formed without a separator.
      if (had_bounds) {
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at),
                        Child::token(syntax::add_punct(tree, '+', span), Role::Sep));
      }
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(at),
                      Child::node(syntax::make_lifetime(tree, "plovis", span), Role::Bounds));
      tree.set_children(n, children);
      // Bounds may hold further `impl Trait` types (`impl Iterator<Item = impl Display>`).
      break;
    }
    case Kind::RefType:
      parenthesize_impl_trait(tree, n, Role::Elem, tree.token(tree.required_token(n, Role::Amp)).span);
      break;
    case Kind::PtrType:
      parenthesize_impl_trait(tree, n, Role::Elem, tree.token(tree.required_token(n, Role::Star)).span);
      break;
    case Kind::BareFnType:
      if (const Optional<NodeId> output = tree.node(n, Role::Output)) {
        parenthesize_impl_trait(tree, *output, Role::Ty,
                                tree.token(tree.required_token(*output, Role::Arrow)).span);
      }
      break;
    default:
      break;
  }
  // Constants and the items in them are left alone (syntax/places.h).
  const Kind kind = tree.kind(n);
  for (std::uint32_t i = 0; i < tree.children(n).size(); ++i) {
    const Child c = tree.children(n)[i];
    if (syntax::type_walk_enters(tree, kind, c)) capture_plovis(tree, c.ref);
  }
}

}  // namespace

void CollectLifetimes::take(Str name) {
  // Only the spelling `life` + the decimal digits of N, as generated, can meet a generated name.
  if (name.size() < 5 || name.substr(0, 4) != "life") return;
  const Str digits = name.substr(4);
  if (digits.size() > 1 && digits[0] == '0') return;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || n > (static_cast<std::size_t>(-1) - 9) / 10) return;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  taken_.push_back(n);
}

NodeId CollectLifetimes::next_lifetime(Span span) {
  // Numbering restarts with every collector.
  const auto taken = [this](std::size_t n) {
    for (const std::size_t t : taken_) {
      if (t == n) return true;
    }
    return false;
  };
  while (taken(next_)) ++next_;
  const NodeId lifetime = syntax::make_lifetime(tree_, Numbered("life", next_++).view(), span);
  elided_lifetimes.push_back(lifetime);
  return lifetime;
}

void CollectLifetimes::visit_lifetime_slot(NodeId parent, std::uint32_t index) {
  const Child slot = tree_.children(parent)[index];
  const syntax::LifetimeView lifetime(tree_, slot.ref);
  if (tree_.token(lifetime.ident()).is_ident("_")) {
    syntax::replace_child(tree_, parent, index,
                          Child::node(next_lifetime(lifetime.span()), slot.role));
  } else {
    explicit_lifetimes.push_back(slot.ref);
  }
}

// The lifetime after the `&` of a reference or receiver: named when it is `'_`, made when it
// is missing.
void CollectLifetimes::visit_opt_lifetime(NodeId parent) {
  if (const Optional<std::uint32_t> written = tree_.index_of(parent, Role::Lifetime)) {
    visit_lifetime_slot(parent, *written);
    return;
  }
  const Span amp_span = tree_.token(tree_.required_token(parent, Role::Amp)).span;
  const std::uint32_t after_amp = *tree_.index_of(parent, Role::Amp) + 1;
  const Child lifetime = Child::node(next_lifetime(amp_span), Role::Lifetime);
  tree_.insert_children(parent, after_amp, &lifetime, 1);
}

void CollectLifetimes::visit_receiver(NodeId receiver) {
  if (tree_.has(receiver, Role::Amp)) {
    // `&self` implies the type `&Self`; it gets exactly one name, written after the `&`.
    visit_opt_lifetime(receiver);
  } else if (const Optional<NodeId> ty = tree_.node(receiver, Role::Ty)) {
    visit_type(*ty);
  }
}

void CollectLifetimes::visit_type(NodeId n) {
  const Kind kind = tree_.kind(n);
  // The outer reference is named before any reference inside it.
  if (kind == Kind::RefType) visit_opt_lifetime(n);
  for (std::uint32_t i = 0; i < tree_.children(n).size(); ++i) {
    Child c = tree_.children(n)[i];
    // A lifetime in a constant, or in an item inside one, is not the method's: `&u8` in
    // `[u8; size_of::<&u8>()]` stays elided, as the compiler refuses a named one there.
    if (!syntax::type_walk_enters(tree_, kind, c)) continue;
    if (kind == Kind::AngleBracketedArgs && c.role == Role::Args &&
        tree_.kind(c.ref) == Kind::Lifetime) {
      visit_lifetime_slot(n, i);
      c = tree_.children(n)[i];
    }
    visit_type(c.ref);
  }
}

void add_lifetime_to_impl_trait(Tree& tree, NodeId ty) { capture_plovis(tree, ty); }

}  // namespace plovis::lifetime
