// Tokens printed back as Rust source text that lexes to the same tokens (spans aside): one
// space between tokens, none after a joint punctuation (so `->`, `::` and `'a` come back
// whole). Invisible groups print their contents only.
#pragma once

#include <string>

#include "token/token.h"
#include "util/vec.h"

namespace plovis {

std::string tokens_to_source(const Vec<Token>& tokens);

}  // namespace plovis
