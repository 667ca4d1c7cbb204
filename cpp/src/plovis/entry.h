// The attribute's entry: argument tokens and item tokens in, the expanded item or a single
// `::core::compile_error!` invocation out. Both the compiler shim and the tools call it.
#pragma once

#include <vector>

#include "token/token.h"
#include "token/token_buffer.h"
#include "util/stack_budget.h"

namespace plovis {

// `stack` is the stack the call may use; input nested too deeply for it gets a compile_error!.
std::vector<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item,
                                 StackBudget stack);
// The same with the parser's own stack guard, for callers on an ordinary thread.
std::vector<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item);

}  // namespace plovis
