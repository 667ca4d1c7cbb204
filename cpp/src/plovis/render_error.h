// An error becomes `::core::compile_error! { "message" }`: the path and `!` at the error's
// start span, the braces and the literal at its end span, so the compiler underlines the range.
#pragma once

#include "token/token.h"
#include "util/result.h"
#include "util/vec.h"

namespace plovis {

Vec<Token> render_error(const SyntaxError& error);

}  // namespace plovis
