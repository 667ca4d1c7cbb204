#include "syntax/print.h"

#include <algorithm>

namespace plovis::syntax {

namespace {

// Calls `leaf` for each child under `rest` that is no node (a token or a whole token tree), in
// order, without recursing: nodes are entered through an explicit stack.
template <typename Leaf>
void for_each_leaf(const Tree& tree, ChildRange rest, Leaf&& leaf) {
  // The rest of each node being printed, the innermost last.
  Vec<ChildRange> stack;
  for (;;) {
    if (rest.first == rest.end) {
      if (stack.empty()) break;
      rest = stack.back();
      stack.pop_back();
      continue;
    }
    const Child child = tree.child_at(rest.first++);
    if (child.what == ChildKind::Node) {
      // A copy goes on the stack: `rest` itself, its address never taken, stays in registers.
      if (rest.first != rest.end) stack.push_back(rest);
      rest = tree.range(child.ref);
      continue;
    }
    leaf(child);
  }
}

// Appends copies of the tokens under a run of children, a run of tokens at a time: consecutive
// children very often name consecutive tokens of one store (a parsed stretch of the input,
// whole groups, the tokens a quote made one after another). Addresses are printed below, each
// as its child is met.
class Printer {
 public:
  Printer(const Tree& tree, Vec<Token>& out)
      : input_(tree.input().tokens().data()),
        generated_(tree.generated()),
        input_size_(tree.input().size()),
        out_(out) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Appends the leaves that `walk` hands, one by one, to the function it is given.
  template <typename Walk>
  void run(const Tree& tree, Walk&& walk) {
    const TokenBuffer& input = tree.input();
    // Tokens [begin, end) of one store, all input tokens or all generated ones, not yet
    // appended.
    TokenId begin = 0;
    TokenId end = 0;
    walk([&](const Child& child) {
      TokenId to = child.ref + 1;
      if (child.what == ChildKind::Tree && input[child.ref].is_open()) to = input.match(child.ref) + 1;
      if (child.ref == end && end != input_size_) {
        end = to;
      } else {
        append(begin, end);
        begin = child.ref;
        end = to;
      }
    });
    append(begin, end);
  }

 private:
  void append(TokenId begin, TokenId end) {
    if (begin < input_size_) return copy(input_ + begin, end - begin);
    // A run of generated tokens may span their blocks.
    for (TokenId at = begin - input_size_, last = end - input_size_; at != last;) {
      const std::uint32_t n = std::min(last - at, generated_.contiguous_from(at));
      copy(&generated_[at], n);
      at += n;
    }
  }
  void copy(const Token* first, std::size_t n) {
    out_.make_room(n);
    for (std::size_t k = 0; k < n; ++k) out_.emplace_back_in_room(first[k]);
  }

  const Token* input_;
  const GeneratedTokens& generated_;
  const TokenId input_size_;
  Vec<Token>& out_;
};

// Hands `leaf` the leaves of `child`: itself when it is a token or a token tree.
template <typename Leaf>
void for_each_leaf_of(const Tree& tree, const Child& child, Leaf&& leaf) {
  if (child.is_node()) {
    for_each_leaf(tree, tree.range(child.ref), leaf);
  } else {
    leaf(child);
  }
}

// Appends the address of each token of the leaves that `walk` hands: addresses need no runs,
// each is written as its child is met.
template <typename Walk>
void print_addresses(const Tree& tree, PodArray<const Token*>& out, Walk&& walk) {
  const TokenBuffer& input = tree.input();
  const Token* const input_tokens = input.tokens().data();
  const GeneratedTokens& generated = tree.generated();
  const TokenId input_size = input.size();
  walk([&](const Child& child) {
    if (child.ref >= input_size) {
      *out.extend(1) = &generated[child.ref - input_size];
      return;
    }
    // A whole token tree of the input is its tokens through the group's close.
    const std::uint32_t n = child.what == ChildKind::Tree && input_tokens[child.ref].is_open()
                                ? input.match(child.ref) + 1 - child.ref
                                : 1;
    const Token** to = out.extend(n);
    for (std::uint32_t k = 0; k < n; ++k) to[k] = input_tokens + child.ref + k;
  });
}

}  // namespace

void print(const Tree& tree, const Child& child, Vec<Token>& out) {
  Printer(tree, out).run(tree, [&](auto&& leaf) { for_each_leaf_of(tree, child, leaf); });
}

void print(const Tree& tree, NodeId node, Vec<Token>& out) {
  Printer(tree, out).run(tree, [&](auto&& leaf) { for_each_leaf(tree, tree.range(node), leaf); });
}

void print(const Tree& tree, NodeId node, PodArray<const Token*>& out) {
  print_addresses(tree, out, [&](auto&& leaf) { for_each_leaf(tree, tree.range(node), leaf); });
}

void print(const Tree& tree, const Child& child, PodArray<const Token*>& out) {
  print_addresses(tree, out, [&](auto&& leaf) { for_each_leaf_of(tree, child, leaf); });
}

}  // namespace plovis::syntax
