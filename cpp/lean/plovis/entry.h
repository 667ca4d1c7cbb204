// The attribute's entry: argument tokens and item tokens in, the expanded item or a single
// `::core::compile_error!` invocation out. Both the compiler shim and the tools call it.
#pragma once

#include <vector>

#include "token/token.h"
#include "token/token_buffer.h"

namespace plovis {

std::vector<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item);

}  // namespace plovis
