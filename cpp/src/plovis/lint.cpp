// The `#[allow(...)]` put on every rewritten method. The rewritten code is what the user's
// lints see, and some of its shapes (the unit binding, the shadowing `let x = x;`, the
// underscore names, the long future type) would warn about code the user never wrote.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "syntax/quote.h"

namespace plovis::expand {
namespace detail {

syntax::Attribute outer_attribute(std::string_view name, std::string_view args) {
  const Span span = Span::call_site();
  syntax::Attribute attr;
  attr.pound = make_punct('#', Spacing::Alone, span);
  attr.open = make_open(Delimiter::Bracket, span);
  attr.meta.path = syntax::Path::of_names(false, {name}, span);
  attr.meta.args.tokens = syntax::Quote(span).text(args).take();
  attr.close = make_close(Delimiter::Bracket, span);
  return attr;
}

syntax::Attribute must_use_attribute() { return outer_attribute("must_use"); }

}  // namespace detail

syntax::Attribute lint_suppress_with_body() {
  return detail::outer_attribute(
      "allow",
      "(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, "
      "clippy::let_unit_value, clippy::needless_arbitrary_self_type, "
      "clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, "
      "clippy::type_repetition_in_bounds, clippy::used_underscore_binding)");
}

syntax::Attribute lint_suppress_without_body() {
  return detail::outer_attribute(
      "allow",
      "(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)");
}

}  // namespace plovis::expand
