// The attribute's entry: argument tokens and item tokens in, the expanded item or a single
// `::core::compile_error!` invocation out. Both the compiler shim and the tools call it.
#pragma once

#include "syntax/tree.h"
#include "token/token.h"
#include "token/token_buffer.h"
#include "util/optional.h"
#include "util/pod_array.h"
#include "util/stack_budget.h"
#include "util/vec.h"

namespace plovis {

// `stack` is the stack the call may use; input nested too deeply for it gets a compile_error!.
Vec<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item, StackBudget stack);
// The same with the parser's own stack guard, for callers on an ordinary thread.
Vec<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item);

// The same answer without copying it: the tokens stay in the syntax tree (or the error) they
// were made in, which the expansion keeps, and tokens() gives each one's address in order. For
// a caller that reads the answer once, as the C ABI does to encode it. `item` must outlive it.
class Expansion {
 public:
  Expansion(const TokenBuffer& args, const TokenBuffer& item, StackBudget stack);
  // Not copied or moved: the tree refers to the flattened item, and the answer to both.
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  const PodArray<const Token*>& tokens() const { return tokens_; }

  // What an expansion keeps: the item as parsed and its tree, or, when it failed, the error.
  struct State {
    Optional<TokenBuffer> flattened;
    Optional<syntax::Tree> tree;
    syntax::NodeId node = 0;
    // The whole answer when there is no tree.
    Vec<Token> error;
  };

 private:
  State state_;
  PodArray<const Token*> tokens_;
};

}  // namespace plovis
