// The `#[allow(...)]` put on every rewritten method. The rewritten code is what the user's
// lints see, and some of its shapes (the unit binding, the shadowing `let x = x;`, the
// underscore names, the long future type) would warn about code the user never wrote.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "syntax/quote.h"

namespace plovis::expand {
namespace detail {

syntax::NodeId outer_attribute(syntax::Tree& tree, Str name, Str args) {
  using syntax::Child;
  using syntax::Role;
  const Span span = Span::call_site();
  Vec<Child> meta = {
      Child::node(syntax::path_of_names(tree, false, {name}, span), Role::Path)};
  syntax::Quote q(tree, span, Role::Args);
  for (const Child& c : q.text(args).take()) meta.push_back(c);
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

syntax::NodeId lint_suppress_with_body(syntax::Tree& tree) {
  return detail::outer_attribute(
      tree, "allow",
      "(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, "
      "clippy::let_unit_value, clippy::needless_arbitrary_self_type, "
      "clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, "
      "clippy::type_repetition_in_bounds, clippy::used_underscore_binding)");
}

syntax::NodeId lint_suppress_without_body(syntax::Tree& tree) {
  return detail::outer_attribute(
      tree, "allow",
      "(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)");
}

}  // namespace plovis::expand
