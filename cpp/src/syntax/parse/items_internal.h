// Pieces shared by the item parsers (items*.cpp): what stands in front of an item, and the item
// parsers that run once it is read. An item's attributes, visibility and `default` are pushed
// before its keyword is known; the parser of the item then pushes the rest and finishes the
// node from the head's checkpoint, so every item node keeps its children in source order.
#pragma once

#include <cstdint>

#include "syntax/parse/parse.h"
#include "util/optional.h"

namespace plovis::syntax::detail {

// No Visibility child was pushed: the head of an impl block read by parse_impl_block.
inline constexpr std::uint32_t kNoVisibility = ~std::uint32_t{0};

// What stands in front of an item's keyword, already pushed since `start`.
struct ItemHead {
  Builder::Checkpoint start = 0;
  Role role = Role::None;
  // The builder index of the Visibility child, or kNoVisibility.
  std::uint32_t vis = kNoVisibility;
  Optional<TokenId> default_token;
};

// Each parses from the item's first qualifier or keyword on and finishes the item node.
bool parse_fn_item(Parser& p, Cursor& c, const ItemHead& head);
bool parse_struct_item(Parser& p, Cursor& c, const ItemHead& head);
bool parse_enum_item(Parser& p, Cursor& c, const ItemHead& head);
bool parse_trait_item(Parser& p, Cursor& c, const ItemHead& head);
bool parse_impl_rest(Parser& p, Cursor& c, const ItemHead& head);
bool parse_use_item(Parser& p, Cursor& c, const ItemHead& head);

// The name of an item, field or variant: an identifier, or one of the words that became
// keywords in 2018 (`try`, `dyn`, `async`, `await`), which 2015 code uses as names and which
// later editions only hand over raw.
bool expect_item_name(Parser& p, Cursor& c, Role role);

// Fails on a non-empty visibility: `what` (plural) cannot have one. An empty one is dropped
// from the builder, since these items have no visibility child.
bool reject_visibility(Parser& p, const ItemHead& head, const char* what);

// Inner attributes then items filling a braced body: `{ #![attr] items }`.
bool parse_item_body(Parser& p, Cursor& inner);

}  // namespace plovis::syntax::detail
