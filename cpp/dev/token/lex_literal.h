// Scanners for the literal tokens of Rust source text: numbers, quoted and raw strings,
// characters and bytes, each with an optional suffix. Each takes the text and the offset where
// the literal starts and gives the offset just past it, or the first error. They follow the
// compiler's own rules for where a literal ends (`1..2`, `1.foo()` and `1.` differ).
#pragma once

#include <cstddef>
#include "util/optional.h"
#include <string>
#include <string_view>

namespace plovis::lexer {

struct ScanError {
  std::string message;
  std::size_t offset = 0;
};

struct Scan {
  std::size_t end = 0;
  plovis::Optional<ScanError> error;

  static Scan ok(std::size_t end) { return {end, plovis::nullopt}; }
  static Scan fail(std::string message, std::size_t offset) {
    return {offset, ScanError{std::move(message), offset}};
  }
};

enum class QuoteKind { Str, ByteStr, CStr, Char, Byte };

// Offset past the identifier characters starting at `pos` (none is fine).
std::size_t scan_ident_continue(std::string_view src, std::size_t pos);

// `pos` at the first digit.
Scan scan_number(std::string_view src, std::size_t pos);

// `pos` at the opening quote, after any `b` or `c` prefix.
Scan scan_quoted(std::string_view src, std::size_t pos, QuoteKind kind);

// `pos` at the `r`, after any `b` or `c` prefix.
Scan scan_raw_string(std::string_view src, std::size_t pos, QuoteKind kind);

// Checks the characters and escapes between the quotes of a literal. `begin`/`end` delimit the
// body in `src`, so errors carry offsets into the file.
plovis::Optional<ScanError> check_literal_body(std::string_view src, std::size_t begin,
                                            std::size_t end, QuoteKind kind, bool raw);

}  // namespace plovis::lexer
