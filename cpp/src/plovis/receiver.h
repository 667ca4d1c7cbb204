// Detecting `self`/`Self` in a method, `mut` bindings in a pattern, and replacing the value
// `self` by `__self` in a body that moves into a future.
#pragma once

#include "util/optional.h"
#include <vector>

#include "syntax/visit_mut.h"

namespace plovis::receiver {

// The signature has a receiver or names `Self` (generics, arguments, return type, where).
bool has_self_in_sig(syntax::Signature& sig);
// The body names `Self` outside nested items.
bool has_self_in_block(syntax::Block& block);
// Some identifier at any depth is `Self` / `fn`.
bool has_self_in_token_stream(const std::vector<Token>& tokens);
bool contains_fn(const std::vector<Token>& tokens);
// The `mut` of the last `mut` binding in the pattern, if any.
plovis::Optional<Token> mut_pat(syntax::Pat& pat);
// `self` becomes `__self` with the same span.
bool prepend_underscore_to_self(Token& ident);

// Rewrites the value `self` to `__self` in a method body: in expressions, closures and async
// blocks, in macro input unless it holds `fn`, in `macro_rules!` and `select!` items; not in
// other nested items, and never in paths of two or more segments.
class ReplaceSelf final : public syntax::VisitMut {
 public:
  void visit_item(syntax::Item& node) override;
  void visit_macro_call(syntax::MacroCall& node) override;
  void visit_path(syntax::Path& node) override;
  void visit_token(Token& token) override;
  // Rewrites `self` identifiers at any depth of a token sequence; whether any was.
  static bool visit_tokens(std::vector<Token>& tokens);
};

}  // namespace plovis::receiver
