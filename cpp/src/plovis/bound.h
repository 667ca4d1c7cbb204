// The auto-trait bounds a rewritten default method may require of `Self`.
#pragma once

#include "util/str.h"

#include "syntax/tree.h"

namespace plovis::bound {

enum class InferredBound { Send, Sync };

Str as_str(InferredBound bound);
// `::core::marker::Send` or `::core::marker::Sync` as a Path node, at the call site.
syntax::NodeId path(syntax::Tree& tree, InferredBound bound);
bool matches(const Token& ident, InferredBound bound);
// Whether the supertraits of the TraitDef `trait_def` name `bound` as `Send`, or
// `[::]std|core::marker::Send`.
bool has_bound(const syntax::Tree& tree, syntax::NodeId trait_def, InferredBound bound);

}  // namespace plovis::bound
