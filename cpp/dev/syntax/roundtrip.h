// The round-trip check of the parser and printer over a whole source file: parsing the tokens
// as a File and printing the tree must give back the same tokens (kind, text, spacing,
// delimiters and spans), in the same order. Tools and the corpus test run it over real code.
#pragma once

#include <cstddef>

#include "token/token.h"
#include "util/result.h"
#include "util/vec.h"

namespace plovis::syntax {

// What a successful round trip covered.
struct RoundTripStats {
  std::size_t tokens = 0;
  std::size_t items = 0;
};

// Parses `tokens` as a file and compares the printed tree with them. The error is the parse
// error, or a message at the span of the first token that differs (or of the last token
// when one side is shorter), or one about unbalanced delimiters.
Result<RoundTripStats> check_file_roundtrip(const Vec<Token>& tokens);

}  // namespace plovis::syntax
