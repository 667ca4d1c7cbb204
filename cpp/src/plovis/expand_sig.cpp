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
#include "plovis/expand_internal.h"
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

// The span by which a lifetime is reported: its apostrophe's.
Span span_of(const Tree& t, NodeId lifetime) { return syntax::LifetimeView(t, lifetime).span(); }

void insert_at(std::vector<Child>& children, std::size_t at, std::initializer_list<Child> items) {
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), items);
}

// The where clause, created empty (with a call-site `where`) when there is none.
NodeId where_clause_or_default(Shared& s, NodeId sig) {
  Tree& t = s.tree();
  if (const Optional<NodeId> where = t.node(sig, Role::WhereClause)) return *where;
  const Child where_token = Child::token(s.token("where"), Role::WhereToken);
  const NodeId where = t.add_node(Kind::WhereClause, &where_token, 1);
  std::vector<Child> children = t.copy_children(sig);
  children.push_back(Child::node(where, Role::WhereClause));
  t.set_children(sig, children);
  return where;
}

// Appends after the last predicate, with a separating comma unless the list already ends in
// one.
void append_predicate(Shared& s, NodeId sig, NodeId predicate) {
  Tree& t = s.tree();
  const NodeId where = where_clause_or_default(s, sig);
  std::vector<Child> children = t.copy_children(where);
  if (children.back().role == Role::Predicates) {
    children.push_back(Child::token(s.token(","), Role::Sep));
  }
  children.push_back(Child::node(predicate, Role::Predicates));
  t.set_children(where, children);
}

// Lifetime parameters must come before type and const parameters, and the printer keeps list
// order, so a generated one goes right after the last lifetime parameter. The generics have
// both brackets by now.
void insert_lifetime_param(Shared& s, NodeId generics, NodeId param_node) {
  Tree& t = s.tree();
  std::vector<Child> children = t.copy_children(generics);
  // The child positions of the parameters, and how many lead up to the last lifetime one.
  std::vector<std::size_t> items;
  std::size_t at = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role != Role::Params) continue;
    items.push_back(i);
    if (t.kind(children[i].ref) == Kind::LifetimeParam) at = items.size();
  }
  const Child param = Child::node(param_node, Role::Params);
  if (at == items.size()) {
    // Last: after a separating comma unless the list already ends in one.
    const std::size_t gt = syntax::find_role(children, Role::Gt);
    const bool trailing = !items.empty() && children[gt - 1].role == Role::Sep;
    if (!items.empty() && !trailing) {
      insert_at(children, gt, {Child::token(s.token(","), Role::Sep), param});
    } else {
      insert_at(children, gt, {param});
    }
  } else {
    // Between two elements: the new one takes the comma before the element it displaces.
    insert_at(children, items[at], {param, Child::token(s.token(","), Role::Sep)});
  }
  t.set_children(generics, children);
}

NodeId angle_args(Shared& s, NodeId arg) {
  const Child children[] = {
      Child::token(s.token("<"), Role::Lt),
      Child::node(arg, Role::Args),
      Child::token(s.token(">"), Role::Gt),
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

// `<bounded>: 'plovis + <bounds>` with the `:`, `'plovis` and `+` at `span`: the predicate's
// children after the bounded part. The `+` is there even when nothing follows it, which the
// compiler accepts.
std::vector<Child> plovis_then(Shared& s, const std::vector<Child>& written, Span span) {
  std::vector<Child> out = {
      Child::token(s.punct(':', span), Role::Colon),
      Child::node(s.plovis_lifetime(span), Role::Bounds),
      Child::token(s.punct('+', span), Role::Sep),
  };
  for (const Child& c : written) {
    if (is_bound_list(c)) out.push_back(c);
  }
  return out;
}

// A parameter kept in place because of its attributes: `:` at the call site after `after`,
// then its bounds with `'plovis` last, then whatever followed them.
std::vector<Child> with_plovis_bound_in_place(Shared& s, const std::vector<Child>& children,
                                              Role after) {
  std::vector<Child> out;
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
void move_param_bounds(Shared& s, NodeId sig) {
  Tree& t = s.tree();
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
      for (const Child& c : plovis_then(s, children, span)) predicate.push_back(c);
      children.erase(std::remove_if(children.begin(), children.end(), is_bound_list), children.end());
      t.set_children(param, children);
      append_predicate(s, sig,
                       t.add_node(kind == Kind::TypeParam ? Kind::TypePredicate : Kind::LifetimePredicate,
                                  predicate));
    } else {
      t.set_children(param, with_plovis_bound_in_place(s, children, name_role));
    }
  }
}

// `'a: 'plovis`, with the `:` and `'plovis` where `'a` is.
void append_outlives_plovis(Shared& s, NodeId sig, NodeId lifetime) {
  Tree& t = s.tree();
  const Span span = span_of(t, lifetime);
  const Child predicate[] = {
      Child::node(lifetime, Role::Lifetime),
      Child::token(s.punct(':', span), Role::Colon),
      Child::node(s.plovis_lifetime(span), Role::Bounds),
  };
  append_predicate(s, sig, t.add_node(Kind::LifetimePredicate, predicate, 3));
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
void append_self_predicate(Shared& s, const Context& context, NodeId sig, bool has_default,
                           bool maybe_send) {
  Tree& t = s.tree();
  std::vector<Child> predicate = {
      Child::node(s.self_type(), Role::BoundedTy),
      Child::token(s.token(":"), Role::Colon),
  };
  // Only a default body is compiled against the trait's `Self`; impls know their type.
  if (!maybe_send && context.is_trait && has_default) {
    for (InferredBound candidate : candidate_bounds(t, sig)) {
      if (bound::has_bound(*context.tree, context.item, candidate)) continue;
      predicate.push_back(Child::node(s.auto_trait_bound(candidate), Role::Bounds));
      predicate.push_back(Child::token(s.token("+"), Role::Sep));
    }
  }
  predicate.push_back(Child::node(s.plovis_lifetime(kCallSite), Role::Bounds));
  append_predicate(s, sig, t.add_node(Kind::TypePredicate, predicate));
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
NodeId boxed_future_type(Shared& s, NodeId output, bool maybe_send) {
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
  const NodeId pin = s.core_path("pin", "Pin", angle_args(s, make_path_type(t, t.add_node(Kind::Path, &box, 1))));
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
  Shared local(t);
  Shared& s = shared_for(context, local);
  WrittenOutput written = take_async_and_output(t, sig);
  // The written return type goes inside the future's type, as written.
  if (!written.ty) {
    s.templates().append("->", kCallSite, Role::Arrow, written.arrow);
    written.ty = s.unit_type();
  }

  // Only the argument types are walked: an elided lifetime in the return type stays elided
  // and resolves to the receiver's, as it did.
  lifetime::CollectLifetimes lifetimes(t);
  for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
    if (t.kind(arg) == Kind::Receiver) {
      lifetimes.visit_receiver(arg);
    } else if (t.kind(arg) == Kind::TypedArg) {
      lifetimes.visit_type(syntax::TypedArgView(t, arg).ty());
    }
  }

  move_param_bounds(s, sig);
  for (NodeId lifetime : context.lifetimes(t, lifetimes.explicit_lifetimes)) {
    append_outlives_plovis(s, sig, import_lifetime(t, context, lifetime));
  }

  ensure_angle_brackets(t, sig);
  const NodeId generics = syntax::SignatureView(t, sig).generics();
  for (NodeId elided : lifetimes.elided_lifetimes) {
    const Child lifetime = Child::node(elided, Role::Lifetime);
    insert_lifetime_param(s, generics, t.add_node(Kind::LifetimeParam, &lifetime, 1));
    append_outlives_plovis(s, sig, elided);
  }
  insert_lifetime_param(s, generics, s.plovis_param());

  if (has_self) append_self_predicate(s, context, sig, has_default, maybe_send);

  simplify_arguments(t, sig);

  set_output(t, sig, std::move(written.arrow), boxed_future_type(s, *written.ty, maybe_send));
}

}  // namespace plovis::expand
