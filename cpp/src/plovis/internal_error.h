// A fault inside the core must never take the compiler down; it becomes this error instead.
#pragma once

#include "util/str.h"

#include "token/token.h"
#include "util/vec.h"

namespace plovis {

// `::core::compile_error! { "internal error in plovis: <detail>" }` at the call site.
Vec<Token> internal_error_tokens(Str detail);

}  // namespace plovis
