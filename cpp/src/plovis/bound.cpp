// The auto-trait bounds a rewritten default method may require of `Self`, and the test of
// whether a trait's supertraits already name one. The test is by name only: `Send`, or a
// three-segment `std::marker::Send` / `core::marker::Send`, whatever it resolves to.
#include "plovis/bound.h"

#include "syntax/print.h"

namespace plovis::bound {

std::string_view as_str(InferredBound bound) {
  return bound == InferredBound::Send ? "Send" : "Sync";
}

syntax::Path path(InferredBound bound) {
  return syntax::Path::of_names(true, {"core", "marker", as_str(bound)}, Span::call_site());
}

void print(InferredBound bound, std::vector<Token>& out) { syntax::print(path(bound), out); }

bool matches(const Token& ident, InferredBound bound) {
  return ident.is_ident() && ident.text == as_str(bound);
}

bool has_bound(const syntax::Punctuated<syntax::TypeParamBound>& supertrait_bounds,
               InferredBound bound) {
  for (const syntax::TypeParamBound& b : supertrait_bounds.items) {
    const auto* trait_bound = plovis::get_if<syntax::TraitBound>(&b.node);
    if (trait_bound == nullptr) continue;
    const syntax::Path& p = trait_bound->path;
    const auto& segments = p.segments.items;
    if (const Token* ident = p.single_ident(); ident != nullptr && matches(*ident, bound)) {
      return true;
    }
    // A leading `::` and arguments on the segments do not matter in the qualified form.
    if (segments.size() == 3 &&
        (segments[0].ident.is_ident("std") || segments[0].ident.is_ident("core")) &&
        segments[1].ident.is_ident("marker") && matches(segments[2].ident, bound)) {
      return true;
    }
  }
  return false;
}

}  // namespace plovis::bound
