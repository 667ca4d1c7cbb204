// The auto-trait bounds a rewritten default method may require of `Self`, and the test of
// whether a trait's supertraits already name one. The test is by name only: `Send`, or a
// three-segment `std::marker::Send` / `core::marker::Send`, whatever it resolves to.
#include "plovis/bound.h"

#include "syntax/quote.h"
#include "syntax/views.h"
#include "util/vec.h"

namespace plovis::bound {

Str as_str(InferredBound bound) {
  return bound == InferredBound::Send ? "Send" : "Sync";
}

syntax::NodeId path(syntax::Tree& tree, InferredBound bound) {
  return syntax::path_of_names(tree, true, {"core", "marker", as_str(bound)}, Span::call_site());
}

bool matches(const Token& ident, InferredBound bound) {
  return ident.is_ident() && ident.text == as_str(bound);
}

bool has_bound(const syntax::Tree& tree, syntax::NodeId trait_def, InferredBound bound) {
  for (syntax::NodeId b : tree.nodes(trait_def, syntax::Role::Supertraits)) {
    if (tree.kind(b) != syntax::Kind::TraitBound) continue;
    const syntax::PathView p(tree, tree.required_node(b, syntax::Role::Path));
    if (const Optional<syntax::TokenId> ident = p.single_ident();
        ident && matches(tree.token(*ident), bound)) {
      return true;
    }
    // A leading `::` and arguments on the segments do not matter in the qualified form.
    const Vec<syntax::NodeId> segments = p.segments();
    auto ident_of = [&](std::size_t i) -> const Token& { return tree.token(p.segment_ident(segments[i])); };
    if (segments.size() == 3 && (ident_of(0).is_ident("std") || ident_of(0).is_ident("core")) &&
        ident_of(1).is_ident("marker") && matches(ident_of(2), bound)) {
      return true;
    }
  }
  return false;
}

}  // namespace plovis::bound
