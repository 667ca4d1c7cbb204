// One call's syntax tree: a flat arena of uniform node records. A node is a kind and a range of
// children; a child is a token of the input buffer (or of the tree's generated tokens), a whole
// token tree of the input (a macro's input, an attribute's arguments), or another node, each
// with the role it fills in its parent. Nothing is copied out of the input: children name
// tokens by index.
//
// Nodes are built bottom up (Builder) and never point upward. An edit appends nodes and
// generated tokens and gives a node a new child range (copy on write: the old range stays
// where it was, unused), so indices held by a pass stay valid across edits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/generated_tokens.h"
#include "token/token_buffer.h"
#include "util/hints.h"
#include "util/optional.h"
#include "util/pod_array.h"
#include "util/vec.h"

namespace plovis::syntax {

enum class Kind : std::uint8_t {
#define PLOVIS_NODE(Family, Type, roles) Type,
#include "syntax/node_kinds.def"
  Count
};

enum class Role : std::uint8_t {
#define PLOVIS_ROLE(Name) Name,
#include "syntax/roles.def"
  Count
};

const char* kind_name(Kind kind);
const char* role_name(Role role);

using NodeId = std::uint32_t;
using TokenId = std::uint32_t;

// What a child refers to.
enum class ChildKind : std::uint8_t {
  Token,  // one token
  Tree,   // a whole token tree of the input: a leaf, or a group from its Open to its Close
  Node,
};

// Plain records without default values, so the tree's arrays grow without initialising what
// is about to be written; `Child::token` and the like make one.
struct Child {
  std::uint32_t ref;
  Role role;
  ChildKind what;

  bool is_node() const { return what == ChildKind::Node; }
  bool is_token() const { return what == ChildKind::Token; }
  bool is_tree() const { return what == ChildKind::Tree; }

  static Child token(TokenId id, Role role) { return {id, role, ChildKind::Token}; }
  static Child tree(TokenId id, Role role) { return {id, role, ChildKind::Tree}; }
  static Child node(NodeId id, Role role) { return {id, role, ChildKind::Node}; }
};

struct Node {
  std::uint32_t first;  // index of the first child in the tree's child arena
  std::uint32_t count;
  Kind kind;
};

// Where a node's children lie in the tree's arena: positions, for a walk that keeps its own
// (the printer's) and reads each child with Tree::child_at.
struct ChildRange {
  std::uint32_t first;
  std::uint32_t end;
};

// A run of a node's children, for range-for. It holds positions, not addresses: each step
// reads the child from the tree's arena as it is then, and hands it out by value, so a loop
// whose body adds nodes (which may move the arena) still reads live children. The run is the
// node's as it was when taken; an edit gives the node a new run and leaves this one as it was.
class Children {
 public:
  class iterator {
   public:
    using value_type = Child;
    using difference_type = std::ptrdiff_t;
    iterator(const PodArray<Child>& arena, std::uint32_t at) : arena_(&arena), at_(at) {}
    Child operator*() const { return (*arena_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator& operator--() {
      --at_;
      return *this;
    }
    friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
    friend bool operator!=(iterator a, iterator b) { return a.at_ != b.at_; }
    // How many children lie between two positions of one run.
    friend std::uint32_t operator-(iterator a, iterator b) { return a.at_ - b.at_; }

   private:
    const PodArray<Child>* arena_;
    std::uint32_t at_;
  };

  Children(const PodArray<Child>& arena, std::uint32_t first, std::uint32_t count)
      : arena_(&arena), first_(first), count_(count) {}

  iterator begin() const { return {*arena_, first_}; }
  iterator end() const { return {*arena_, first_ + count_}; }
  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Child operator[](std::uint32_t i) const { return (*arena_)[first_ + i]; }

 private:
  const PodArray<Child>* arena_;
  std::uint32_t first_;
  std::uint32_t count_;
};

class Tree {
 public:
  explicit Tree(const TokenBuffer& input) : input_(&input) {}

  const TokenBuffer& input() const { return *input_; }

  // Token ids below the input's size name input tokens; the rest name generated tokens. The
  // reference stays valid while tokens and nodes are added.
  const Token& token(TokenId id) const {
    return id < input_->size() ? (*input_)[id] : generated_[id - input_->size()];
  }
  bool is_input_token(TokenId id) const { return id < input_->size(); }
  TokenId add_token(Token token);
  // The generated tokens, in id order from input().size() (the printer copies runs of them).
  const GeneratedTokens& generated() const { return generated_; }

  std::uint32_t node_count() const { return static_cast<std::uint32_t>(nodes_.size()); }
  Kind kind(NodeId n) const { return nodes_[n].kind; }
  Children children(NodeId n) const {
    const Node& node = nodes_[n];
    return {children_, node.first, node.count};
  }
  Child child(NodeId n, std::uint32_t index) const { return children_[nodes_[n].first + index]; }
  ChildRange range(NodeId n) const {
    const Node& node = nodes_[n];
    return {node.first, node.first + node.count};
  }
  Child child_at(std::uint32_t position) const { return children_[position]; }

  // The position among `n`'s children of the first with `role`.
  Optional<std::uint32_t> index_of(NodeId n, Role role) const {
    const Node& node = nodes_[n];
    for (std::uint32_t i = 0; i < node.count; ++i) {
      if (children_[node.first + i].role == role) return i;
    }
    return nullopt;
  }
  // The first child with `role`: a copy, which no growth of the tree can leave dangling.
  Optional<Child> find(NodeId n, Role role) const {
    const Node& node = nodes_[n];
    for (std::uint32_t i = 0; i < node.count; ++i) {
      const Child c = children_[node.first + i];
      if (c.role == role) return c;
    }
    return nullopt;
  }
  bool has(NodeId n, Role role) const { return static_cast<bool>(index_of(n, role)); }
  // The first child node with `role`.
  Optional<NodeId> node(NodeId n, Role role) const {
    const Optional<Child> c = find(n, role);
    if (!c || !c->is_node()) return nullopt;
    return c->ref;
  }
  // The first child token with `role`.
  Optional<TokenId> token_of(NodeId n, Role role) const {
    const Optional<Child> c = find(n, role);
    if (!c || c->is_node()) return nullopt;
    return c->ref;
  }
  // The child node or token with `role` that the grammar always gives a node of this kind
  // (a signature's generics, a path type's path). A missing one is a fault in the core: it
  // throws, which the entry reports as an internal error, instead of reading past the tree.
  NodeId required_node(NodeId n, Role role) const {
    const Optional<Child> c = find(n, role);
    if (!c || !c->is_node()) missing_child(n, role);
    return c->ref;
  }
  TokenId required_token(NodeId n, Role role) const {
    const Optional<Child> c = find(n, role);
    if (!c || c->is_node()) missing_child(n, role);
    return c->ref;
  }
  // Every child node with `role`, in order (the items of a list).
  Vec<NodeId> nodes(NodeId n, Role role) const;
  // The same without a list: how many there are, with the first `max` of them in `first`, and
  // the last of them.
  std::uint32_t first_nodes(NodeId n, Role role, NodeId* first, std::uint32_t max) const;
  Optional<NodeId> last_node(NodeId n, Role role) const;

  // A new node with the given children; its id.
  NodeId add_node(Kind kind, const Child* first, std::uint32_t count);
  NodeId add_node(Kind kind, const Vec<Child>& children) {
    return add_node(kind, children.data(), static_cast<std::uint32_t>(children.size()));
  }
  // Gives `n` a new child range (the old one is left unused).
  void set_children(NodeId n, const Vec<Child>& children);
  // Gives `n` a new child range that is its old one with `child` at `index`.
  void set_child(NodeId n, std::uint32_t index, Child child);
  // Gives `n` a new child range that is its old one with `items[0, count)` before the child
  // at `at` (or at the end). `items` must not be in the tree's own lists, which may move.
  void insert_children(NodeId n, std::uint32_t at, const Child* items, std::uint32_t count);
  void set_kind(NodeId n, Kind kind) { nodes_[n].kind = kind; }
  // With room for `more` children after them, for an edit that adds some.
  Vec<Child> copy_children(NodeId n, std::uint32_t more = 0) const {
    const Node& node = nodes_[n];
    Vec<Child> copy;
    copy.reserve(std::size_t{node.count} + more);
    const Child* first = children_.data() + node.first;
    copy.insert(copy.end(), first, first + node.count);
    return copy;
  }

  void reserve(std::uint32_t nodes, std::uint32_t children) {
    nodes_.reserve(nodes);
    children_.reserve(children);
  }

 private:
  friend class Builder;
  // Appends children to the arena; the index of the first.
  std::uint32_t append_children(const Child* first, std::uint32_t count);
  [[noreturn]] void missing_child(NodeId n, Role role) const;
  // add_node when an arena has to grow first.
  PLOVIS_COLD NodeId add_node_grown(Kind kind, const Child* first, std::uint32_t count);

  const TokenBuffer* input_;
  GeneratedTokens generated_;
  PodArray<Node> nodes_;
  PodArray<Child> children_;
};

#ifdef PLOVIS_CHECK_ROLES
// Throws a Fault if a child's role is not one that node_kinds.def declares for `kind`. The
// tree calls it on every node it makes and every child list it gives a node, the parser's
// (Builder::finish) and the expander's alike.
void check_declared_roles(Kind kind, const Child* first, std::uint32_t count);
#endif

// Bottom-up construction. Children of the nodes being built wait on a stack; `finish` makes
// the children pushed since a checkpoint into one node, which takes their place on the stack
// as a single child. A postfix or binary chain wraps a finished node by finishing again from
// the checkpoint taken before it.
class Builder {
 public:
  using Checkpoint = std::uint32_t;

  explicit Builder(Tree& tree) : tree_(tree) {}

  Checkpoint start() const { return static_cast<Checkpoint>(stack_.size()); }
  void token(TokenId id, Role role) { stack_.push_back(Child::token(id, role)); }
  void tree(TokenId open, Role role) { stack_.push_back(Child::tree(open, role)); }
  void push(Child child) { stack_.push_back(child); }
  // Children pushed since `cp` become a node of `kind`, pushed in their place with `role`.
  NodeId finish(Kind kind, Checkpoint cp, Role role) {
    const NodeId id = tree_.add_node(kind, stack_.data() + cp, size() - cp);
    stack_.resize_down(cp);
    stack_.push_back(Child::node(id, role));
    return id;
  }
  // Drops everything pushed since `cp` (a failed speculation).
  void rollback(Checkpoint cp) { stack_.resize_down(cp); }
  // The role of the child pushed last, for a node whose place is known only afterwards.
  void set_last_role(Role role) { stack_.back().role = role; }
  void set_role(std::uint32_t index, Role role) { stack_[index].role = role; }
  // Copies: the stack moves as it grows.
  Child last() const { return stack_.back(); }
  Child pop() {
    Child c = stack_.back();
    stack_.pop_back();
    return c;
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(stack_.size()); }
  Child at(std::uint32_t i) const { return stack_[i]; }

 private:
  Tree& tree_;
  PodArray<Child> stack_;
};

}  // namespace plovis::syntax
