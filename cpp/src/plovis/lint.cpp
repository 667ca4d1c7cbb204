// The lint attributes put on rewritten methods. The rewritten code is what the user's lints
// see, and some of its shapes (the unit binding, the shadowing `let x = x;`, the underscore
// names, the long future type) would warn about code the user never wrote. Each method's lists
// name only the lints its own generated code can raise: every name in them is work for the
// compiler, in every method, on every check.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/rebinding.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "util/string.h"

namespace plovis::expand {
namespace detail {

syntax::NodeId outer_attribute(syntax::Tree& tree, Str name, Str args) {
  syntax::Quote q(tree, Span::call_site(), syntax::Role::Args);
  return outer_attribute(tree, name, q.text(args).take());
}

syntax::NodeId outer_attribute(syntax::Tree& tree, Str name, const Vec<syntax::Child>& args) {
  using syntax::Child;
  using syntax::Role;
  const Span span = Span::call_site();
  Vec<Child> meta = {
      Child::node(syntax::path_of_names(tree, false, {name}, span), Role::Path)};
  for (const Child& c : args) meta.push_back(c);
  const Vec<Child> attr = {
      Child::token(syntax::add_punct(tree, '#', span), Role::Pound),
      Child::token(tree.add_token(make_open(Delimiter::Bracket, span)), Role::Open),
      Child::node(tree.add_node(syntax::Kind::Meta, meta), Role::Meta),
      Child::token(tree.add_token(make_close(Delimiter::Bracket, span)), Role::Close),
  };
  return tree.add_node(syntax::Kind::Attribute, attr);
}

syntax::NodeId must_use_attribute(syntax::Tree& tree) { return outer_attribute(tree, "must_use"); }

}  // namespace detail

LintNeeds lint_needs(const syntax::Tree& tree, syntax::NodeId sig) {
  using syntax::Kind;
  const syntax::SignatureView v(tree, sig);
  LintNeeds needs = 0;
  if (const Optional<syntax::NodeId> receiver = v.receiver()) {
    // `let __self = self;`, for an owned receiver only.
    if (rebinding::rebinds_receiver(tree, *receiver)) needs |= kUnderscoreBindings;
    if (syntax::ReceiverView(tree, *receiver).ty()) needs |= kTypedReceiver;
  }
  for (const syntax::NodeId input : v.inputs()) {
    if (tree.kind(input) != Kind::TypedArg) continue;
    const syntax::TypedArgView arg(tree, input);
    if (!rebinding::rebinds_argument(tree, input)) continue;
    needs |= kSameNameBindings;
    const syntax::NodeId pat = arg.pat();
    if (tree.kind(pat) != Kind::IdentPat ||
        tree.token(syntax::IdentPatView(tree, pat).ident()).text.view().starts_with("_")) {
      needs |= kUnderscoreBindings;  // `let __arg1 = __arg1;`, `let _x = _x;`
    }
  }
  // An elided lifetime in the return type now stands beside named ones in the arguments; a
  // type that is not written, or `()`, has none.
  if (const Optional<syntax::NodeId> output = v.output_type()) {
    const bool unit =
        tree.kind(*output) == Kind::TupleType && !tree.has(*output, syntax::Role::Elems);
    if (!unit) needs |= kOutputLifetimes;
  }
  if (const Optional<syntax::NodeId> where = v.where_clause()) {
    for (const syntax::Child& c : tree.children(*where)) {
      if (c.role == syntax::Role::Predicates && c.is_node() &&
          tree.kind(c.ref) == Kind::TypePredicate) {
        needs |= kWrittenTypePredicates;
      }
    }
  }
  return needs;
}

syntax::NodeId lint_suppress_rustc(syntax::Tree& tree) {
  return detail::outer_attribute(tree, "allow", "(elided_named_lifetimes)");
}

// Clippy's lints only under clippy, which sets `cfg(clippy)`: a plain `cargo check` drops the
// attribute when it strips what is configured out, where a tool lint in a live `allow` is
// looked up in every method on every check.
syntax::NodeId lint_suppress_with_body(syntax::Tree& tree, LintNeeds needs) {
  // The body's own shapes: a future yielded from the async block, a diverging tail, a unit
  // binding and the return type's size can come of any body, whatever its types are.
  String lints = "(clippy, allow(clippy::async_yields_async, clippy::diverging_sub_expression, "
                 "clippy::let_unit_value";
  if ((needs & kTypedReceiver) != 0) lints += ", clippy::needless_arbitrary_self_type";
  if ((needs & kUnderscoreBindings) != 0) lints += ", clippy::no_effect_underscore_binding";
  if ((needs & kSameNameBindings) != 0) lints += ", clippy::shadow_same";
  lints += ", clippy::type_complexity";
  if ((needs & kWrittenTypePredicates) != 0) lints += ", clippy::type_repetition_in_bounds";
  if ((needs & kUnderscoreBindings) != 0) lints += ", clippy::used_underscore_binding";
  lints += "))";
  return detail::outer_attribute(tree, "cfg_attr", lints.view());
}

syntax::NodeId lint_suppress_without_body(syntax::Tree& tree, LintNeeds needs) {
  return detail::outer_attribute(tree, "cfg_attr",
                                 (needs & kWrittenTypePredicates) != 0
                                     ? "(clippy, allow(clippy::type_complexity, "
                                       "clippy::type_repetition_in_bounds))"
                                     : "(clippy, allow(clippy::type_complexity))");
}

}  // namespace plovis::expand
