// The signature of an `async` method becomes that of an ordinary method returning
// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + ::core::marker::Send + 'plovis>>`.
//
// The future borrows every argument, so everything the arguments may borrow from has to
// outlive `'plovis`: the method's own lifetime and type parameters, the lifetimes the
// arguments leave unnamed (which get names so they can be bounded), the enclosing item's
// lifetimes the arguments mention, and `Self` when the method uses it, unless a reference
// receiver already bounds it. The signature is edited in place; generated tokens carry the
// call-site span unless they stand for a written token, whose span they take so that
// diagnostics point at the user's code. Generated parameters and predicates always follow the
// written ones.
#include <utility>

#include "plovis/bound.h"
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/lifetime.h"
#include "plovis/receiver.h"
#include "syntax/places.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace plovis::expand {
namespace {

using bound::InferredBound;
using syntax::add_punct;
using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::TokenId;
using syntax::Tree;

constexpr Span kCallSite = Span::call_site();

// The span by which a lifetime is reported: its apostrophe's.
Span span_of(const Tree& t, NodeId lifetime) { return syntax::LifetimeView(t, lifetime).span(); }

void insert_at(Vec<Child>& children, std::size_t at, std::initializer_list<Child> items) {
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), items);
}

// The predicates a rewritten signature gains, in order, each a Predicates child.
using Predicates = Vec<Child>;

// Appends `predicates` after the where clause's own, each after a separating comma unless the
// list already ends in one; a where clause with a call-site `where` goes at the end of the
// signature's children when there is none.
void append_predicates(Shared& s, Vec<Child>& sig_children, const Predicates& predicates) {
  if (predicates.empty()) return;
  Tree& t = s.tree();
  const std::size_t at = syntax::find_role(sig_children, Role::WhereClause);
  const auto more = static_cast<std::uint32_t>(2 * predicates.size());
  Vec<Child> children;
  if (at != syntax::kNoChild) {
    children = t.copy_children(sig_children[at].ref, more);
  } else {
    children.reserve(1 + more);
    children.push_back(Child::token(s.token("where"), Role::WhereToken));
  }
  for (const Child& predicate : predicates) {
    if (children.back().role == Role::Predicates) {
      children.push_back(Child::token(s.token(","), Role::Sep));
    }
    children.push_back(predicate);
  }
  if (at != syntax::kNoChild) {
    t.set_children(sig_children[at].ref, children);
  } else {
    sig_children.push_back(Child::node(t.add_node(Kind::WhereClause, children), Role::WhereClause));
  }
}

// `<` at the name and `>` at the argument list when the method wrote no generics; then the
// generated lifetime parameters. Lifetime parameters must come before type and const
// parameters, and the printer keeps list order, so generated ones go right after the last
// lifetime parameter, in order.
void add_lifetime_params(Shared& s, NodeId sig, const Vec<Child>& params) {
  Tree& t = s.tree();
  const syntax::SignatureView v(t, sig);
  const NodeId generics = v.generics();
  // The tokens first: the written list is read in place below, and nothing may add to the
  // tree's children while it is.
  const bool has_lt = t.has(generics, Role::Lt);
  const bool has_gt = t.has(generics, Role::Gt);
  const Child lt = has_lt ? Child{} : Child::token(add_punct(t, '<', t.token(v.ident()).span), Role::Lt);
  const Child gt = has_gt ? Child{} : Child::token(add_punct(t, '>', t.token(v.open()).group_span), Role::Gt);
  const Child comma = Child::token(s.token(","), Role::Sep);
  const syntax::Children written = t.children(generics);
  // The written parameters, the position of the `>`, and that of the first parameter after
  // the last lifetime one, if any follows it.
  std::uint32_t items = 0;
  std::uint32_t gt_at = written.size();
  std::uint32_t after_lifetimes = written.size();
  for (std::uint32_t i = 0; i < written.size(); ++i) {
    if (written[i].role == Role::Gt && gt_at == written.size()) gt_at = i;
    if (written[i].role != Role::Params) continue;
    ++items;
    if (t.kind(written[i].ref) == Kind::LifetimeParam) {
      after_lifetimes = written.size();
    } else if (after_lifetimes == written.size()) {
      after_lifetimes = i;
    }
  }
  const bool last = after_lifetimes == written.size();
  const std::uint32_t at = last ? gt_at : after_lifetimes;
  Vec<Child> children;
  children.reserve(written.size() + 2 * params.size() + 2);
  if (!has_lt) children.push_back(lt);
  for (std::uint32_t i = 0; i < at; ++i) children.push_back(written[i]);
  if (last) {
    // Last: after a separating comma unless the list is empty or already ends in one.
    for (const Child& param : params) {
      if (&param != params.begin() || (items != 0 && children.back().role != Role::Sep)) {
        children.push_back(comma);
      }
      children.push_back(param);
    }
  } else {
    // Before the first other parameter: each new one takes a comma of its own.
    for (const Child& param : params) {
      children.push_back(param);
      children.push_back(comma);
    }
  }
  for (std::uint32_t i = at; i < written.size(); ++i) children.push_back(written[i]);
  if (!has_gt) children.push_back(gt);
  t.set_children(generics, children);
}

// Lifetime parameters written after a type or const one (`<'a, T, 'b>`) move to the end of
// the leading lifetimes, each keeping its order; the commas stay where they were. A list
// already in order is left as it is.
void lifetimes_first(Tree& t, NodeId generics) {
  bool other_seen = false;
  bool out_of_order = false;
  for (const Child& c : t.children(generics)) {
    if (c.role != Role::Params) continue;
    const bool lifetime = t.kind(c.ref) == Kind::LifetimeParam;
    out_of_order = out_of_order || (lifetime && other_seen);
    other_seen = other_seen || !lifetime;
  }
  if (!out_of_order) return;
  Vec<Child> children = t.copy_children(generics);
  Vec<std::size_t> slots;
  Vec<Child> lifetimes, others;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role != Role::Params) continue;
    slots.push_back(i);
    (t.kind(children[i].ref) == Kind::LifetimeParam ? lifetimes : others).push_back(children[i]);
  }
  lifetimes.insert(lifetimes.end(), others.begin(), others.end());
  for (std::size_t k = 0; k < slots.size(); ++k) children[slots[k]] = lifetimes[k];
  t.set_children(generics, children);
}

// Every lifetime a method's generated names must not take: those the item declares, and those
// the signature declares, on the method or in a `for<...>` binder.
void take_declared_lifetimes(const Tree& t, NodeId n, lifetime::CollectLifetimes& lifetimes) {
  const Kind kind = t.kind(n);
  for (const Child& c : t.children(n)) {
    // A lifetime an item inside a constant declares is that item's own.
    if (!syntax::type_walk_enters(t, kind, c)) continue;
    if (t.kind(c.ref) == Kind::LifetimeParam) {
      lifetimes.take(syntax::LifetimeView(t, t.required_node(c.ref, Role::Lifetime)).name());
    }
    take_declared_lifetimes(t, c.ref, lifetimes);
  }
}

// Whether a path in the type, outside constants, starts at the type parameter `name`
// (`T`, `Vec<T>`, `T::Item`, `<T as Tr>::X`, `impl Fn(T)`).
bool mentions_type_param(const Tree& t, NodeId n, Str name) {
  if (t.kind(n) == Kind::Path && !t.has(n, Role::LeadingColon)) {
    const Optional<NodeId> first = t.node(n, Role::Segments);
    if (first && t.token(t.required_token(*first, Role::Ident)).text == name) return true;
  }
  const Kind kind = t.kind(n);
  for (const Child& c : t.children(n)) {
    if (syntax::type_walk_enters(t, kind, c) && mentions_type_param(t, c.ref, name)) return true;
  }
  return false;
}

// `<arg>`; the `>` is reported at `closing_at` when there is one.
NodeId angle_args(Shared& s, NodeId arg, Optional<Span> closing_at = nullopt) {
  const TokenId lt = s.token("<");
  const TokenId gt = closing_at ? relocated(s.tree(), s.token(">"), *closing_at) : s.token(">");
  const Child children[] = {
      Child::token(lt, Role::Lt),
      Child::node(arg, Role::Args),
      Child::token(gt, Role::Gt),
  };
  return s.tree().add_node(Kind::AngleBracketedArgs, children, 3);
}

NodeId make_path_type(Tree& t, NodeId path) {
  const Child child = Child::node(path, Role::Path);
  return t.add_node(Kind::PathType, &child, 1);
}

NodeId ident_type(Tree& t, TokenId ident) {
  const Child segment_child = Child::token(ident, Role::Ident);
  const Child segment = Child::node(t.add_node(Kind::PathSegment, &segment_child, 1), Role::Segments);
  return make_path_type(t, t.add_node(Kind::Path, &segment, 1));
}

NodeId trait_bound(Tree& t, NodeId path) {
  const Child child = Child::node(path, Role::Path);
  return t.add_node(Kind::TraitBound, &child, 1);
}

bool is_bound_list(const Child& c) { return c.role == Role::Bounds || c.role == Role::Sep; }

// `<bounded>: 'plovis + <bounds>` with the `:`, `'plovis` and `+` at `span`: appends the
// predicate's children after the bounded part. The `+` is there even when nothing follows it,
// which the compiler accepts.
void append_plovis_then(Shared& s, const Vec<Child>& written, Span span, Vec<Child>& out) {
  out.push_back(Child::token(s.punct(':', span), Role::Colon));
  out.push_back(Child::node(s.plovis_lifetime(span), Role::Bounds));
  out.push_back(Child::token(s.punct('+', span), Role::Sep));
  for (const Child& c : written) {
    if (is_bound_list(c)) out.push_back(c);
  }
}

// A parameter kept in place because of its attributes: `:` at the call site after `after`,
// then its bounds with `'plovis` last, then whatever followed them.
Vec<Child> with_plovis_bound_in_place(Shared& s, const Vec<Child>& children, Role after) {
  Vec<Child> out;
  std::size_t i = 0;
  for (; i < children.size(); ++i) {
    out.push_back(children[i]);
    if (children[i].role == after) break;
  }
  out.push_back(Child::token(s.token(":"), Role::Colon));
  bool any = false;
  bool trailing = false;
  for (++i; i < children.size() && is_bound_list(children[i]); ++i) {
    out.push_back(children[i]);
    any = true;
    trailing = children[i].role == Role::Sep;
  }
  if (any && !trailing) out.push_back(Child::token(s.token("+"), Role::Sep));
  out.push_back(Child::node(s.plovis_lifetime(kCallSite), Role::Bounds));
  for (; i < children.size(); ++i) out.push_back(children[i]);
  return out;
}

// Moves the bounds of the method's own generic parameters into the where clause, each with
// `'plovis` first; attributed parameters (which may be configured away together with a
// predicate we cannot attribute) keep theirs in place and get `'plovis` there.
void move_param_bounds(Shared& s, NodeId sig, Predicates& predicates) {
  Tree& t = s.tree();
  const NodeId generics = syntax::SignatureView(t, sig).generics();
  // Edits give the parameters new child lists, never the generics.
  for (std::uint32_t i = 0; i < t.children(generics).size(); ++i) {
    const Child item = t.children(generics)[i];
    if (item.role != Role::Params || !item.is_node()) continue;
    const NodeId param = item.ref;
    const Kind kind = t.kind(param);
    if (kind != Kind::TypeParam && kind != Kind::LifetimeParam) continue;
    Vec<Child> children = t.copy_children(param);
    const Role name_role = kind == Kind::TypeParam ? Role::Ident : Role::Lifetime;
    const Child name = children[syntax::find_role(children, name_role)];
    const std::size_t colon = syntax::find_role(children, Role::Colon);
    const Span span = colon != syntax::kNoChild ? t.token(children[colon].ref).span
                      : kind == Kind::TypeParam ? t.token(name.ref).span
                                                : span_of(t, name.ref);
    syntax::remove_role(children, Role::Colon);
    if (syntax::find_role(children, Role::Attrs) == syntax::kNoChild) {
      Vec<Child> predicate;
      predicate.reserve(children.size() + 4);
      predicate.push_back(kind == Kind::TypeParam
                              ? Child::node(ident_type(t, name.ref), Role::BoundedTy)
                              : Child::node(name.ref, Role::Lifetime));
      append_plovis_then(s, children, span, predicate);
      syntax::remove_role(children, Role::Bounds);
      syntax::remove_role(children, Role::Sep);
      t.set_children(param, children);
      predicates.push_back(Child::node(
          t.add_node(kind == Kind::TypeParam ? Kind::TypePredicate : Kind::LifetimePredicate, predicate),
          Role::Predicates));
    } else {
      t.set_children(param, with_plovis_bound_in_place(s, children, name_role));
    }
  }
}

// `'a: 'plovis`, with the `:` and `'plovis` where `'a` is.
void append_outlives_plovis(Shared& s, NodeId lifetime, Predicates& predicates) {
  Tree& t = s.tree();
  const Span span = span_of(t, lifetime);
  const Child predicate[] = {
      Child::node(lifetime, Role::Lifetime),
      Child::token(s.punct(':', span), Role::Colon),
      Child::node(s.plovis_lifetime(span), Role::Bounds),
  };
  predicates.push_back(Child::node(t.add_node(Kind::LifetimePredicate, predicate, 3), Role::Predicates));
}

// `T: 'plovis` for each type parameter of the item that an argument's type names, in the
// item's order: the future holds the arguments. `T` is the item's, `:` and `'plovis` at it.
void append_item_type_params(Shared& s, const Context& context, NodeId sig, Predicates& predicates) {
  Tree& t = s.tree();
  const Tree& item = *context.tree;
  // When the item is this tree, the predicates added below grow it while its generics are
  // read: the range reads them by position.
  for (const Child& param : item.children(context.item_generics())) {
    if (param.role != Role::Params || !param.is_node() || item.kind(param.ref) != Kind::TypeParam) {
      continue;
    }
    const TokenId ident = item.required_token(param.ref, Role::Ident);
    bool mentioned = false;
    for (const Child& arg : t.children(sig)) {
      if (arg.role != Role::Inputs || !arg.is_node()) continue;
      const Optional<NodeId> ty = t.kind(arg.ref) == Kind::TypedArg ? syntax::TypedArgView(t, arg.ref).ty()
                                  : t.kind(arg.ref) == Kind::Receiver ? t.node(arg.ref, Role::Ty)
                                                                      : Optional<NodeId>();
      if (ty && mentions_type_param(t, *ty, item.token(ident).text)) {
        mentioned = true;
        break;
      }
    }
    if (!mentioned) continue;
    const Span span = item.token(ident).span;
    const TokenId own = context.tree == &t ? ident : t.add_token(item.token(ident));
    const Child predicate[] = {
        Child::node(ident_type(t, own), Role::BoundedTy),
        Child::token(s.punct(':', span), Role::Colon),
        Child::node(s.plovis_lifetime(span), Role::Bounds),
    };
    predicates.push_back(Child::node(t.add_node(Kind::TypePredicate, predicate, 3), Role::Predicates));
  }
}

// A lifetime of the item, as a node of the method's tree.
NodeId import_lifetime(Tree& t, const Context& context, NodeId lifetime) {
  if (context.tree == &t) return lifetime;
  const syntax::LifetimeView item(*context.tree, lifetime);
  const Child children[] = {
      Child::token(t.add_token(context.tree->token(item.apostrophe())), Role::Apostrophe),
      Child::token(t.add_token(context.tree->token(item.ident())), Role::Ident),
  };
  return t.add_node(Kind::Lifetime, children, 2);
}

// The arguments of the last segment when they are angle-bracketed.
Optional<NodeId> last_angle_args(const Tree& t, NodeId path_type_node) {
  const Vec<NodeId> segments = t.nodes(t.required_node(path_type_node, Role::Path), Role::Segments);
  if (segments.empty()) return nullopt;
  const Optional<NodeId> args = t.node(segments.back(), Role::Arguments);
  if (!args || t.kind(*args) != Kind::AngleBracketedArgs) return nullopt;
  return args;
}

// `Arc<...>` with angle-bracketed arguments, any number and kind.
bool is_arc_with_args(const Tree& t, NodeId ty) {
  if (t.kind(ty) != Kind::PathType) return false;
  const Vec<NodeId> segments = t.nodes(t.required_node(ty, Role::Path), Role::Segments);
  if (segments.empty() || !t.token(t.required_token(segments.back(), Role::Ident)).is_ident("Arc")) {
    return false;
  }
  return last_angle_args(t, ty).has_value();
}

// The type a receiver wrapper holds: the referent of a reference, or the first type argument
// of a path such as `Box<T>` or `Pin<T>`.
Optional<NodeId> wrapped_type(const Tree& t, NodeId ty) {
  if (t.kind(ty) == Kind::RefType) return t.node(ty, Role::Elem);
  if (t.kind(ty) != Kind::PathType) return nullopt;
  const Optional<NodeId> args = last_angle_args(t, ty);
  if (!args) return nullopt;
  const Optional<NodeId> first = t.node(*args, Role::Args);
  if (!first || !syntax::is_type_argument(t.kind(*first))) return nullopt;
  return first;
}

// Whether an `Arc` stands anywhere in the chain of wrappers around `Self` (`Arc<Self>`,
// `&Arc<Self>`, `&mut Arc<Self>`, `Box<Arc<Self>>`, `Arc<Box<Self>>`). The wrapper chain is
// short, so the loop is bounded by the type's own nesting.
bool holds_arc(const Tree& t, NodeId ty) {
  for (Optional<NodeId> n = ty; n; n = wrapped_type(t, *n)) {
    if (is_arc_with_args(t, *n)) return true;
  }
  return false;
}

// The auto-trait bounds that make the future `Send` given what it holds of `Self`. A shared
// reference to `Self` is `Send` when `Self: Sync`; an `Arc` of it, however borrowed or boxed,
// is `Send` only when `Self` is both `Send` and `Sync`; anything else holds `Self` (or a
// unique borrow of it) and needs `Self: Send`.
Vec<InferredBound> candidate_bounds(const Tree& t, NodeId sig) {
  const Vec<InferredBound> send = {InferredBound::Send};
  const Vec<InferredBound> sync = {InferredBound::Sync};
  const Optional<NodeId> receiver = syntax::SignatureView(t, sig).receiver();
  if (!receiver) return send;
  const syntax::ReceiverView r(t, *receiver);
  if (r.amp()) return r.mut_token() ? send : sync;
  if (!r.ty()) return send;
  const NodeId ty = *r.ty();
  if (holds_arc(t, ty)) return {InferredBound::Sync, InferredBound::Send};
  if (t.kind(ty) == Kind::RefType) return t.has(ty, Role::MutToken) ? send : sync;
  return send;
}

// Whether the receiver is a reference (`&self`, `&'a mut self`, `self: &Box<Self>`): its type
// is then well formed only if `Self` outlives the reference's lifetime, which itself outlives
// `'plovis`, so the compiler derives `Self: 'plovis` on its own. Stating it anyway is not
// free: a predicate in the method's environment keeps the compiler from its global cache for
// the future's `Send` obligations, and it proves them again in every method.
bool self_outlives_plovis_implied(const Tree& t, NodeId sig) {
  const Optional<NodeId> receiver = syntax::SignatureView(t, sig).receiver();
  if (!receiver) return false;
  const syntax::ReceiverView r(t, *receiver);
  if (r.amp()) return true;
  return r.ty() && t.kind(*r.ty()) == Kind::RefType;
}

// `::core::marker::Send` (or `Sync`) reported at the receiver that requires it: its first
// `::` at the receiver's first token and its name at the last, so that the compiler's span for
// the bound is the receiver ("required by this bound" at `&self`). Names resolve at the call
// site, as the shared bound's.
NodeId bound_at_receiver(Shared& s, InferredBound bound, NodeId receiver) {
  Tree& t = s.tree();
  const Span first = t.token(*syntax::first_token(t, receiver)).span;
  const Span last = t.token(*syntax::last_token(t, receiver)).span;
  Vec<Child> path = t.copy_children(s.core_path("marker", bound::as_str(bound), nullopt, first));
  Child& name_segment = path.back();
  const TokenId name = t.required_token(name_segment.ref, Role::Ident);
  const Child located = Child::token(relocated(t, name, last), Role::Ident);
  name_segment.ref = t.add_node(Kind::PathSegment, &located, 1);
  const Child path_child = Child::node(t.add_node(Kind::Path, path), Role::Path);
  return t.add_node(Kind::TraitBound, &path_child, 1);
}

// `Self` as a type, reported at `at` and resolved at the call site.
NodeId self_type_at(Shared& s, Span at) {
  Tree& t = s.tree();
  const Child ident = Child::token(relocated(t, s.token("Self"), at), Role::Ident);
  const Child segment = Child::node(t.add_node(Kind::PathSegment, &ident, 1), Role::Segments);
  const Child path = Child::node(t.add_node(Kind::Path, &segment, 1), Role::Path);
  return t.add_node(Kind::PathType, &path, 1);
}

// `Self: <kept candidates> + 'plovis`, reported at the receiver, whose borrow or value the
// future holds (at the method's name when there is none): "this bound might be missing in the
// impl" and "required by this bound" point there. `'plovis` only where the compiler does not
// derive it, and no predicate at all when nothing is left of it.
void append_self_predicate(Shared& s, const Context& context, NodeId sig, bool has_default,
                           bool maybe_send, Predicates& predicates) {
  Tree& t = s.tree();
  Vec<InferredBound> bounds;
  // Only a default body is compiled against the trait's `Self`; impls know their type.
  if (!maybe_send && context.is_trait && has_default) {
    for (InferredBound candidate : candidate_bounds(t, sig)) {
      if (!bound::has_bound(*context.tree, context.item, candidate)) bounds.push_back(candidate);
    }
  }
  const bool outlives = !self_outlives_plovis_implied(t, sig);
  if (bounds.empty() && !outlives) return;
  const syntax::SignatureView view(t, sig);
  const Optional<NodeId> receiver = view.receiver();
  const Span first = t.token(receiver ? *syntax::first_token(t, *receiver) : view.ident()).span;
  const Span last = receiver ? t.token(*syntax::last_token(t, *receiver)).span : first;
  // `Self`, `:`, two auto traits each with its `+`, `'plovis`.
  Child predicate[7] = {
      Child::node(self_type_at(s, first), Role::BoundedTy),
      Child::token(s.punct(':', first), Role::Colon),
  };
  std::uint32_t count = 2;
  for (InferredBound b : bounds) {
    if (count > 2) predicate[count++] = Child::token(s.token("+"), Role::Sep);
    const NodeId bound = receiver ? bound_at_receiver(s, b, *receiver) : s.auto_trait_bound(b);
    predicate[count++] = Child::node(bound, Role::Bounds);
  }
  if (outlives) {
    if (count > 2) predicate[count++] = Child::token(s.token("+"), Role::Sep);
    predicate[count++] = Child::node(s.plovis_lifetime(last), Role::Bounds);
  }
  predicates.push_back(Child::node(t.add_node(Kind::TypePredicate, predicate, count), Role::Predicates));
}

// Arguments the body moves into the future are taken by value under a plain name: `mut` and
// `ref` go (the body rebinds them), and a destructuring pattern becomes a positional name.
// References keep their pattern: the body does not rebind them. Then each `impl Trait` type
// captures `'plovis`.
void simplify_arguments(Tree& t, NodeId sig) {
  std::size_t index = 0;
  // Edits give the arguments new child lists, never the signature.
  for (std::uint32_t i = 0; i < t.children(sig).size(); ++i) {
    const Child input = t.children(sig)[i];
    if (input.role != Role::Inputs || !input.is_node()) continue;
    const NodeId arg = input.ref;
    if (t.kind(arg) == Kind::Receiver) {
      if (!t.has(arg, Role::Amp) && t.has(arg, Role::MutToken)) {
        Vec<Child> children = t.copy_children(arg);
        syntax::remove_role(children, Role::MutToken);
        t.set_children(arg, children);
      }
    } else if (t.kind(arg) == Kind::TypedArg) {
      const syntax::TypedArgView typed(t, arg);
      if (t.kind(typed.ty()) != Kind::RefType) {
        const NodeId pat = typed.pat();
        if (t.kind(pat) == Kind::IdentPat) {
          if (t.has(pat, Role::RefToken) || t.has(pat, Role::MutToken)) {
            Vec<Child> children = t.copy_children(pat);
            syntax::remove_role(children, Role::RefToken);
            syntax::remove_role(children, Role::MutToken);
            t.set_children(pat, children);
          }
        } else {
          Child named[2];
          std::uint32_t count = 0;
          if (const Optional<Span> mut = receiver::mut_pat(t, pat)) {
            named[count++] = Child::token(syntax::add_ident(t, "mut", *mut), Role::MutToken);
          }
          named[count++] = Child::token(t.add_token(positional_arg(t, index, pat)), Role::Ident);
          const NodeId renamed = t.add_node(Kind::IdentPat, named, count);
          Vec<Child> children = t.copy_children(arg);
          children[syntax::find_role(children, Role::Pat)].ref = renamed;
          t.set_children(arg, children);
        }
      }
      lifetime::add_lifetime_to_impl_trait(t, typed.ty());
    }
    ++index;
  }
}

// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> [+ ::core::marker::Send] + 'plovis>>`
// When the user wrote `T`, the type's first `::` and last `>` are reported at its first and
// last token, so that the compiler's span for the whole type, which runs from the one to the
// other, is the written return type: an impl's return type that differs from the trait's is
// reported there.
NodeId boxed_future_type(Shared& s, NodeId output, bool maybe_send, bool written) {
  Tree& t = s.tree();
  const Child binding[] = {
      Child::token(s.token("Output"), Role::Ident),
      Child::token(s.token("="), Role::Eq),
      Child::node(output, Role::Ty),
  };
  const NodeId future =
      s.core_path("future", "Future", angle_args(s, t.add_node(Kind::AssocTypeArg, binding, 3)));

  Child object[6] = {
      Child::token(s.token("dyn"), Role::DynToken),
      Child::node(trait_bound(t, future), Role::Bounds),
  };
  std::uint32_t count = 2;
  if (!maybe_send) {
    object[count++] = Child::token(s.token("+"), Role::Sep);
    object[count++] = Child::node(s.auto_trait_bound(InferredBound::Send), Role::Bounds);
  }
  object[count++] = Child::token(s.token("+"), Role::Sep);
  object[count++] = Child::node(s.plovis_lifetime(kCallSite), Role::Bounds);

  const Child box_segment[] = {
      Child::token(s.token("Box"), Role::Ident),
      Child::node(angle_args(s, t.add_node(Kind::TraitObjectType, object, count)), Role::Arguments),
  };
  const Child box = Child::node(t.add_node(Kind::PathSegment, box_segment, 2), Role::Segments);
  const NodeId box_type = make_path_type(t, t.add_node(Kind::Path, &box, 1));
  Optional<Span> first_at;
  Optional<Span> last_at;
  if (const Optional<TokenId> first = written ? syntax::first_token(t, output) : nullopt) {
    // A type with a first token has a last one.
    first_at = t.token(*first).span;
    last_at = t.token(*syntax::last_token(t, output)).span;
  }
  return make_path_type(t, s.core_path("pin", "Pin", angle_args(s, box_type, last_at), first_at));
}

// The method is no longer `async`; `fn` takes the keyword's place for diagnostics. The written
// return type comes out of the signature's children: its arrow and type, or nothing.
struct WrittenOutput {
  Optional<NodeId> ty;
  Child arrow[2];
  std::uint32_t arrow_count = 0;
};

WrittenOutput take_async_and_output(Tree& t, Vec<Child>& children) {
  WrittenOutput out;
  const std::size_t async_at = syntax::find_role(children, Role::AsyncToken);
  if (async_at != syntax::kNoChild) {
    const std::size_t fn_at = syntax::find_role(children, Role::FnToken);
    Token fn = t.token(children[fn_at].ref);
    fn.span = t.token(children[async_at].ref).span;
    children[fn_at].ref = t.add_token(std::move(fn));
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(async_at));
  }
  const std::size_t output_at = syntax::find_role(children, Role::Output);
  if (output_at != syntax::kNoChild) {
    const NodeId output = children[output_at].ref;
    out.ty = t.node(output, Role::Ty);
    if (out.ty) {
      for (const Child& c : t.children(output)) {
        if (c.role == Role::Arrow && out.arrow_count < 2) out.arrow[out.arrow_count++] = c;
      }
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(output_at));
  }
  return out;
}

// The return type goes in before the where clause.
void set_output(Tree& t, Vec<Child>& children, const WrittenOutput& written, NodeId ty) {
  Child output[3];
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < written.arrow_count; ++i) output[count++] = written.arrow[i];
  output[count++] = Child::node(ty, Role::Ty);
  const Child child = Child::node(t.add_node(Kind::ReturnType, output, count), Role::Output);
  const std::size_t where = syntax::find_role(children, Role::WhereClause);
  insert_at(children, where == syntax::kNoChild ? children.size() : where, {child});
}

}  // namespace

NodeId Context::item_generics() const { return tree->required_node(item, Role::Generics); }

Vec<NodeId> Context::lifetimes(const Tree& method_tree, const Vec<NodeId>& used) const {
  Vec<NodeId> out;
  if (used.empty()) return out;
  for (const Child& param : tree->children(item_generics())) {
    if (param.role != Role::Params || !param.is_node() || tree->kind(param.ref) != Kind::LifetimeParam) {
      continue;
    }
    const NodeId lifetime = tree->required_node(param.ref, Role::Lifetime);
    const Str name = syntax::LifetimeView(*tree, lifetime).name();
    for (NodeId u : used) {
      if (syntax::LifetimeView(method_tree, u).name() == name) {
        out.push_back(lifetime);
        break;
      }
    }
  }
  return out;
}

void transform_sig(Tree& t, const Context& context, NodeId sig, bool has_self, bool has_default,
                   bool maybe_send) {
  Shared local(t);
  Shared& s = shared_for(context, local);
  // The signature's own list is edited once, at the end; the passes before edit only the
  // nodes under it.
  Vec<Child> sig_children;
  sig_children.reserve(t.children(sig).size() + 2);
  for (const Child& c : t.children(sig)) sig_children.push_back(c);
  const Optional<Span> end = written_end(t, sig);
  WrittenOutput written = take_async_and_output(t, sig_children);
  const bool has_written = written.ty.has_value();
  // The written return type goes inside the future's type, as written.
  if (!written.ty) {
    Vec<Child> arrow;
    s.templates().append("->", kCallSite, Role::Arrow, arrow);
    written.arrow[0] = arrow[0];
    written.arrow[1] = arrow[1];
    written.arrow_count = 2;
    written.ty = s.unit_type();
  }

  // Only the argument types are walked: an elided lifetime in the return type stays elided
  // and resolves to the receiver's, as it did.
  lifetime::CollectLifetimes lifetimes(t);
  take_declared_lifetimes(*context.tree, context.item_generics(), lifetimes);
  take_declared_lifetimes(t, sig, lifetimes);
  for (std::uint32_t i = 0; i < t.children(sig).size(); ++i) {
    const Child arg = t.children(sig)[i];
    if (arg.role != Role::Inputs || !arg.is_node()) continue;
    if (t.kind(arg.ref) == Kind::Receiver) {
      lifetimes.visit_receiver(arg.ref);
    } else if (t.kind(arg.ref) == Kind::TypedArg) {
      lifetimes.visit_type(syntax::TypedArgView(t, arg.ref).ty());
    }
  }

  Predicates predicates;
  predicates.reserve(8);
  move_param_bounds(s, sig, predicates);
  for (NodeId lifetime : context.lifetimes(t, lifetimes.explicit_lifetimes)) {
    append_outlives_plovis(s, import_lifetime(t, context, lifetime), predicates);
  }
  append_item_type_params(s, context, sig, predicates);

  Vec<Child> params;
  params.reserve(lifetimes.elided_lifetimes.size() + 1);
  for (NodeId elided : lifetimes.elided_lifetimes) {
    const Child lifetime = Child::node(elided, Role::Lifetime);
    params.push_back(Child::node(t.add_node(Kind::LifetimeParam, &lifetime, 1), Role::Params));
    append_outlives_plovis(s, elided, predicates);
  }
  params.push_back(Child::node(s.plovis_param(), Role::Params));
  lifetimes_first(t, syntax::SignatureView(t, sig).generics());
  add_lifetime_params(s, sig, params);

  if (has_self) append_self_predicate(s, context, sig, has_default, maybe_send, predicates);

  simplify_arguments(t, sig);

  append_predicates(s, sig_children, predicates);
  set_output(t, sig_children, written, boxed_future_type(s, *written.ty, maybe_send, has_written));
  if (end) end_at_written(t, sig_children, !predicates.empty(), *end);
  t.set_children(sig, sig_children);
}

}  // namespace plovis::expand
