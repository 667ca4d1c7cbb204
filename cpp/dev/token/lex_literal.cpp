// Where number, string, raw string and character literals end, following the compiler's
// lexer; their bodies are checked by lex_escape.cpp.
#include "token/lex_literal.h"

#include "token/lex_chars.h"

namespace plovis::lexer {
namespace {

// Reads past the end give NUL, so lookahead needs no bounds checks; NUL matches none of the
// characters the scanners test for.
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool ident_start_at(std::string_view s, std::size_t i) {
  Utf8Char c = decode_utf8(s, i);
  return c.length != 0 && is_ident_start(c.code);
}

// Takes every decimal digit whatever the base, so `0b12` stays one token and scan_number can point
// at the `2`. `any` needs a real digit: `__` alone leaves it false.
std::size_t eat_decimal_digits(std::string_view s, std::size_t i, bool& any) {
  any = false;
  while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '_')) {
    if (s[i] != '_') any = true;
    ++i;
  }
  return i;
}

// `e` and `f` are digits here, so `0x1e5` is read whole and never reaches the exponent code.
std::size_t eat_hex_digits(std::string_view s, std::size_t i, bool& any) {
  any = false;
  while (i < s.size() && (is_hex_digit(s[i]) || s[i] == '_')) {
    if (s[i] != '_') any = true;
    ++i;
  }
  return i;
}

// A suffix is an identifier glued to the literal (`u8`, `f32`, or any for macros to read).
std::size_t eat_suffix(std::string_view s, std::size_t i) {
  if (!ident_start_at(s, i)) return i;
  return scan_ident_continue(s, i);
}

const char* base_name(char base) {
  switch (base) {
    case 'b': return "binary";
    case 'o': return "octal";
    default: return "hexadecimal";
  }
}

}  // namespace

std::size_t scan_ident_continue(std::string_view src, std::size_t pos) {
  while (pos < src.size()) {
    Utf8Char c = decode_utf8(src, pos);
    // A zero length must stop the loop, since `pos` would no longer move.
    if (c.length == 0 || !is_ident_continue(c.code)) break;
    pos += c.length;
  }
  return pos;
}

Scan scan_number(std::string_view s, std::size_t pos) {
  std::size_t i = pos + 1;
  char base = 'd';
  bool any = true;
  if (s[pos] == '0') {
    char c = at(s, i);
    if (c == 'b' || c == 'o') {
      base = c;
      i = eat_decimal_digits(s, i + 1, any);
    } else if (c == 'x') {
      base = c;
      i = eat_hex_digits(s, i + 1, any);
    } else if (is_ascii_digit(c) || c == '_') {
      i = eat_decimal_digits(s, i, any);
      // The call above resets `any`, yet the leading `0` already counts as a digit, so `0_` is
      // valid.
      any = true;
    } else if (c != '.' && c != 'e' && c != 'E') {
      return Scan::ok(eat_suffix(s, i));
    }
  } else {
    i = eat_decimal_digits(s, i, any);
    any = true;
  }
  // Only a prefix without digits gets here with `any` false, such as `0x` or `0b_`.
  if (!any) return Scan::fail("no valid digits found for number", pos);
  // Kept before `i` moves over a fraction or exponent; the digit check below must stop here.
  const std::size_t digits_end = i;

  bool is_float = false;
  bool empty_exponent = false;
  const auto eat_exponent = [&](std::size_t j) {
    if (at(s, j) == '+' || at(s, j) == '-') ++j;
    bool digits;
    j = eat_decimal_digits(s, j, digits);
    // Underscores alone do not count: `1e_` and `1e+` both fail, `1e_5` passes.
    empty_exponent = !digits;
    return j;
  };
  char c = at(s, i);
  // `1..2` and `1.foo()` keep the integer; `1.` and `1.5` are floats.
  if (c == '.' && at(s, i + 1) != '.' && !ident_start_at(s, i + 1)) {
    is_float = true;
    ++i;
    if (is_ascii_digit(at(s, i))) {
      i = eat_decimal_digits(s, i, any);
      if (at(s, i) == 'e' || at(s, i) == 'E') i = eat_exponent(i + 1);
    }
  } else if (c == 'e' || c == 'E') {
    is_float = true;
    i = eat_exponent(i + 1);
  }
  if (empty_exponent) return Scan::fail("expected at least one digit in exponent", pos);
  if (base != 'd') {
    if (is_float) return Scan::fail(std::string(base_name(base)) + " float literal is not supported", pos);
    if (base == 'b' || base == 'o') {
      char max_digit = base == 'b' ? '1' : '7';
      // Starts after the two-character prefix. In `0o178` the `8` at pos + 4 exceeds '7' and is
      // reported there. Hex needs no such pass, because eat_hex_digits takes hex digits only.
      for (std::size_t k = pos + 2; k < digits_end; ++k) {
        if (s[k] != '_' && s[k] > max_digit) {
          return Scan::fail(std::string("invalid digit for a base ") + (base == 'b' ? "2" : "8") +
                                " literal",
                            k);
        }
      }
    }
  }
  return Scan::ok(eat_suffix(s, i));
}

Scan scan_quoted(std::string_view s, std::size_t pos, QuoteKind kind) {
  const bool single = kind == QuoteKind::Char || kind == QuoteKind::Byte;
  std::size_t i = pos + 1;
  bool terminated = false;
  if (single) {
    // Stops at a newline or `/` so that an unterminated literal does not swallow the line.
    if (at(s, i + 1) == '\'' && at(s, i) != '\\' && i < s.size()) {
      i += 2;
      terminated = true;
    } else {
      while (i < s.size()) {
        char c = s[i];
        if (c == '\'') {
          ++i;
          terminated = true;
          break;
        }
        if (c == '/' || (c == '\n' && at(s, i + 1) != '\'')) break;
        // An escape moves two bytes, so `\'` does not close the literal.
        i += c == '\\' ? 2 : 1;
      }
    }
    if (!terminated) {
      return Scan::fail(kind == QuoteKind::Char ? "unterminated character literal"
                                                : "unterminated byte constant",
                        pos);
    }
  } else {
    while (i < s.size()) {
      char c = s[i++];
      if (c == '"') {
        terminated = true;
        break;
      }
      // Pairing backslashes makes `"a\\"` close at its last quote, while `\"` does not close.
      // Other escapes need no skip, as they cannot hide a quote.
      if (c == '\\' && (at(s, i) == '\\' || at(s, i) == '"')) ++i;
    }
    if (!terminated) {
      return Scan::fail(kind == QuoteKind::ByteStr ? "unterminated double quote byte string"
                                                   : "unterminated double quote string",
                        pos);
    }
  }
  if (i > s.size()) i = s.size();
  if (auto error = check_literal_body(s, pos + 1, i - 1, kind, false)) return {i, error};
  return Scan::ok(eat_suffix(s, i));
}

Scan scan_raw_string(std::string_view s, std::size_t pos, QuoteKind kind) {
  std::size_t i = pos + 1;
  std::size_t hashes = 0;
  while (at(s, i) == '#') {
    ++hashes;
    ++i;
  }
  if (at(s, i) != '"') {
    return Scan::fail("found invalid character; only `#` is allowed in raw string delimitation", i);
  }
  if (hashes > 255) return Scan::fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", pos);
  const std::size_t body = ++i;
  for (;;) {
    std::size_t quote = s.find('"', i);
    if (quote == std::string_view::npos) {
      return Scan::fail(kind == QuoteKind::ByteStr ? "unterminated raw byte string" : "unterminated raw string", pos);
    }
    // Counts the hashes after this quote, up to the number that opened. In `r##"a"#b"##` the first
    // inner quote has one of two, so the search resumes after it.
    std::size_t k = 0;
    while (k < hashes && at(s, quote + 1 + k) == '#') ++k;
    if (k == hashes) {
      if (auto error = check_literal_body(s, body, quote, kind, true)) return {quote, error};
      return Scan::ok(eat_suffix(s, quote + 1 + hashes));
    }
    i = quote + 1;
  }
}

}  // namespace plovis::lexer
