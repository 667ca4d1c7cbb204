/*
 * Keeps each node as a small header (first, count, kind) over a run in one child arena shared by
 * the whole tree. Adding a node appends its children, then its header, whose index is the NodeId.
 * Edits write a new run at the arena's end and repoint the header, so the NodeId holds and parents
 * referring to it need no change; the old run stays behind. Lookups by role scan a node's run in
 * order.
 */
#include "syntax/tree.h"

#include <cstring>

#include "util/fault.h"

namespace plovis::syntax {

namespace {

// Indexed by the numeric Kind, so entries must follow the enum's order.
constexpr const char* kKindNames[] = {
#define PLOVIS_NODE(Family, Type, roles) #Type,
#include "syntax/node_kinds.def"
};

constexpr const char* kRoleNames[] = {
#define PLOVIS_ROLE(Name) #Name,
#include "syntax/roles.def"
};

}  // namespace

const char* kind_name(Kind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < static_cast<std::size_t>(Kind::Count) ? kKindNames[i] : "?";
}

const char* role_name(Role role) {
  const auto i = static_cast<std::size_t>(role);
  return i < static_cast<std::size_t>(Role::Count) ? kRoleNames[i] : "?";
}

TokenId Tree::add_token(Token token) {
  // Generated ids continue after the input's: with 100 input tokens and 3 generated, the next id
  // is 103. It is taken before the push, which raises the size.
  const TokenId id = input_->size() + generated_.size();
  generated_.push_back(std::move(token));
  return id;
}

Vec<NodeId> Tree::nodes(NodeId n, Role role) const {
  Vec<NodeId> out;
  for (const Child& c : children(n)) {
    if (c.role == role && c.is_node()) out.push_back(c.ref);
  }
  return out;
}

// Returns the number of matches, not of ids written: three matches with `max` 2 fill two slots and
// return 3, so a caller must not read `first` up to the result unchecked.
std::uint32_t Tree::first_nodes(NodeId n, Role role, NodeId* first, std::uint32_t max) const {
  std::uint32_t count = 0;
  for (const Child& c : children(n)) {
    if (c.role != role || !c.is_node()) continue;
    if (count < max) first[count] = c.ref;
    ++count;
  }
  return count;
}

Optional<NodeId> Tree::last_node(NodeId n, Role role) const {
  const Children c = children(n);
  // Decrementing inside the body lets the unsigned index stop at 0 without wrapping; an empty node
  // skips the loop.
  for (std::uint32_t i = c.size(); i != 0;) {
    const Child p = c[--i];
    if (p.role == role && p.is_node()) return p.ref;
  }
  return nullopt;
}

std::uint32_t Tree::append_children(const Child* first, std::uint32_t count) {
  return children_.append(first, count);
}

void Tree::missing_child(NodeId n, Role role) const {
  throw Fault("syntax tree: a ", kind_name(kind(n)), " without its ", role_name(role));
}

NodeId Tree::add_node(Kind kind, const Child* first, std::uint32_t count) {
#ifdef PLOVIS_CHECK_ROLES
  check_declared_roles(kind, first, count);
#endif
  // Made for nearly every token parsed: the common case calls nothing.
  if (!children_.has_room(count) || !nodes_.has_room(1)) return add_node_grown(kind, first, count);
  const std::uint32_t at = children_.append_in_room(first, count);
  nodes_.push_back_in_room(Node{at, count, kind});
  return static_cast<NodeId>(nodes_.size() - 1);
}

NodeId Tree::add_node_grown(Kind kind, const Child* first, std::uint32_t count) {
  const std::uint32_t at = children_.append(first, count);
  nodes_.push_back(Node{at, count, kind});
  return static_cast<NodeId>(nodes_.size() - 1);
}

void Tree::set_child(NodeId n, std::uint32_t index, Child child) {
#ifdef PLOVIS_CHECK_ROLES
  check_declared_roles(kind(n), &child, 1);
#endif
  // Copied by value; the header itself changes only at the end.
  const Node node = nodes_[n];
  if (index >= node.count) throw Fault("syntax tree: a ", kind_name(node.kind), " edited past its children");
  // The room first: the range copied is in the arena that may grow for it.
  Child* copy = children_.extend(node.count);
  std::memcpy(copy, children_.data() + node.first, std::size_t{node.count} * sizeof(Child));
  copy[index] = child;
  nodes_[n].first = static_cast<std::uint32_t>(copy - children_.data());
}

void Tree::insert_children(NodeId n, std::uint32_t at, const Child* items, std::uint32_t count) {
#ifdef PLOVIS_CHECK_ROLES
  check_declared_roles(kind(n), items, count);
#endif
  const Node node = nodes_[n];
  if (at > node.count) throw Fault("syntax tree: a ", kind_name(node.kind), " edited past its children");
  // As in set_child, the room first. `items` is never in the arena.
  Child* copy = children_.extend(node.count + count);
  const Child* old = children_.data() + node.first;
  std::memcpy(copy, old, std::size_t{at} * sizeof(Child));
  std::memcpy(copy + at, items, std::size_t{count} * sizeof(Child));
  // Inserting x, y at 1 into a, b, c copies a, then x, y, then b, c: a run of 5. With `at` equal
  // to the count this tail is empty and the items go last.
  std::memcpy(copy + at + count, old + at, std::size_t{node.count - at} * sizeof(Child));
  nodes_[n].first = static_cast<std::uint32_t>(copy - children_.data());
  nodes_[n].count = node.count + count;
}

void Tree::set_children(NodeId n, const Vec<Child>& children) {
#ifdef PLOVIS_CHECK_ROLES
  check_declared_roles(kind(n), children.data(), static_cast<std::uint32_t>(children.size()));
#endif
  const auto count = static_cast<std::uint32_t>(children.size());
  // Replaces the whole list, whatever its old length; the kind stays.
  nodes_[n].first = append_children(children.data(), count);
  nodes_[n].count = count;
}

}  // namespace plovis::syntax
