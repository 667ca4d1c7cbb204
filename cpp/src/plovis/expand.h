// The expansion driver and the rewriting of one `async` method: its signature into one that
// returns a boxed future, its body into `Box::pin(async move { ... })`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/tree.h"
#include "util/result.h"
#include "util/stack_budget.h"
#include "util/string.h"
#include "util/vec.h"

namespace plovis::expand {

class Shared;

// The item a method is rewritten in. The method may live in another tree than the item (a
// bodiless impl method kept as raw tokens is parsed on its own).
struct Context {
  const syntax::Tree* tree = nullptr;
  bool is_trait = false;
  // The TraitDef or ImplBlock.
  syntax::NodeId item = 0;
  // Impls only: names of the impl's associated types defined as a whole by `impl Trait` (a
  // handful at most: searched in order).
  const Vec<String>* impl_trait_assoc_types = nullptr;
  // What the rewritten methods of the item's tree share; made per method when null, and not
  // used for a method of another tree.
  Shared* shared = nullptr;

  syntax::NodeId item_generics() const;
  // The Lifetime nodes of the item's lifetime parameters, in declaration order, whose name is
  // that of one of the `used` Lifetime nodes of `method_tree`.
  Vec<syntax::NodeId> lifetimes(const syntax::Tree& method_tree,
                                const Vec<syntax::NodeId>& used) const;
};

// Rewrites every `async` method of the TraitDef or ImplBlock `item`; a method's own
// `#[plovis(?Send)]` drops the Send bound for it alone, and any other argument there is an
// error. `stack` is the stack the call may use, for what the driver parses again (raw impl
// items).
Status expand(syntax::Tree& tree, syntax::NodeId item, bool maybe_send, StackBudget stack);

// The signature of an `async` method becomes that of a method returning the boxed future.
void transform_sig(syntax::Tree& tree, const Context& context, syntax::NodeId sig, bool has_self,
                   bool has_default, bool maybe_send);

// The body of an `async` method becomes one expression creating its future. Runs before
// transform_sig, on the signature as written.
void transform_block(syntax::Tree& tree, const Context& context, syntax::NodeId sig,
                     syntax::NodeId block);

// What a method's generated code holds that a lint would warn about, read from the signature
// as written, so that its `#[allow(...)]` names only those lints.
using LintNeeds = std::uint8_t;
inline constexpr LintNeeds kTypedReceiver = 1;           // `self: &'life0 Self`
inline constexpr LintNeeds kUnderscoreBindings = 2;      // `let __self = self;`, `let _x = _x;`
inline constexpr LintNeeds kSameNameBindings = 4;        // `let x = x;`
inline constexpr LintNeeds kWrittenTypePredicates = 8;   // a written `where T: ...` beside ours
inline constexpr LintNeeds kOutputLifetimes = 16;         // a written return type, not `()`
inline constexpr LintNeeds kAllLintNeeds = 31;
LintNeeds lint_needs(const syntax::Tree& tree, syntax::NodeId sig);

// `#[allow(elided_named_lifetimes)]`, for a method whose `needs` has kOutputLifetimes.
syntax::NodeId lint_suppress_rustc(syntax::Tree& tree);
// `#[cfg_attr(clippy, allow(...))]` for rewritten methods with and without a body.
syntax::NodeId lint_suppress_with_body(syntax::Tree& tree, LintNeeds needs = kAllLintNeeds);
syntax::NodeId lint_suppress_without_body(syntax::Tree& tree, LintNeeds needs = kAllLintNeeds);

// Whether `ty` names `Self::X` for an associated type X the impl defines as `impl Trait`.
// Always false in a trait.
bool contains_associated_type_impl_trait(const syntax::Tree& tree, const Context& context,
                                         syntax::NodeId ty);
// `ty` with every `impl Trait` in it replaced by `_`: a new node where anything changed, `ty`
// itself otherwise. `ty` is left as it was.
syntax::NodeId replace_impl_trait_with_infer(syntax::Tree& tree, syntax::NodeId ty);

// `__arg<index>`, located at the pattern and resolved at the mixed site, so it never meets a
// name of the user's.
Token positional_arg(const syntax::Tree& tree, std::size_t index, syntax::NodeId pattern);

// The span of a node's first token, or the call site for a node without tokens.
Span first_span_of(const syntax::Tree& tree, syntax::NodeId pattern);

}  // namespace plovis::expand
