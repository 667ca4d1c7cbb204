// Detecting `self`/`Self` in a method, `mut` bindings in a pattern, and replacing the value
// `self` by `__self` in a body that moves into a future.
#pragma once

#include "syntax/tree.h"
#include "util/optional.h"

namespace plovis::receiver {

// The signature has a receiver or names `Self` (generics, arguments, return type, where).
bool has_self_in_sig(const syntax::Tree& tree, syntax::NodeId sig);
// The body names `Self` outside nested items.
bool has_self_in_block(const syntax::Tree& tree, syntax::NodeId block);
// The span of the `mut` of the last `mut` binding in the pattern, if any.
Optional<Span> mut_pat(const syntax::Tree& tree, syntax::NodeId pat);

// Rewrites the value `self` to `__self` (same span) in a method body: in expressions, closures
// and async blocks, in macro input unless it holds `fn`, in `macro_rules!` and `select!` items;
// not in other nested items, and never in paths of two or more segments.
void replace_self(syntax::Tree& tree, syntax::NodeId block);

}  // namespace plovis::receiver
