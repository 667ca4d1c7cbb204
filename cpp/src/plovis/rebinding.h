// Which arguments a rewritten body moves into locals of its future. A local is needed only
// where the moment of a drop can be seen, or where the body's binding is not the signature's:
// an owned receiver (renamed `__self`), a pattern, a `mut` or `ref` name, and any argument
// whose type may have drop glue. The rest the future captures as it is, under its own name.
#pragma once

#include "syntax/tree.h"

namespace plovis::rebinding {

// Whether the written type plainly has no drop glue: a shared or exclusive reference, a raw
// pointer, a function pointer, a primitive integer, float, `bool` or `char` named by its full
// path (`::core::primitive::u64`), and arrays, tuples and parentheses of these. Any other path,
// a bare `u64` included, may name a type of the user's that drops and counts as dropping.
bool plainly_without_drop_glue(const syntax::Tree& tree, syntax::NodeId type);

// Whether the body rebinds the typed argument `arg` (`let x = x;`, or the pattern matched
// against its positional name).
bool rebinds_argument(const syntax::Tree& tree, syntax::NodeId arg);

// Whether the receiver is taken by value (`self`, `mut self`, `self: Box<Self>`, ...): the body
// then rebinds it as `__self`. A reference receiver (`&self`, `self: &Arc<Self>`,
// `self: Pin<&mut Self>`) stays `self` in the body.
bool rebinds_receiver(const syntax::Tree& tree, syntax::NodeId receiver);

}  // namespace plovis::rebinding
