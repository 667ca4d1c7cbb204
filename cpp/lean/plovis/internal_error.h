// A fault inside the core must never take the compiler down; it becomes this error instead.
#pragma once

#include <string_view>
#include <vector>

#include "token/token.h"

namespace plovis {

// `::core::compile_error! { "internal error in plovis: <detail>" }` at the call site.
std::vector<Token> internal_error_tokens(std::string_view detail);

}  // namespace plovis
