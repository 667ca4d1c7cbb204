#include "syntax/walk.h"

#include <algorithm>
#include <string_view>

namespace plovis::syntax {

void append_token_ids(const Tree& tree, const Child& child, std::vector<TokenId>& out) {
  switch (child.what) {
    case ChildKind::Token:
      out.push_back(child.ref);
      break;
    case ChildKind::Tree: {
      const TokenBuffer& input = tree.input();
      const std::uint32_t end = input[child.ref].is_open() ? input.match(child.ref) + 1 : child.ref + 1;
      for (std::uint32_t i = child.ref; i < end; ++i) out.push_back(i);
      break;
    }
    case ChildKind::Node:
      append_token_ids(tree, child.ref, out);
      break;
  }
}

void append_token_ids(const Tree& tree, NodeId node, std::vector<TokenId>& out) {
  for (const Child& c : tree.children(node)) append_token_ids(tree, c, out);
}

Optional<TokenId> first_token(const Tree& tree, NodeId node) {
  for (const Child& c : tree.children(node)) {
    if (!c.is_node()) return c.ref;
    if (Optional<TokenId> t = first_token(tree, c.ref)) return t;
  }
  return std::nullopt;
}

bool has_ident_in(const Tree& tree, NodeId node, Role role, const char* name) {
  std::vector<TokenId> ids;
  for (const Child& c : tree.children(node)) {
    if (c.role == role) append_token_ids(tree, c, ids);
  }
  // Groups are flat in a token list, so every depth is one scan; literals never match.
  const std::string_view text(name);
  return std::any_of(ids.begin(), ids.end(),
                     [&](TokenId id) { return tree.token(id).is_ident(text); });
}

std::size_t find_role(const std::vector<Child>& children, Role role) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role == role) return i;
  }
  return kNoChild;
}

void remove_role(std::vector<Child>& children, Role role) {
  children.erase(std::remove_if(children.begin(), children.end(),
                                [role](const Child& c) { return c.role == role; }),
                 children.end());
}

void replace_child(Tree& tree, NodeId parent, std::uint32_t index, Child child) {
  std::vector<Child> children = tree.copy_children(parent);
  children[index] = child;
  tree.set_children(parent, children);
}

}  // namespace plovis::syntax
