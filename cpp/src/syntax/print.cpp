#include "syntax/print.h"

namespace plovis::syntax {

void print(const Tree& tree, const Child& child, std::vector<Token>& out) {
  switch (child.what) {
    case ChildKind::Token:
      out.push_back(tree.token(child.ref));
      break;
    case ChildKind::Tree: {
      const TokenBuffer& input = tree.input();
      const std::uint32_t end = input[child.ref].is_open() ? input.match(child.ref) + 1 : child.ref + 1;
      out.insert(out.end(), input.tokens().begin() + child.ref, input.tokens().begin() + end);
      break;
    }
    case ChildKind::Node:
      print(tree, child.ref, out);
      break;
  }
}

void print(const Tree& tree, NodeId node, std::vector<Token>& out) {
  for (const Child& child : tree.children(node)) print(tree, child, out);
}

}  // namespace plovis::syntax
