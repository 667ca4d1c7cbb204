#include "syntax/tree.h"

#include <algorithm>

namespace plovis::syntax {

namespace {

constexpr const char* kKindNames[] = {
#define PLOVIS_NODE(Family, Type, hook) #Type,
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
  // An expansion writes about three tokens per input token; room for that at the first one
  // spares the copies of the doubling steps (a token is 64 bytes).
  if (generated_.capacity() == 0) generated_.reserve(4 * std::size_t{input_->size()} + 64);
  generated_.push_back(std::move(token));
  return input_->size() + static_cast<TokenId>(generated_.size() - 1);
}

std::vector<NodeId> Tree::nodes(NodeId n, Role role) const {
  std::vector<NodeId> out;
  for (const Child& c : children(n)) {
    if (c.role == role && c.is_node()) out.push_back(c.ref);
  }
  return out;
}

std::uint32_t Tree::append_children(const Child* first, std::uint32_t count) {
  const auto at = static_cast<std::uint32_t>(children_.size());
  // Room first, then a plain loop: a node has a handful of children, where the generic range
  // insert costs more than the copying.
  if (children_.capacity() - at < count) {
    children_.reserve(std::max(2 * children_.capacity(), std::size_t{at} + count));
  }
  for (std::uint32_t k = 0; k < count; ++k) children_.push_back(first[k]);
  return at;
}

NodeId Tree::add_node(Kind kind, const Child* first, std::uint32_t count) {
  const std::uint32_t at = append_children(first, count);
  nodes_.push_back(Node{at, count, kind});
  return static_cast<NodeId>(nodes_.size() - 1);
}

void Tree::set_children(NodeId n, const std::vector<Child>& children) {
  const auto count = static_cast<std::uint32_t>(children.size());
  nodes_[n].first = append_children(children.data(), count);
  nodes_[n].count = count;
}

NodeId Builder::finish(Kind kind, Checkpoint cp, Role role) {
  const NodeId id = tree_.add_node(kind, stack_.data() + cp, size() - cp);
  stack_.resize(cp);
  stack_.push_back(Child::node(id, role));
  return id;
}

}  // namespace plovis::syntax
