// The auto-trait bounds a rewritten default method may require of `Self`.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/syntax.h"

namespace plovis::bound {

enum class InferredBound { Send, Sync };

std::string_view as_str(InferredBound bound);
// `::core::marker::Send` or `::core::marker::Sync`, at the call site.
void print(InferredBound bound, std::vector<Token>& out);
// The same path as a node, for building a bound.
syntax::Path path(InferredBound bound);
bool matches(const Token& ident, InferredBound bound);
// Whether the supertraits name `bound` as `Send`, or `[::]std|core::marker::Send`.
bool has_bound(const syntax::Punctuated<syntax::TypeParamBound>& supertrait_bounds,
               InferredBound bound);

}  // namespace plovis::bound
