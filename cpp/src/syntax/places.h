// What a place in the tree is, for the walks that rewrite or search a method's signature and
// body: one answer for all of them, so that each stays out of the same places.
//
//   Type       a node of a type kind (`&T`, `[T; N]`, `impl Tr`), which the signature's
//              rewrites (elided lifetimes named, `'plovis` captured by `impl Trait`,
//              `impl Trait` made `_`) edit; the paths, arguments and bounds in it are Other.
//   Const      a constant expression: an array type's length, a repeat expression's count, a
//              const generic argument, an associated constant's value, a const parameter's
//              default, an enum discriminant, an inline `const { }` block. It is evaluated
//              apart from the function: the function's lifetimes, `impl Trait` and `self` mean
//              nothing there, and the compiler refuses the function's generic parameters in
//              all but the inline block.
//   Item       a nested item: it has its own generics, `Self` and `self`.
//   MacroBody  the tokens of a macro call, which the parser leaves unparsed. A walk that looks
//              into them token by token treats one that holds `fn` as a nested item
//              (`macro_body_defines_fn`).
//   Other      expressions, patterns, statements and the rest.
//
// The walks: the signature's type rewrites and searches (lifetime.cpp, expand_sig.cpp,
// expand_assoc.cpp) skip Const and Item (`type_walk_enters`); the renaming of `self` (receiver_replace.cpp) skips
// Const and Item, but for the macro items whose bodies expand back into the body; the search
// for `Self` (receiver_detect.cpp) skips Item and looks into Const, since an inline `const { }`
// block of a default body may name `Self`.
#pragma once

#include <cstdint>

#include "syntax/tree.h"

namespace plovis::syntax {

enum class Place : std::uint8_t { Type, Const, Item, MacroBody, Other };

// The place `child` of `parent` is.
Place place_of(const Tree& tree, NodeId parent, const Child& child);

// Whether a walk over a signature's types goes into `child` of `parent`: a node, not in a
// constant or a nested item.
bool type_walk_enters(const Tree& tree, NodeId parent, const Child& child);

// Whether a macro call's tokens hold `fn`: they may define a function, whose `self` and `Self`
// are its own.
bool macro_body_defines_fn(const Tree& tree, NodeId macro_call);

}  // namespace plovis::syntax
