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
// expand_assoc.cpp) skip Const and Item (`type_walk_enters`); the renaming of `self`
// (receiver_replace.cpp) skips
// Const and Item, but for the macro items whose bodies expand back into the body; the search
// for `Self` (receiver_detect.cpp) skips Item and looks into Const, since an inline `const { }`
// block of a default body may name `Self`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/tree.h"
#include "syntax/views.h"

namespace plovis::syntax {

enum class Place : std::uint8_t { Type, Const, Item, MacroBody, Other };

namespace places_detail {

// Per kind: whether a node of it is never entered (an item, an inline `const { }` block), and
// whether one of its roles holds a constant. The walks ask for every child they meet, so the
// answer is a table lookup.
inline constexpr std::uint8_t kSkipped = 1;
inline constexpr std::uint8_t kHoldsConst = 2;

constexpr std::uint8_t flags_of(Family family, Kind kind) {
  std::uint8_t flags = 0;
  if (family == Family::Item || kind == Kind::ConstBlockExpr) flags |= kSkipped;
  switch (kind) {
    case Kind::ArrayType:
    case Kind::RepeatExpr:
    case Kind::ConstArg:
    case Kind::Discriminant:
    case Kind::AssocConstArg:
    case Kind::ConstParam:
      flags |= kHoldsConst;
      break;
    default:
      break;
  }
  return flags;
}

inline constexpr std::uint8_t kFlags[] = {
#define PLOVIS_NODE(Family_, Type, roles) flags_of(Family::Family_, Kind::Type),
#include "syntax/node_kinds.def"
};

inline std::uint8_t flags(Kind kind) { return kFlags[static_cast<std::size_t>(kind)]; }

// The child roles that hold a constant expression, by the kind of their parent.
inline bool is_const_role(Kind parent, Role role) {
  switch (parent) {
    case Kind::ArrayType:
    case Kind::RepeatExpr:
      return role == Role::Len;
    case Kind::ConstArg:
    case Kind::Discriminant:
      return role == Role::Expr;
    case Kind::AssocConstArg:
      return role == Role::Value;
    case Kind::ConstParam:
      return role == Role::DefaultValue;
    default:
      return false;
  }
}

inline bool in_const_role(Kind parent, const Child& child) {
  return (flags(parent) & kHoldsConst) != 0 && is_const_role(parent, child.role);
}

}  // namespace places_detail

// The place `child` of a node of kind `parent` is. (The walks pass the kind, which they read
// once for all the children.)
inline Place place_of(const Tree& tree, Kind parent, const Child& child) {
  if (!child.is_node()) {
    return parent == Kind::MacroCall && child.role == Role::Tokens ? Place::MacroBody
                                                                   : Place::Other;
  }
  const Kind kind = tree.kind(child.ref);
  if (kind == Kind::ConstBlockExpr || places_detail::in_const_role(parent, child)) {
    return Place::Const;
  }
  switch (family_of(kind)) {
    case Family::Item:
      return Place::Item;
    case Family::Type:
      return Place::Type;
    default:
      return Place::Other;
  }
}

// Whether a walk over a signature's types goes into `child` of a node of kind `parent`: a
// node, not in a constant or a nested item.
inline bool type_walk_enters(const Tree& tree, Kind parent, const Child& child) {
  if (!child.is_node()) return false;
  if ((places_detail::flags(tree.kind(child.ref)) & places_detail::kSkipped) != 0) return false;
  return !places_detail::in_const_role(parent, child);
}

// Whether a macro call's tokens hold `fn`: they may define a function, whose `self` and `Self`
// are its own.
bool macro_body_defines_fn(const Tree& tree, NodeId macro_call);

}  // namespace plovis::syntax
