// The signature of an `async` method becomes that of an ordinary method returning
// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + ::core::marker::Send + 'plovis>>`.
//
// The future borrows every argument, so everything the arguments may borrow from has to
// outlive `'plovis`: the method's own lifetime and type parameters, the lifetimes the
// arguments leave unnamed (which get names so they can be bounded), the enclosing item's
// lifetimes the arguments mention, and `Self` when the method uses it. The signature is edited
// in place; generated tokens carry the call-site span unless they stand for a written token,
// whose span they take so that diagnostics point at the user's code. Generated parameters and
// predicates always follow the written ones.
#include <algorithm>
#include <string>
#include <utility>

#include "plovis/bound.h"
#include "plovis/expand.h"
#include "plovis/lifetime.h"
#include "plovis/receiver.h"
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

NodeId plovis_lifetime(Tree& t, Span span) { return syntax::make_lifetime(t, "plovis", span); }

// The span by which a lifetime is reported: its apostrophe's.
Span span_of(const Tree& t, NodeId lifetime) { return syntax::LifetimeView(t, lifetime).span(); }

void insert_at(std::vector<Child>& children, std::size_t at, std::initializer_list<Child> items) {
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), items);
}

// The where clause, created empty (with a call-site `where`) when there is none.
NodeId where_clause_or_default(Tree& t, NodeId sig) {
  if (const Optional<NodeId> where = t.node(sig, Role::WhereClause)) return *where;
  const Child where_token = Child::token(syntax::add_ident(t, "where", kCallSite), Role::WhereToken);
  const NodeId where = t.add_node(Kind::WhereClause, &where_token, 1);
  std::vector<Child> children = t.copy_children(sig);
  children.push_back(Child::node(where, Role::WhereClause));
  t.set_children(sig, children);
  return where;
}

// Appends after the last predicate, with a separating comma unless the list already ends in
// one.
void append_predicate(Tree& t, NodeId sig, NodeId predicate) {
  const NodeId where = where_clause_or_default(t, sig);
  std::vector<Child> children = t.copy_children(where);
  if (children.back().role == Role::Predicates) {
    children.push_back(Child::token(add_punct(t, ',', kCallSite), Role::Sep));
  }
  children.push_back(Child::node(predicate, Role::Predicates));
  t.set_children(where, children);
}

// Lifetime parameters must come before type and const parameters, and the printer keeps list
// order, so a generated one goes right after the last lifetime parameter. The generics have
// both brackets by now.
void insert_lifetime_param(Tree& t, NodeId generics, NodeId lifetime) {
  std::vector<Child> children = t.copy_children(generics);
  // The child positions of the parameters, and how many lead up to the last lifetime one.
  std::vector<std::size_t> items;
  std::size_t at = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role != Role::Params) continue;
    items.push_back(i);
    if (t.kind(children[i].ref) == Kind::LifetimeParam) at = items.size();
  }
  const Child lifetime_child = Child::node(lifetime, Role::Lifetime);
  const Child param = Child::node(t.add_node(Kind::LifetimeParam, &lifetime_child, 1), Role::Params);
  if (at == items.size()) {
    // Last: after a separating comma unless the list already ends in one.
    const std::size_t gt = syntax::find_role(children, Role::Gt);
    const bool trailing = !items.empty() && children[gt - 1].role == Role::Sep;
    if (!items.empty() && !trailing) {
      insert_at(children, gt, {Child::token(add_punct(t, ',', kCallSite), Role::Sep), param});
    } else {
      insert_at(children, gt, {param});
    }
  } else {
    // Between two elements: the new one takes the comma before the element it displaces.
    insert_at(children, items[at], {param, Child::token(add_punct(t, ',', kCallSite), Role::Sep)});
  }
  t.set_children(generics, children);
}

// Lifetime parameters written after a type or const one (`<'a, T, 'b>`) move to the end of
// the leading lifetimes, each keeping its order; the commas stay where they were. A list
// already in order is left as it is.
void lifetimes_first(Tree& t, NodeId generics) {
  std::vector<Child> children = t.copy_children(generics);
  std::vector<std::size_t> slots;
  std::vector<Child> lifetimes, others;
  bool out_of_order = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role != Role::Params) continue;
    slots.push_back(i);
    if (t.kind(children[i].ref) == Kind::LifetimeParam) {
      lifetimes.push_back(children[i]);
      out_of_order = out_of_order || !others.empty();
    } else {
      others.push_back(children[i]);
    }
  }
  if (!out_of_order) return;
  lifetimes.insert(lifetimes.end(), others.begin(), others.end());
  for (std::size_t k = 0; k < slots.size(); ++k) children[slots[k]] = lifetimes[k];
  t.set_children(generics, children);
}

// Every lifetime a method's generated names must not take: those the item declares, and those
// the signature declares, on the method or in a `for<...>` binder.
void take_declared_lifetimes(const Tree& t, NodeId n, lifetime::CollectLifetimes& lifetimes) {
  for (const Child& c : t.children(n)) {
    if (!c.is_node()) continue;
    if (t.kind(c.ref) == Kind::LifetimeParam) {
      lifetimes.take(syntax::LifetimeView(t, *t.node(c.ref, Role::Lifetime)).name());
    }
    take_declared_lifetimes(t, c.ref, lifetimes);
  }
}

// Whether a path in the type, outside expressions, starts at the type parameter `name`
// (`T`, `Vec<T>`, `T::Item`, `<T as Tr>::X`, `impl Fn(T)`).
bool mentions_type_param(const Tree& t, NodeId n, std::string_view name) {
  if (t.kind(n) == Kind::Path && !t.has(n, Role::LeadingColon)) {
    const std::vector<NodeId> segments = t.nodes(n, Role::Segments);
    if (!segments.empty() && t.token(*t.token_of(segments[0], Role::Ident)).text == name) return true;
  }
  for (const Child& c : t.children(n)) {
    if (!c.is_node() || syntax::family_of(t.kind(c.ref)) == syntax::Family::Expr) continue;
    if (mentions_type_param(t, c.ref, name)) return true;
  }
  return false;
}

NodeId angle_args(Tree& t, NodeId arg) {
  const Child children[] = {
      Child::token(add_punct(t, '<', kCallSite), Role::Lt),
      Child::node(arg, Role::Args),
      Child::token(add_punct(t, '>', kCallSite), Role::Gt),
  };
  return t.add_node(Kind::AngleBracketedArgs, children, 3);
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

// `<bounded>: 'plovis + <bounds>` with the `:`, `'plovis` and `+` at `span`: the predicate's
// children after the bounded part. The `+` is there even when nothing follows it, which the
// compiler accepts.
std::vector<Child> plovis_then(Tree& t, const std::vector<Child>& written, Span span) {
  std::vector<Child> out = {
      Child::token(add_punct(t, ':', span), Role::Colon),
      Child::node(plovis_lifetime(t, span), Role::Bounds),
      Child::token(add_punct(t, '+', span), Role::Sep),
  };
  for (const Child& c : written) {
    if (is_bound_list(c)) out.push_back(c);
  }
  return out;
}

// A parameter kept in place because of its attributes: `:` at the call site after `after`,
// then its bounds with `'plovis` last, then whatever followed them.
std::vector<Child> with_plovis_bound_in_place(Tree& t, const std::vector<Child>& children,
                                              Role after) {
  std::vector<Child> out;
  std::size_t i = 0;
  for (; i < children.size(); ++i) {
    out.push_back(children[i]);
    if (children[i].role == after) break;
  }
  out.push_back(Child::token(add_punct(t, ':', kCallSite), Role::Colon));
  bool any = false;
  bool trailing = false;
  for (++i; i < children.size() && is_bound_list(children[i]); ++i) {
    out.push_back(children[i]);
    any = true;
    trailing = children[i].role == Role::Sep;
  }
  if (any && !trailing) out.push_back(Child::token(add_punct(t, '+', kCallSite), Role::Sep));
  out.push_back(Child::node(plovis_lifetime(t, kCallSite), Role::Bounds));
  for (; i < children.size(); ++i) out.push_back(children[i]);
  return out;
}

// Moves the bounds of the method's own generic parameters into the where clause, each with
// `'plovis` first; attributed parameters (which may be configured away together with a
// predicate we cannot attribute) keep theirs in place and get `'plovis` there.
void move_param_bounds(Tree& t, NodeId sig) {
  const NodeId generics = syntax::SignatureView(t, sig).generics();
  for (NodeId param : t.nodes(generics, Role::Params)) {
    const Kind kind = t.kind(param);
    if (kind != Kind::TypeParam && kind != Kind::LifetimeParam) continue;
    std::vector<Child> children = t.copy_children(param);
    const Role name_role = kind == Kind::TypeParam ? Role::Ident : Role::Lifetime;
    const Child name = children[syntax::find_role(children, name_role)];
    const std::size_t colon = syntax::find_role(children, Role::Colon);
    const Span span = colon != syntax::kNoChild ? t.token(children[colon].ref).span
                      : kind == Kind::TypeParam ? t.token(name.ref).span
                                                : span_of(t, name.ref);
    syntax::remove_role(children, Role::Colon);
    if (syntax::find_role(children, Role::Attrs) == syntax::kNoChild) {
      std::vector<Child> predicate = {kind == Kind::TypeParam
                                          ? Child::node(ident_type(t, name.ref), Role::BoundedTy)
                                          : Child::node(name.ref, Role::Lifetime)};
      for (const Child& c : plovis_then(t, children, span)) predicate.push_back(c);
      children.erase(std::remove_if(children.begin(), children.end(), is_bound_list), children.end());
      t.set_children(param, children);
      append_predicate(t, sig,
                       t.add_node(kind == Kind::TypeParam ? Kind::TypePredicate : Kind::LifetimePredicate,
                                  predicate));
    } else {
      t.set_children(param, with_plovis_bound_in_place(t, children, name_role));
    }
  }
}

// `'a: 'plovis`, with the `:` and `'plovis` where `'a` is.
void append_outlives_plovis(Tree& t, NodeId sig, NodeId lifetime) {
  const Span span = span_of(t, lifetime);
  const Child predicate[] = {
      Child::node(lifetime, Role::Lifetime),
      Child::token(add_punct(t, ':', span), Role::Colon),
      Child::node(plovis_lifetime(t, span), Role::Bounds),
  };
  append_predicate(t, sig, t.add_node(Kind::LifetimePredicate, predicate, 3));
}

// `T: 'plovis` for each type parameter of the item that an argument's type names, in the
// item's order: the future holds the arguments. `T` is the item's, `:` and `'plovis` at it.
void append_item_type_params(Tree& t, const Context& context, NodeId sig) {
  const Tree& item = *context.tree;
  for (NodeId param : item.nodes(context.item_generics(), Role::Params)) {
    if (item.kind(param) != Kind::TypeParam) continue;
    const TokenId ident = *item.token_of(param, Role::Ident);
    const std::string_view name = item.token(ident).text;
    bool mentioned = false;
    for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
      const Optional<NodeId> ty = t.kind(arg) == Kind::TypedArg ? syntax::TypedArgView(t, arg).ty()
                                  : t.kind(arg) == Kind::Receiver ? t.node(arg, Role::Ty)
                                                                  : Optional<NodeId>();
      if (ty && mentions_type_param(t, *ty, name)) {
        mentioned = true;
        break;
      }
    }
    if (!mentioned) continue;
    const Span span = item.token(ident).span;
    const TokenId own = context.tree == &t ? ident : t.add_token(item.token(ident));
    const Child predicate[] = {
        Child::node(ident_type(t, own), Role::BoundedTy),
        Child::token(add_punct(t, ':', span), Role::Colon),
        Child::node(plovis_lifetime(t, span), Role::Bounds),
    };
    append_predicate(t, sig, t.add_node(Kind::TypePredicate, predicate, 3));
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
  const std::vector<NodeId> segments = t.nodes(*t.node(path_type_node, Role::Path), Role::Segments);
  if (segments.empty()) return std::nullopt;
  const Optional<NodeId> args = t.node(segments.back(), Role::Arguments);
  if (!args || t.kind(*args) != Kind::AngleBracketedArgs) return std::nullopt;
  return args;
}

// `Arc<...>` with angle-bracketed arguments, any number and kind.
bool is_arc_with_args(const Tree& t, NodeId ty) {
  if (t.kind(ty) != Kind::PathType) return false;
  const std::vector<NodeId> segments = t.nodes(*t.node(ty, Role::Path), Role::Segments);
  if (segments.empty() || !t.token(*t.token_of(segments.back(), Role::Ident)).is_ident("Arc")) {
    return false;
  }
  return last_angle_args(t, ty).has_value();
}

// The type a receiver wrapper holds: the referent of a reference, or the first type argument
// of a path such as `Box<T>` or `Pin<T>`.
Optional<NodeId> wrapped_type(const Tree& t, NodeId ty) {
  if (t.kind(ty) == Kind::RefType) return t.node(ty, Role::Elem);
  if (t.kind(ty) != Kind::PathType) return std::nullopt;
  const Optional<NodeId> args = last_angle_args(t, ty);
  if (!args) return std::nullopt;
  const Optional<NodeId> first = t.node(*args, Role::Args);
  if (!first || !syntax::is_type_argument(t.kind(*first))) return std::nullopt;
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
std::vector<InferredBound> candidate_bounds(const Tree& t, NodeId sig) {
  const std::vector<InferredBound> send = {InferredBound::Send};
  const std::vector<InferredBound> sync = {InferredBound::Sync};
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

// `Self: <kept candidates> + 'plovis`, all at the call site.
void append_self_predicate(Tree& t, const Context& context, NodeId sig, bool has_default,
                           bool maybe_send) {
  std::vector<Child> predicate = {
      Child::node(ident_type(t, syntax::add_ident(t, "Self", kCallSite)), Role::BoundedTy),
      Child::token(add_punct(t, ':', kCallSite), Role::Colon),
  };
  // Only a default body is compiled against the trait's `Self`; impls know their type.
  if (!maybe_send && context.is_trait && has_default) {
    for (InferredBound candidate : candidate_bounds(t, sig)) {
      if (bound::has_bound(*context.tree, context.item, candidate)) continue;
      predicate.push_back(Child::node(trait_bound(t, bound::path(t, candidate)), Role::Bounds));
      predicate.push_back(Child::token(add_punct(t, '+', kCallSite), Role::Sep));
    }
  }
  predicate.push_back(Child::node(plovis_lifetime(t, kCallSite), Role::Bounds));
  append_predicate(t, sig, t.add_node(Kind::TypePredicate, predicate));
}

// Arguments the body moves into the future are taken by value under a plain name: `mut` and
// `ref` go (the body rebinds them), and a destructuring pattern becomes a positional name.
// References keep their pattern: the body does not rebind them. Then each `impl Trait` type
// captures `'plovis`.
void simplify_arguments(Tree& t, NodeId sig) {
  std::size_t index = 0;
  for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
    if (t.kind(arg) == Kind::Receiver) {
      if (!t.has(arg, Role::Amp)) {
        std::vector<Child> children = t.copy_children(arg);
        syntax::remove_role(children, Role::MutToken);
        t.set_children(arg, children);
      }
    } else if (t.kind(arg) == Kind::TypedArg) {
      const syntax::TypedArgView typed(t, arg);
      if (t.kind(typed.ty()) != Kind::RefType) {
        const NodeId pat = typed.pat();
        if (t.kind(pat) == Kind::IdentPat) {
          std::vector<Child> children = t.copy_children(pat);
          syntax::remove_role(children, Role::RefToken);
          syntax::remove_role(children, Role::MutToken);
          t.set_children(pat, children);
        } else {
          std::vector<Child> named;
          if (const Optional<Span> mut = receiver::mut_pat(t, pat)) {
            named.push_back(Child::token(syntax::add_ident(t, "mut", *mut), Role::MutToken));
          }
          named.push_back(Child::token(t.add_token(positional_arg(t, index, pat)), Role::Ident));
          std::vector<Child> children = t.copy_children(arg);
          children[syntax::find_role(children, Role::Pat)].ref = t.add_node(Kind::IdentPat, named);
          t.set_children(arg, children);
        }
      }
      lifetime::add_lifetime_to_impl_trait(t, typed.ty());
    }
    ++index;
  }
}

// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> [+ ::core::marker::Send] + 'plovis>>`
NodeId boxed_future_type(Tree& t, NodeId output, bool maybe_send) {
  const Child binding[] = {
      Child::token(syntax::add_ident(t, "Output", kCallSite), Role::Ident),
      Child::token(add_punct(t, '=', kCallSite), Role::Eq),
      Child::node(output, Role::Ty),
  };
  const NodeId future = syntax::path_of_names(
      t, true, {"core", "future", "Future"}, kCallSite,
      angle_args(t, t.add_node(Kind::AssocTypeArg, binding, 3)));

  std::vector<Child> object = {
      Child::token(syntax::add_ident(t, "dyn", kCallSite), Role::DynToken),
      Child::node(trait_bound(t, future), Role::Bounds),
  };
  if (!maybe_send) {
    object.push_back(Child::token(add_punct(t, '+', kCallSite), Role::Sep));
    object.push_back(Child::node(trait_bound(t, bound::path(t, InferredBound::Send)), Role::Bounds));
  }
  object.push_back(Child::token(add_punct(t, '+', kCallSite), Role::Sep));
  object.push_back(Child::node(plovis_lifetime(t, kCallSite), Role::Bounds));

  const NodeId box = syntax::path_of_names(t, false, {"Box"}, kCallSite,
                                           angle_args(t, t.add_node(Kind::TraitObjectType, object)));
  const NodeId pin = syntax::path_of_names(t, true, {"core", "pin", "Pin"}, kCallSite,
                                           angle_args(t, make_path_type(t, box)));
  return make_path_type(t, pin);
}

// The method is no longer `async`; `fn` takes the keyword's place for diagnostics. The written
// return type comes out: its arrow and type, or nothing.
struct WrittenOutput {
  Optional<NodeId> ty;
  std::vector<Child> arrow;
};

WrittenOutput take_async_and_output(Tree& t, NodeId sig) {
  WrittenOutput out;
  std::vector<Child> children = t.copy_children(sig);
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
        if (c.role == Role::Arrow) out.arrow.push_back(c);
      }
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(output_at));
  }
  t.set_children(sig, children);
  return out;
}

// `<` at the name and `>` at the argument list when the method wrote no generics.
void ensure_angle_brackets(Tree& t, NodeId sig) {
  const syntax::SignatureView v(t, sig);
  const NodeId generics = v.generics();
  std::vector<Child> children = t.copy_children(generics);
  if (syntax::find_role(children, Role::Lt) == syntax::kNoChild) {
    children.insert(children.begin(),
                    Child::token(add_punct(t, '<', t.token(v.ident()).span), Role::Lt));
  }
  if (syntax::find_role(children, Role::Gt) == syntax::kNoChild) {
    children.push_back(Child::token(add_punct(t, '>', t.token(v.open()).group_span), Role::Gt));
  }
  t.set_children(generics, children);
}

// The return type goes in before the where clause.
void set_output(Tree& t, NodeId sig, std::vector<Child> arrow, NodeId ty) {
  arrow.push_back(Child::node(ty, Role::Ty));
  const Child output = Child::node(t.add_node(Kind::ReturnType, arrow), Role::Output);
  std::vector<Child> children = t.copy_children(sig);
  const std::size_t where = syntax::find_role(children, Role::WhereClause);
  insert_at(children, where == syntax::kNoChild ? children.size() : where, {output});
  t.set_children(sig, children);
}

}  // namespace

NodeId Context::item_generics() const { return *tree->node(item, Role::Generics); }

std::vector<NodeId> Context::lifetimes(const Tree& method_tree, const std::vector<NodeId>& used) const {
  std::vector<NodeId> out;
  for (NodeId param : tree->nodes(item_generics(), Role::Params)) {
    if (tree->kind(param) != Kind::LifetimeParam) continue;
    const NodeId lifetime = *tree->node(param, Role::Lifetime);
    const std::string_view name = syntax::LifetimeView(*tree, lifetime).name();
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
  WrittenOutput written = take_async_and_output(t, sig);
  // The written return type goes inside the future's type, as written.
  if (!written.ty) {
    written.arrow = {
        Child::token(add_punct(t, '-', kCallSite, Spacing::Joint), Role::Arrow),
        Child::token(add_punct(t, '>', kCallSite), Role::Arrow),
    };
    const Child unit[] = {
        Child::token(t.add_token(make_open(Delimiter::Paren, kCallSite)), Role::Open),
        Child::token(t.add_token(make_close(Delimiter::Paren, kCallSite)), Role::Close),
    };
    written.ty = t.add_node(Kind::TupleType, unit, 2);
  }

  // Only the argument types are walked: an elided lifetime in the return type stays elided
  // and resolves to the receiver's, as it did.
  lifetime::CollectLifetimes lifetimes(t);
  take_declared_lifetimes(*context.tree, context.item_generics(), lifetimes);
  take_declared_lifetimes(t, sig, lifetimes);
  for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
    if (t.kind(arg) == Kind::Receiver) {
      lifetimes.visit_receiver(arg);
    } else if (t.kind(arg) == Kind::TypedArg) {
      lifetimes.visit_type(syntax::TypedArgView(t, arg).ty());
    }
  }

  move_param_bounds(t, sig);
  for (NodeId lifetime : context.lifetimes(t, lifetimes.explicit_lifetimes)) {
    append_outlives_plovis(t, sig, import_lifetime(t, context, lifetime));
  }
  append_item_type_params(t, context, sig);

  ensure_angle_brackets(t, sig);
  const NodeId generics = syntax::SignatureView(t, sig).generics();
  lifetimes_first(t, generics);
  for (NodeId elided : lifetimes.elided_lifetimes) {
    insert_lifetime_param(t, generics, elided);
    append_outlives_plovis(t, sig, elided);
  }
  insert_lifetime_param(t, generics, plovis_lifetime(t, kCallSite));

  if (has_self) append_self_predicate(t, context, sig, has_default, maybe_send);

  simplify_arguments(t, sig);

  set_output(t, sig, std::move(written.arrow), boxed_future_type(t, *written.ty, maybe_send));
}

}  // namespace plovis::expand
