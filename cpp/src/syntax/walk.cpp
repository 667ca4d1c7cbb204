/*
 * Recursive descents that collect, find or search for the tokens under a child or node, with a few
 * edits on child lists. The overloads taking a child switch on what it refers to, those taking a
 * node loop over its children, and the two call each other down to the tokens. A `Tree` child is
 * scanned directly in the input buffer, while a `Token` child may be a generated one and is read
 * through the tree. `replace_child` alone changes the tree; `find_role` and `remove_role` work on
 * a list the caller holds.
 */
#include "syntax/walk.h"

#include "util/str.h"

namespace plovis::syntax {

void append_token_ids(const Tree& tree, const Child& child, Vec<TokenId>& out) {
  switch (child.what) {
    case ChildKind::Token:
      out.push_back(child.ref);
      break;
    case ChildKind::Tree: {
      const TokenBuffer& input = tree.input();
      // `match` gives the index of the Close, and the `+ 1` takes it in: a group from 4 to 7 gives
      // end 8, a leaf at 4 gives end 5.
      const std::uint32_t end = input[child.ref].is_open() ? input.match(child.ref) + 1 : child.ref + 1;
      for (std::uint32_t i = child.ref; i < end; ++i) out.push_back(i);
      break;
    }
    case ChildKind::Node:
      append_token_ids(tree, child.ref, out);
      break;
  }
}

void append_token_ids(const Tree& tree, NodeId node, Vec<TokenId>& out) {
  for (const Child& c : tree.children(node)) append_token_ids(tree, c, out);
}

Optional<TokenId> first_token(const Tree& tree, NodeId node) {
  for (const Child& c : tree.children(node)) {
    if (!c.is_node()) return c.ref;
    // A child node without tokens does not end the search; its next sibling is tried.
    if (Optional<TokenId> t = first_token(tree, c.ref)) return t;
  }
  return nullopt;
}

Optional<TokenId> last_token(const Tree& tree, NodeId node) {
  const Children children = tree.children(node);
  // The index is unsigned, so it is decremented inside the body: three children are read as 2, 1,
  // 0, and an empty node skips the loop.
  for (std::uint32_t i = children.size(); i != 0;) {
    const Child c = children[--i];
    switch (c.what) {
      case ChildKind::Token:
        return c.ref;
      case ChildKind::Tree: {
        // A token tree ends with its group's close.
        const TokenBuffer& input = tree.input();
        return input[c.ref].is_open() ? input.match(c.ref) : c.ref;
      }
      case ChildKind::Node:
        if (Optional<TokenId> t = last_token(tree, c.ref)) return t;
        break;
    }
  }
  return nullopt;
}

bool contains_ident(const Tree& tree, const Child& child, Str name) {
  switch (child.what) {
    case ChildKind::Token:
      return tree.token(child.ref).is_ident(name);
    case ChildKind::Tree: {
      // Groups are flat in the input, so every depth is one scan; literals never match.
      const TokenBuffer& input = tree.input();
      const std::uint32_t end = input[child.ref].is_open() ? input.match(child.ref) + 1 : child.ref + 1;
      for (std::uint32_t i = child.ref; i < end; ++i) {
        if (input[i].is_ident(name)) return true;
      }
      return false;
    }
    case ChildKind::Node:
      return contains_ident(tree, child.ref, name);
  }
  return false;
}

bool contains_ident(const Tree& tree, NodeId node, Str name) {
  for (const Child& c : tree.children(node)) {
    if (contains_ident(tree, c, name)) return true;
  }
  return false;
}

bool has_ident_in(const Tree& tree, NodeId node, Role role, const char* name) {
  for (const Child& c : tree.children(node)) {
    // The role filters direct children only; below a matching child, tokens of any role count.
    if (c.role == role && contains_ident(tree, c, name)) return true;
  }
  return false;
}

std::size_t find_role(const Vec<Child>& children, Role role) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].role == role) return i;
  }
  return kNoChild;
}

void remove_role(Vec<Child>& children, Role role) {
  std::size_t kept = 0;
  for (const Child& c : children) {
    // `kept` never passes the child being read, so compacting in place overwrites nothing unread
    // and keeps the order.
    if (c.role != role) children[kept++] = c;
  }
  children.resize(kept);
}

void replace_child(Tree& tree, NodeId parent, std::uint32_t index, Child child) {
  tree.set_child(parent, index, child);
}

}  // namespace plovis::syntax
