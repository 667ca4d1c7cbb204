// Pieces shared by the pattern and item parsers (patterns.cpp, items*.cpp): a group helper and
// the item parsers that run once the attributes and visibility in front of an item are read.
#pragma once

#include "util/optional.h"
#include <vector>

#include "syntax/parse/parse.h"

// Declares `g` as the group of `delim` at the cursor's head, or returns the error.
#define PLOVIS_EXPECT_GROUP(g, cursor, delim)                   \
  auto g##_result_ = (cursor).expect_group(delim);              \
  if (!g##_result_.ok()) return std::move(g##_result_).error(); \
  ::plovis::syntax::Cursor::Group& g = g##_result_.value()

namespace plovis::syntax::detail {

// What stands in front of an item's keyword.
struct ItemHead {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> default_token;
};

// Each parses from the item's first qualifier or keyword on.
Result<Item> parse_fn_item(Cursor& c, ItemHead head);
Result<Item> parse_struct_item(Cursor& c, ItemHead head);
Result<Item> parse_enum_item(Cursor& c, ItemHead head);
Result<Item> parse_trait_item(Cursor& c, ItemHead head);
Result<ImplBlock> parse_impl_rest(Cursor& c, ItemHead head);
Result<Item> parse_use_item(Cursor& c, ItemHead head);

// The name of an item, field or variant: an identifier, or one of the words that became
// keywords in 2018 (`try`, `dyn`, `async`, `await`), which 2015 code uses as names and which
// later editions only hand over raw.
Result<Token> expect_item_name(Cursor& c);

// Fails on a non-empty visibility: `what` (plural) cannot have one.
Status reject_visibility(const Visibility& vis, const char* what);

// Inner attributes then items filling a braced body: `{ #![attr] items }`.
Status parse_item_body(Cursor& inner, std::vector<Attribute>& inner_attrs,
                       std::vector<Item>& items);

}  // namespace plovis::syntax::detail
