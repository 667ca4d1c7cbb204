// The annotated item: a trait definition or a trait impl, nothing else.
#pragma once

#include "syntax/parse/cursor.h"
#include "syntax/parse/parser.h"
#include "syntax/tree.h"

namespace plovis::parse {

// Outer attributes, then a trait definition or an impl block with a trait part: a TraitDef or
// ImplBlock node, the attributes first among its children. Inner attributes of the body are
// dropped. On failure the parser holds the error.
bool parse_item(syntax::Parser& p, syntax::Cursor& c, syntax::NodeId& item);

}  // namespace plovis::parse
