// The expansion driver: finds the `async` methods of the annotated trait or impl and has each
// rewritten in place, its body from the signature as written and then its signature, with the
// attributes every rewritten method carries appended after the user's. Everything else in the
// item, its header included, is left as parsed.
#include <set>
#include <string>
#include <utility>

#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/receiver.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace plovis::expand {
namespace {

// The attributes rewritten methods get, made once per trait or impl and copied onto each.
struct MethodAttributes {
  syntax::Attribute must_use = detail::must_use_attribute();
  syntax::Attribute with_body = lint_suppress_with_body();
  syntax::Attribute without_body = lint_suppress_without_body();
};

// A trait method: `#[must_use]` first, since a future dropped unawaited does nothing, then the
// lint attribute for methods with or without a default body.
void expand_trait_method(const Context& context, const MethodAttributes& attributes,
                         syntax::FnItem& method, bool maybe_send) {
  bool has_self = receiver::has_self_in_sig(method.sig);
  method.attrs.push_back(attributes.must_use);
  const bool has_default = method.body.has_value();
  if (has_default) {
    // A default body runs for every implementor, so a `Self` there bounds `Self` too.
    has_self = has_self || receiver::has_self_in_block(*method.body);
    transform_block(context, method.sig, *method.body);
    method.attrs.push_back(attributes.with_body);
  } else {
    method.attrs.push_back(attributes.without_body);
  }
  transform_sig(context, method.sig, has_self, has_default, maybe_send);
}

// An impl method. One written with `;` in place of a body has only its signature rewritten and
// keeps its `;`; it still gets the attribute of methods with a body, as every impl method does.
void expand_impl_method(const Context& context, const MethodAttributes& attributes,
                        syntax::FnItem& method, bool maybe_send) {
  const bool has_self = receiver::has_self_in_sig(method.sig);
  if (method.body) transform_block(context, method.sig, *method.body);
  transform_sig(context, method.sig, has_self, false, maybe_send);
  method.attrs.push_back(attributes.with_body);
}

// `#[attrs] vis default? signature ;` and nothing after: the one shape of raw impl tokens that
// is a method to rewrite.
Result<syntax::FnItem> parse_bodiless_method(syntax::Cursor& c) {
  syntax::FnItem method;
  PLOVIS_TRY(method.attrs, syntax::parse_outer_attrs(c));
  PLOVIS_TRY(method.vis, syntax::parse_visibility(c));
  method.default_token = c.eat_keyword("default");
  PLOVIS_TRY(method.sig, syntax::parse_signature(c));
  PLOVIS_TRY(method.semi, c.expect_punct(';'));
  return method;
}

// Raw tokens in an impl: rewritten when they parse, whole, as a bodiless `async` method, and
// otherwise left exactly as they are.
void expand_verbatim_impl_item(const Context& context, const MethodAttributes& attributes,
                               syntax::VerbatimItem& item, bool maybe_send, StackBudget stack) {
  Result<syntax::FnItem> parsed =
      syntax::parse_generated(item.tokens.tokens, &parse_bodiless_method, stack);
  if (!parsed.ok() || !parsed.value().sig.async_token) return;
  syntax::FnItem& method = parsed.value();
  expand_impl_method(context, attributes, method, maybe_send);
  item.tokens.tokens = syntax::to_tokens(method);
}

void expand_trait(syntax::TraitDef& trait_def, bool maybe_send) {
  const Context context{TraitContext{&trait_def.generics, &trait_def.supertraits}};
  const MethodAttributes attributes;
  for (syntax::Item& item : trait_def.items) {
    auto* method = plovis::get_if<syntax::FnItem>(&item.node);
    if (method == nullptr || !method->sig.async_token) continue;
    expand_trait_method(context, attributes, *method, maybe_send);
  }
}

// The names of the impl's associated types that are, as a whole, `impl Trait`.
std::set<std::string> impl_trait_assoc_types(const syntax::ImplBlock& impl_block) {
  std::set<std::string> names;
  for (const syntax::Item& item : impl_block.items) {
    const auto* type_item = plovis::get_if<syntax::TypeItem>(&item.node);
    if (type_item != nullptr && type_item->ty &&
        plovis::holds_alternative<syntax::ImplTraitType>(type_item->ty->node)) {
      names.insert(type_item->ident.text.str());
    }
  }
  return names;
}

void expand_impl(syntax::ImplBlock& impl_block, bool maybe_send, StackBudget stack) {
  // Complete before any method is rewritten: a method may name a type declared after it.
  const std::set<std::string> assoc_types = impl_trait_assoc_types(impl_block);
  const Context context{ImplContext{&impl_block.generics, &assoc_types}};
  const MethodAttributes attributes;
  for (syntax::Item& item : impl_block.items) {
    if (auto* method = plovis::get_if<syntax::FnItem>(&item.node)) {
      if (method->sig.async_token) expand_impl_method(context, attributes, *method, maybe_send);
    } else if (auto* verbatim = plovis::get_if<syntax::VerbatimItem>(&item.node)) {
      expand_verbatim_impl_item(context, attributes, *verbatim, maybe_send, stack);
    }
  }
}

}  // namespace

void expand(parse::Item& item, bool maybe_send, StackBudget stack) {
  if (auto* trait_def = plovis::get_if<syntax::TraitDef>(&item.node)) {
    expand_trait(*trait_def, maybe_send);
  } else if (auto* impl_block = plovis::get_if<syntax::ImplBlock>(&item.node)) {
    expand_impl(*impl_block, maybe_send, stack);
  }
}

void expand(parse::Item& item, bool maybe_send) {
  const char here = 0;
  expand(item, maybe_send, StackBudget(&here, syntax::kDefaultStackBytes));
}

}  // namespace plovis::expand
