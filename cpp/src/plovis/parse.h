// The annotated item: a trait definition or a trait impl, nothing else.
#pragma once

#include <vector>

#include "syntax/parse/cursor.h"
#include "syntax/syntax.h"
#include "util/variant.h"

namespace plovis::parse {

struct Item {
  plovis::Variant<syntax::TraitDef, syntax::ImplBlock> node;
};

// Outer attributes, then a trait definition or an impl block with a trait part. Inner
// attributes of the body are dropped.
Result<Item> parse_item(syntax::Cursor& c);

void print(const Item& item, std::vector<Token>& out);

}  // namespace plovis::parse
