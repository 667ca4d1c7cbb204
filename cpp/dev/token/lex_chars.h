// Character classes of Rust source text, for the text lexer. Identifiers accept any
// non-ASCII character that is not whitespace or common punctuation, which is looser than the
// compiler's XID tables but agrees with it on every valid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plovis::lexer {

// One UTF-8 encoded character; `length` is 0 for an invalid or truncated sequence.
struct Utf8Char {
  char32_t code = 0;
  std::uint32_t length = 0;
};

inline Utf8Char decode_utf8(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (pos >= s.size()) return {};
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::uint32_t len;
  char32_t code;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    code = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    code = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    code = b0 & 0x07;
  } else {
    return {};
  }
  if (s.size() - pos < len) return {};
  for (std::uint32_t k = 1; k < len; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) return {};
    code = (code << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kMin[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, len};
}

// Pattern_White_Space, which is what the compiler skips between tokens.
inline bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

inline bool is_non_ascii_ident_char(char32_t c) {
  if (c < 0x80) return false;
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  // General punctuation, symbols and dingbats, CJK punctuation, byte order mark, emoji.
  if (c >= 0x2000 && c <= 0x206F) return false;
  if (c >= 0x2190 && c <= 0x2BFF) return false;
  if (c >= 0x3000 && c <= 0x3003) return false;
  if (c == 0xFEFF) return false;
  if (c >= 0x1F000 && c <= 0x1FAFF) return false;
  return true;
}

inline bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool is_ident_start(char32_t c) {
  return is_ascii_alpha(c) || c == '_' || is_non_ascii_ident_char(c);
}

inline bool is_ident_continue(char32_t c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_' || is_non_ascii_ident_char(c);
}

// Characters that make a punctuation token (`Punct` in a macro's input).
inline bool is_punct_char(char c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
    case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
    case '#': case '$': case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace plovis::lexer
