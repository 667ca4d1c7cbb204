// The expansion driver and the rewriting of one `async` method: its signature into one that
// returns a boxed future, its body into `Box::pin(async move { ... })`.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "plovis/parse.h"
#include "syntax/syntax.h"
#include "util/stack_budget.h"
#include "util/variant.h"

namespace plovis::expand {

// The item a method is rewritten in. References into the item being edited; valid for one
// `expand` call.
struct TraitContext {
  const syntax::Generics* item_generics;
  const syntax::Punctuated<syntax::TypeParamBound>* supertrait_bounds;
};
struct ImplContext {
  const syntax::Generics* item_generics;
  // Names of the impl's associated types defined as a whole by `impl Trait`.
  const std::set<std::string>* impl_trait_assoc_types;
};
struct Context {
  plovis::Variant<TraitContext, ImplContext> kind;

  bool is_trait() const { return kind.index() == 0; }
  const syntax::Generics& item_generics() const;
  // The item's lifetime parameters, in declaration order, whose lifetime is named in `used`.
  std::vector<const syntax::LifetimeParam*> lifetimes(
      const std::vector<syntax::Lifetime>& used) const;
};

// Rewrites every `async` method of the item in place, within the stack of the call `stack`
// describes (raw tokens that may hold a method are parsed here).
void expand(parse::Item& item, bool maybe_send, StackBudget stack);
// The same with syntax::kDefaultStackBytes from here.
void expand(parse::Item& item, bool maybe_send);

// The signature of an `async` method becomes that of a method returning the boxed future.
void transform_sig(const Context& context, syntax::Signature& sig, bool has_self, bool has_default,
                   bool maybe_send);

// The body of an `async` method becomes one expression creating its future. Runs before
// transform_sig, on the signature as written.
void transform_block(const Context& context, const syntax::Signature& sig, syntax::Block& block);

// The where clause, created empty (with a call-site `where`) when there is none.
syntax::WhereClause& where_clause_or_default(plovis::Optional<syntax::WhereClause>& where_clause);

// `#[allow(...)]` for rewritten methods with and without a body.
syntax::Attribute lint_suppress_with_body();
syntax::Attribute lint_suppress_without_body();

// Whether `ty` names `Self::X` for an associated type X the impl defines as `impl Trait`.
// Always false in a trait. Does not modify `ty`.
bool contains_associated_type_impl_trait(const Context& context, syntax::Type& ty);
// Replaces every `impl Trait` in `ty` by `_`.
void replace_impl_trait_with_infer(syntax::Type& ty);

// `__arg<index>`, located at the pattern and resolved at the mixed site, so it never meets a
// name of the user's.
Token positional_arg(std::size_t index, const syntax::Pat& pattern);

// The span of a node's first token, or the call site for a node without tokens.
Span first_span_of(const syntax::Pat& pattern);

}  // namespace plovis::expand
