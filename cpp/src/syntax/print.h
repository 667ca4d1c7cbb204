// Printing appends a node's tokens, in source order and with their own spans, to a flat token
// vector. It never picks a span: generated nodes carry the spans they were built with.
#pragma once

#include <vector>

#include "syntax/syntax.h"

namespace plovis::syntax {

#define PLOVIS_NODE(Family, Type, hook) void print(const Type& node, std::vector<Token>& out);
#define PLOVIS_FAMILY(Type, hook) void print(const Type& node, std::vector<Token>& out);
#include "syntax/node_kinds.def"

template <typename Node>
std::vector<Token> to_tokens(const Node& node) {
  std::vector<Token> out;
  print(node, out);
  return out;
}

}  // namespace plovis::syntax
