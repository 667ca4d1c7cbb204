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
#include <string>
#include <utility>

#include "plovis/bound.h"
#include "plovis/expand.h"
#include "plovis/lifetime.h"
#include "plovis/receiver.h"
#include "syntax/print.h"

namespace plovis::expand {
namespace {

using bound::InferredBound;

constexpr Span kCallSite = Span::call_site();

Token punct(char c, Span span, Spacing spacing = Spacing::Alone) {
  return make_punct(c, spacing, span);
}

syntax::Lifetime make_lifetime(std::string name, Span span) {
  return syntax::Lifetime{punct('\'', span, Spacing::Joint), make_ident(std::move(name), span)};
}

syntax::Lifetime plovis_lifetime(Span span) { return make_lifetime("plovis", span); }

// The span by which a lifetime is reported: its apostrophe's.
Span span_of(const syntax::Lifetime& lifetime) { return lifetime.apostrophe.span; }

// Appends after the last element, with a separating comma unless the list already ends in one.
template <typename T>
void append(syntax::Punctuated<T>& list, T item) {
  if (!list.items.empty() && !list.trailing()) list.puncts.push_back(punct(',', kCallSite));
  list.items.push_back(std::move(item));
}

// Lifetime parameters must come before type and const parameters, and the printer keeps list
// order, so a generated one goes right after the last lifetime parameter.
void insert_lifetime_param(syntax::Generics& generics, syntax::Lifetime lifetime) {
  auto& params = generics.params;
  std::size_t at = 0;
  for (std::size_t i = 0; i < params.items.size(); ++i) {
    if (plovis::holds_alternative<syntax::LifetimeParam>(params.items[i].node)) at = i + 1;
  }
  syntax::LifetimeParam param;
  param.lifetime = std::move(lifetime);
  if (at == params.items.size()) {
    append(params, syntax::GenericParam{std::move(param)});
    return;
  }
  // Between two elements: the new one takes the comma before the element it displaces.
  params.items.insert(params.items.begin() + static_cast<std::ptrdiff_t>(at),
                      syntax::GenericParam{std::move(param)});
  params.puncts.insert(params.puncts.begin() + static_cast<std::ptrdiff_t>(at),
                       punct(',', kCallSite));
}

syntax::PathArguments angle_args(syntax::GenericArgument arg) {
  syntax::AngleBracketedArgs args;
  args.lt = punct('<', kCallSite);
  args.args.items.push_back(std::move(arg));
  args.gt = punct('>', kCallSite);
  return syntax::PathArguments{std::move(args)};
}

syntax::Type path_type(syntax::Path path) {
  return syntax::Type{syntax::PathType{std::nullopt, std::move(path)}};
}

syntax::Type ident_type(Token ident) {
  syntax::Path path;
  path.segments.items.push_back(syntax::PathSegment{std::move(ident), std::nullopt});
  return path_type(std::move(path));
}

syntax::TypeParamBound trait_bound(syntax::Path path) {
  syntax::TraitBound bound;
  bound.path = std::move(path);
  return syntax::TypeParamBound{std::move(bound)};
}

// `<bounded>: 'plovis + <bounds>` with the `:`, `'plovis` and `+` at `span`. The `+` is there
// even when nothing follows it, which the compiler accepts.
template <typename Bound>
syntax::Punctuated<Bound> plovis_then(syntax::Punctuated<Bound> written, Span span,
                                      Bound plovis) {
  syntax::Punctuated<Bound> bounds;
  bounds.items.push_back(std::move(plovis));
  bounds.puncts.push_back(punct('+', span));
  for (Bound& b : written.items) bounds.items.push_back(std::move(b));
  for (Token& p : written.puncts) bounds.puncts.push_back(std::move(p));
  return bounds;
}

// Adds `'plovis` as the last bound of a parameter kept in place because of its attributes.
template <typename Bound>
void append_plovis_bound(syntax::Punctuated<Bound>& bounds, Bound plovis) {
  if (!bounds.items.empty() && !bounds.trailing()) bounds.puncts.push_back(punct('+', kCallSite));
  bounds.items.push_back(std::move(plovis));
}

// Moves the bounds of the method's own generic parameters into the where clause, each with
// `'plovis` first; attributed parameters (which may be configured away together with a
// predicate we cannot attribute) keep theirs in place and get `'plovis` there.
void move_param_bounds(syntax::Signature& sig) {
  for (syntax::GenericParam& param : sig.generics.params.items) {
    if (auto* type = plovis::get_if<syntax::TypeParam>(&param.node)) {
      const Span span = type->colon ? type->colon->span : type->ident.span;
      type->colon.reset();
      if (type->attrs.empty()) {
        syntax::TypePredicate predicate;
        predicate.bounded_ty = ident_type(type->ident);
        predicate.colon = punct(':', span);
        predicate.bounds = plovis_then(std::move(type->bounds), span,
                                       syntax::TypeParamBound{plovis_lifetime(span)});
        type->bounds = {};
        append(where_clause_or_default(sig.where_clause).predicates,
               syntax::WherePredicate{std::move(predicate)});
      } else {
        append_plovis_bound(type->bounds, syntax::TypeParamBound{plovis_lifetime(kCallSite)});
        type->colon = punct(':', kCallSite);
      }
    } else if (auto* life = plovis::get_if<syntax::LifetimeParam>(&param.node)) {
      const Span span = life->colon ? life->colon->span : span_of(life->lifetime);
      life->colon.reset();
      if (life->attrs.empty()) {
        syntax::LifetimePredicate predicate;
        predicate.lifetime = life->lifetime;
        predicate.colon = punct(':', span);
        predicate.bounds = plovis_then(std::move(life->bounds), span, plovis_lifetime(span));
        life->bounds = {};
        append(where_clause_or_default(sig.where_clause).predicates,
               syntax::WherePredicate{std::move(predicate)});
      } else {
        append_plovis_bound(life->bounds, plovis_lifetime(kCallSite));
        life->colon = punct(':', kCallSite);
      }
    }
  }
}

// `'a: 'plovis`, with the `:` and `'plovis` where `'a` is.
void append_outlives_plovis(syntax::Signature& sig, const syntax::Lifetime& lifetime) {
  const Span span = span_of(lifetime);
  syntax::LifetimePredicate predicate;
  predicate.lifetime = lifetime;
  predicate.colon = punct(':', span);
  predicate.bounds.items.push_back(plovis_lifetime(span));
  append(where_clause_or_default(sig.where_clause).predicates,
         syntax::WherePredicate{std::move(predicate)});
}

bool last_segment_is_arc(const syntax::Path& path) {
  return !path.segments.items.empty() && path.segments.items.back().ident.is_ident("Arc");
}

// `Arc<...>` with angle-bracketed arguments, any number and kind.
bool is_arc_with_args(const syntax::Type& ty) {
  const auto* path = plovis::get_if<syntax::PathType>(&ty.node);
  if (path == nullptr || !last_segment_is_arc(path->path)) return false;
  const auto& args = path->path.segments.items.back().arguments;
  return args && plovis::holds_alternative<syntax::AngleBracketedArgs>(args->node);
}

// The type a receiver wrapper holds: the referent of a reference, or the first type argument
// of a path such as `Box<T>` or `Pin<T>`.
const syntax::Type* wrapped_type(const syntax::Type& ty) {
  if (const auto* ref = plovis::get_if<syntax::RefType>(&ty.node)) {
    return ref->elem.empty() ? nullptr : ref->elem.get();
  }
  const auto* path = plovis::get_if<syntax::PathType>(&ty.node);
  if (path == nullptr || path->path.segments.items.empty()) return nullptr;
  const auto& args = path->path.segments.items.back().arguments;
  const auto* angle = args ? plovis::get_if<syntax::AngleBracketedArgs>(&args->node) : nullptr;
  if (angle == nullptr || angle->args.items.empty()) return nullptr;
  return plovis::get_if<syntax::Type>(&angle->args.items.front().node);
}

// Whether an `Arc` stands anywhere in the chain of wrappers around `Self` (`Arc<Self>`,
// `&Arc<Self>`, `&mut Arc<Self>`, `Box<Arc<Self>>`, `Arc<Box<Self>>`). The wrapper chain is
// short, so the loop is bounded by the type's own nesting.
bool holds_arc(const syntax::Type& ty) {
  for (const syntax::Type* t = &ty; t != nullptr; t = wrapped_type(*t)) {
    if (is_arc_with_args(*t)) return true;
  }
  return false;
}

// The auto-trait bounds that make the future `Send` given what it holds of `Self`. A shared
// reference to `Self` is `Send` when `Self: Sync`; an `Arc` of it, however borrowed or boxed,
// is `Send` only when `Self` is both `Send` and `Sync`; anything else holds `Self` (or a
// unique borrow of it) and needs `Self: Send`.
std::vector<InferredBound> candidate_bounds(const syntax::Signature& sig) {
  static const std::vector<InferredBound> kSend = {InferredBound::Send};
  static const std::vector<InferredBound> kSync = {InferredBound::Sync};
  static const std::vector<InferredBound> kSyncSend = {InferredBound::Sync, InferredBound::Send};
  const syntax::Receiver* receiver = sig.receiver();
  if (receiver == nullptr) return kSend;
  if (receiver->amp) return receiver->mut_token ? kSend : kSync;
  if (!receiver->ty) return kSend;
  const syntax::Type& ty = *receiver->ty;
  if (holds_arc(ty)) return kSyncSend;
  if (const auto* ref = plovis::get_if<syntax::RefType>(&ty.node)) {
    return ref->mut_token ? kSend : kSync;
  }
  return kSend;
}

// `Self: <kept candidates> + 'plovis`, all at the call site.
void append_self_predicate(const Context& context, syntax::Signature& sig, bool has_default,
                           bool maybe_send) {
  syntax::TypePredicate predicate;
  predicate.bounded_ty = ident_type(make_ident("Self", kCallSite));
  predicate.colon = punct(':', kCallSite);
  if (!maybe_send) {
    if (const auto* trait = plovis::get_if<TraitContext>(&context.kind)) {
      // Only a default body is compiled against the trait's `Self`; impls know their type.
      for (InferredBound candidate : has_default ? candidate_bounds(sig)
                                                 : std::vector<InferredBound>{}) {
        if (trait->supertrait_bounds != nullptr &&
            bound::has_bound(*trait->supertrait_bounds, candidate)) {
          continue;
        }
        predicate.bounds.items.push_back(trait_bound(bound::path(candidate)));
        predicate.bounds.puncts.push_back(punct('+', kCallSite));
      }
    }
  }
  predicate.bounds.items.push_back(syntax::TypeParamBound{plovis_lifetime(kCallSite)});
  append(where_clause_or_default(sig.where_clause).predicates,
         syntax::WherePredicate{std::move(predicate)});
}

// Arguments the body moves into the future are taken by value under a plain name: `mut` and
// `ref` go (the body rebinds them), and a destructuring pattern becomes a positional name.
// References keep their pattern: the body does not rebind them. Then each `impl Trait` type
// captures `'plovis`.
void simplify_arguments(syntax::Signature& sig) {
  std::size_t index = 0;
  for (syntax::FnArg& arg : sig.inputs.items) {
    if (auto* receiver = plovis::get_if<syntax::Receiver>(&arg.node)) {
      if (!receiver->amp) receiver->mut_token.reset();
    } else if (auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
      if (!plovis::holds_alternative<syntax::RefType>(typed->ty.node)) {
        if (auto* ident = plovis::get_if<syntax::IdentPat>(&typed->pat.node)) {
          ident->ref_token.reset();
          ident->mut_token.reset();
        } else {
          syntax::IdentPat named;
          named.mut_token = receiver::mut_pat(typed->pat);
          named.ident = positional_arg(index, typed->pat);
          typed->pat = syntax::Pat{std::move(named)};
        }
      }
      lifetime::AddLifetimeToImplTrait capture;
      capture.visit_type(typed->ty);
    }
    ++index;
  }
}

// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> [+ ::core::marker::Send] + 'plovis>>`
syntax::Type boxed_future_type(syntax::Type output, bool maybe_send) {
  syntax::AssocTypeArg binding;
  binding.ident = make_ident("Output", kCallSite);
  binding.eq = punct('=', kCallSite);
  binding.ty = std::move(output);
  syntax::Path future = syntax::Path::of_names(true, {"core", "future", "Future"}, kCallSite);
  future.segments.items.back().arguments = angle_args(syntax::GenericArgument{std::move(binding)});

  syntax::TraitObjectType object;
  object.dyn_token = make_ident("dyn", kCallSite);
  object.bounds.items.push_back(trait_bound(std::move(future)));
  if (!maybe_send) {
    object.bounds.puncts.push_back(punct('+', kCallSite));
    object.bounds.items.push_back(trait_bound(bound::path(InferredBound::Send)));
  }
  object.bounds.puncts.push_back(punct('+', kCallSite));
  object.bounds.items.push_back(syntax::TypeParamBound{plovis_lifetime(kCallSite)});

  syntax::Path box = syntax::Path::of_names(false, {"Box"}, kCallSite);
  box.segments.items.back().arguments =
      angle_args(syntax::GenericArgument{syntax::Type{std::move(object)}});
  syntax::Path pin = syntax::Path::of_names(true, {"core", "pin", "Pin"}, kCallSite);
  pin.segments.items.back().arguments =
      angle_args(syntax::GenericArgument{path_type(std::move(box))});
  return path_type(std::move(pin));
}

}  // namespace

const syntax::Generics& Context::item_generics() const {
  if (const auto* trait = plovis::get_if<TraitContext>(&kind)) return *trait->item_generics;
  return *plovis::get<ImplContext>(kind).item_generics;
}

std::vector<const syntax::LifetimeParam*> Context::lifetimes(
    const std::vector<syntax::Lifetime>& used) const {
  std::vector<const syntax::LifetimeParam*> out;
  for (const syntax::GenericParam& param : item_generics().params.items) {
    const auto* lifetime = plovis::get_if<syntax::LifetimeParam>(&param.node);
    if (lifetime == nullptr) continue;
    for (const syntax::Lifetime& u : used) {
      if (u.name() == lifetime->lifetime.name()) {
        out.push_back(lifetime);
        break;
      }
    }
  }
  return out;
}

syntax::WhereClause& where_clause_or_default(plovis::Optional<syntax::WhereClause>& where_clause) {
  if (!where_clause) where_clause = syntax::WhereClause{make_ident("where", kCallSite), {}};
  return *where_clause;
}

void transform_sig(const Context& context, syntax::Signature& sig, bool has_self, bool has_default,
                   bool maybe_send) {
  // The method is no longer `async`; `fn` takes the keyword's place for diagnostics.
  if (sig.async_token) {
    sig.fn_token.span = sig.async_token->span;
    sig.async_token.reset();
  }

  // The written return type goes inside the future's type, as written.
  syntax::Token2 arrow = {punct('-', kCallSite, Spacing::Joint), punct('>', kCallSite)};
  syntax::Type output{syntax::TupleType{make_open(Delimiter::Paren, kCallSite), {},
                                        make_close(Delimiter::Paren, kCallSite)}};
  if (sig.output && !sig.output->ty.empty()) {
    arrow = sig.output->arrow;
    output = std::move(*sig.output->ty);
  }
  sig.output.reset();

  // Only the argument types are walked: an elided lifetime in the return type stays elided
  // and resolves to the receiver's, as it did.
  lifetime::CollectLifetimes lifetimes;
  for (syntax::FnArg& arg : sig.inputs.items) {
    if (auto* receiver = plovis::get_if<syntax::Receiver>(&arg.node)) {
      lifetimes.visit_receiver(*receiver);
    } else if (auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
      lifetimes.visit_type(typed->ty);
    }
  }

  move_param_bounds(sig);
  for (const syntax::LifetimeParam* param : context.lifetimes(lifetimes.explicit_lifetimes)) {
    append_outlives_plovis(sig, param->lifetime);
  }

  if (!sig.generics.lt) sig.generics.lt = punct('<', sig.ident.span);
  if (!sig.generics.gt) sig.generics.gt = punct('>', sig.open.group_span);
  for (const syntax::Lifetime& elided : lifetimes.elided_lifetimes) {
    insert_lifetime_param(sig.generics, elided);
    append_outlives_plovis(sig, elided);
  }
  insert_lifetime_param(sig.generics, plovis_lifetime(kCallSite));

  if (has_self) append_self_predicate(context, sig, has_default, maybe_send);

  simplify_arguments(sig);

  sig.output = syntax::ReturnType{arrow, boxed_future_type(std::move(output), maybe_send)};
}

}  // namespace plovis::expand
