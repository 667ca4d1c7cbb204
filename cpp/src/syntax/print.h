// Printing appends a node's tokens, in source order and with their own spans, to a flat token
// vector. It never picks a span: generated tokens carry the spans they were made with.
#pragma once

#include "syntax/tree.h"
#include "util/pod_array.h"
#include "util/vec.h"

namespace plovis::syntax {

void print(const Tree& tree, NodeId node, Vec<Token>& out);
// One child: a token, a whole token tree, or a node.
void print(const Tree& tree, const Child& child, Vec<Token>& out);
// The same tokens, each by its address in the tree's input or generated store: for a reader
// that goes through them once while the tree and its input stand unchanged.
void print(const Tree& tree, NodeId node, PodArray<const Token*>& out);
void print(const Tree& tree, const Child& child, PodArray<const Token*>& out);

inline Vec<Token> to_tokens(const Tree& tree, NodeId node) {
  Vec<Token> out;
  print(tree, node, out);
  return out;
}

}  // namespace plovis::syntax
