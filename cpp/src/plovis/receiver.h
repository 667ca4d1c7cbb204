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

// Whether the method's own tokens (signature and body, macro input included) name `__self`.
bool names_self_local(const syntax::Tree& tree, syntax::NodeId sig, syntax::NodeId block);

// The span of a `__self` standing for the `self` at `self_span`. It resolves where the user's
// code does (as macros in the body that respan their input still find it), unless the method
// names `__self` itself (`apart`): then at the mixed site, where no name the user writes meets it.
Span self_local_span(Span self_span, bool apart);

// Rewrites the value `self` to `__self` (at self_local_span) in a method body: in expressions,
// closures and async blocks, in macro input unless it holds `fn`, in `macro_rules!` and
// `select!` items; not in other nested items, and never in paths of two or more segments.
void replace_self(syntax::Tree& tree, syntax::NodeId block, bool apart = false);

}  // namespace plovis::receiver
