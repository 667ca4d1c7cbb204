// Rust source text to tokens, exactly as the compiler hands them to a procedural macro: one
// character per punctuation token with its spacing, groups as Open..Close, lifetimes as a joint
// `'` and an identifier, doc comments as `#[doc = "..."]` attributes, comments and whitespace
// dropped. Spans are numbered as the shim numbers them (see token/wire.h), so a lexed file
// survives `encode_input` and `decode_input` unchanged. Used by tools, tests, fuzzers and
// benchmarks, never inside the compiler.
#pragma once

#include <string_view>

#include "token/source_map.h"
#include "token/token.h"
#include "util/result.h"
#include "util/vec.h"

namespace plovis {

struct LexedFile {
  Vec<Token> tokens;
  // The position of every handle the tokens carry.
  SourceMap source_map;
};

// Lexes a whole file. Errors (unbalanced delimiters, unterminated literals or comments,
// invalid characters or escapes) carry a span whose handle `map` places at the fault; `map`
// also receives the positions of all tokens lexed before it.
Result<Vec<Token>> lex(std::string_view source, SourceMap& map);

// As above, keeping the map with the tokens. The error's span cannot be placed then; use the
// other form to report where lexing failed.
Result<LexedFile> lex(std::string_view source);

}  // namespace plovis
