// Validation of the body of a literal, as the compiler does it while lexing: escapes must be
// known and in range, byte literals ASCII, C strings free of NUL, character literals exactly one
// character, and no bare carriage return anywhere.
#include <string>

#include "token/lex_chars.h"
#include "token/lex_literal.h"

namespace plovis::lexer {
namespace {

bool is_byte_kind(QuoteKind k) { return k == QuoteKind::Byte || k == QuoteKind::ByteStr; }
bool is_single(QuoteKind k) { return k == QuoteKind::Char || k == QuoteKind::Byte; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Escape {
  // Offset just past the escape. On failure it stays at the backslash, so `error` has to be
  // checked before moving on to `end`.
  std::size_t end = 0;
  // The value the escape stands for, to check NUL in C strings; -1 for a line continuation.
  long value = 0;
  plovis::Optional<ScanError> error;
};

// `i` is at the backslash.
Escape scan_escape(std::string_view s, std::size_t i, std::size_t end, QuoteKind kind) {
  const auto fail = [&](std::string message) {
    return Escape{i, 0, ScanError{std::move(message), i}};
  };
  if (i + 1 >= end) return fail("invalid trailing slash in literal");
  char c = s[i + 1];
  switch (c) {
    case 'n': return {i + 2, '\n', {}};
    case 'r': return {i + 2, '\r', {}};
    case 't': return {i + 2, '\t', {}};
    case '\\': return {i + 2, '\\', {}};
    case '0': return {i + 2, 0, {}};
    case '\'': return {i + 2, '\'', {}};
    case '"': return {i + 2, '"', {}};
    case 'x': {
      // The bounds are those of the literal's body, so a short escape such as `\x4` at its end
      // yields -1 for the missing digit and does not read the closing quote.
      int hi = i + 2 < end ? hex_value(s[i + 2]) : -1;
      int lo = i + 3 < end ? hex_value(s[i + 3]) : -1;
      if (hi < 0 || lo < 0) return fail("invalid character in numeric character escape");
      long v = hi * 16 + lo;
      // `\x7F` is 127 and fits everywhere. `\x80` is 8 * 16 + 0 = 128, which only byte and C
      // string kinds accept, as there it means a raw byte and not a character.
      if (v > 0x7F && kind != QuoteKind::Byte && kind != QuoteKind::ByteStr && kind != QuoteKind::CStr) {
        return fail("out of range hex escape");
      }
      return {i + 4, v, {}};
    }
    case 'u': {
      if (is_byte_kind(kind)) return fail("unicode escape in byte string");
      std::size_t j = i + 2;
      if (j >= end || s[j] != '{') return fail("incorrect unicode escape sequence");
      ++j;
      long v = 0;
      int digits = 0;
      bool closed = false;
      for (; j < end; ++j) {
        if (s[j] == '}') {
          closed = true;
          ++j;
          break;
        }
        if (s[j] == '_') {
          if (digits == 0) return fail("invalid start of unicode escape: `_`");
          continue;
        }
        int h = hex_value(s[j]);
        if (h < 0) return fail("invalid character in unicode escape");
        // Stopping at the seventh digit, even after leading zeros, keeps `v` at or below 0xFFFFFF,
        // so it cannot overflow a 32-bit long. The range check after the loop is still needed,
        // since six digits can exceed 0x10FFFF.
        if (++digits > 6) return fail("overlong unicode escape");
        v = v * 16 + h;
      }
      if (!closed) return fail("unterminated unicode escape");
      if (digits == 0) return fail("empty unicode escape");
      if (v > 0x10FFFF) return fail("invalid unicode character escape");
      if (v >= 0xD800 && v <= 0xDFFF) return fail("unicode escape must not be a surrogate");
      return {j, v, {}};
    }
    case '\n':
      // Leaves the switch and ends in the unknown escape error, because a character or byte
      // literal cannot be continued on the next line.
      if (is_single(kind)) break;
      {
        // A line continuation skips the newline and the whitespace that follows.
        std::size_t j = i + 2;
        while (j < end && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        return {j, -1, {}};
      }
    default:
      break;
  }
  // The compiler points at the character after the backslash.
  Utf8Char u = decode_utf8(s, i + 1);
  std::string shown = u.length ? std::string(s.substr(i + 1, u.length)) : std::string(1, c);
  return Escape{i, 0, ScanError{"unknown character escape: `" + shown + "`", i + 1}};
}

}  // namespace

// `begin` and `end` bound the text between the quotes, as offsets into `s`. Each turn of the loop
// consumes one escape or one UTF-8 character and returns the first error met. With `raw` set a
// backslash is an ordinary character. Single-character kinds need `begin` to be at least 1,
// because one error points at the quote before it.
plovis::Optional<ScanError> check_literal_body(std::string_view s, std::size_t begin,
                                            std::size_t end, QuoteKind kind, bool raw) {
  std::size_t count = 0;
  std::size_t i = begin;
  while (i < end) {
    const std::size_t char_start = i;
    char c = s[i];
    long value;
    if (c == '\\' && !raw) {
      Escape e = scan_escape(s, i, end, kind);
      if (e.error) return e.error;
      i = e.end;
      // A continuation stands for no character, so it is neither counted nor checked for NUL.
      if (e.value == -1) continue;
      value = e.value;
    } else {
      Utf8Char u = decode_utf8(s, i);
      if (u.length == 0) return ScanError{"invalid UTF-8 in literal", i};
      if (c == '\r') return ScanError{"bare CR not allowed in string, use `\\r` instead", i};
      if (u.code >= 0x80 && is_byte_kind(kind)) {
        return ScanError{"non-ASCII character in byte literal", i};
      }
      if (is_single(kind) && (c == '\n' || c == '\t' || c == '\'')) {
        return ScanError{"character constant must be escaped", i};
      }
      value = static_cast<long>(u.code);
      i += u.length;
    }
    if (kind == QuoteKind::CStr && value == 0) {
      return ScanError{"null characters in C string literals are not supported", char_start};
    }
    ++count;
  }
  // The count is in code points, so a letter followed by a combining accent counts as 2 and is
  // refused. An empty body is reported where the character should be, a long one at its opening
  // quote.
  if (is_single(kind) && count != 1) {
    if (count == 0) return ScanError{"empty character literal", begin};
    return ScanError{"character literal may only contain one codepoint", begin - 1};
  }
  return plovis::nullopt;
}

}  // namespace plovis::lexer
