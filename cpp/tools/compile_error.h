// Recognises the core's error answer, `::core::compile_error! { "message" }`, and reads its
// message back out of the string literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include "util/optional.h"
#include <string>
#include <string_view>

#include "token/token.h"
#include "util/vec.h"

namespace plovis::tools {

// Matching is by a fixed token prefix: as_compile_error compares the path tokens, then hands the
// first literal after them to string_literal_value, which strips the quotes and resolves escapes.
// Nothing here reports a malformed literal; decoding carries on with what it can read.
struct CompileError {
  std::string message;
  Span span;
};

namespace detail {

// The value's size picks one to four bytes; each byte after the first carries six bits. 0xE9 gives
// 0xC3 0xA9.
inline void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Setting bit 0x20 folds upper case to lower, so 'B' gives 11. Any other character counts as 0.
inline int hex_digit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f') return (h | 0x20) - 'a' + 10;
  return 0;
}

// The value of a plain or raw string literal; other literals come back as written.
inline std::string string_literal_value(std::string_view lit) {
  if (!lit.empty() && lit[0] == 'r') {
    // The quote's index counts the `r` as well as the hashes: in r#"ab"# it is 2, so two
    // characters are taken from index 3.
    std::size_t hashes = lit.find('"');
    if (hashes == std::string_view::npos || lit.size() < 2 * hashes + 1) return std::string(lit);
    return std::string(lit.substr(hashes + 1, lit.size() - 2 * hashes - 1));
  }
  if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') return std::string(lit);
  std::string out;
  for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
    char c = lit[i];
    // A backslash just before the closing quote is copied as it stands, so the escape code never
    // consumes that quote.
    if (c != '\\' || i + 2 >= lit.size()) {
      out += c;
      continue;
    }
    char e = lit[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x':
        if (i + 2 < lit.size()) {
          out += static_cast<char>(hex_digit(lit[i + 1]) * 16 + hex_digit(lit[i + 2]));
          i += 2;
        }
        break;
      case 'u': {
        std::size_t close = lit.find('}', i);
        if (close == std::string_view::npos) break;
        std::uint32_t v = 0;
        // `i` is on the `u`, so the digits start two further on, past the `{`.
        for (std::size_t k = i + 2; k < close; ++k) {
          char h = lit[k];
          if (h == '_') continue;
          v = v * 16 + static_cast<std::uint32_t>(hex_digit(h));
        }
        append_utf8(out, v);
        i = close;
        break;
      }
      case '\n':
        while (i + 2 < lit.size() && (lit[i + 1] == ' ' || lit[i + 1] == '\t' || lit[i + 1] == '\n' || lit[i + 1] == '\r')) ++i;
        break;
      default: out += e; break;
    }
  }
  return out;
}

}  // namespace detail

// The error, when `tokens` begin with `::core::compile_error!`; its span is that of the `::`.
inline plovis::Optional<CompileError> as_compile_error(const plovis::Vec<Token>& t) {
  if (t.size() < 8 || !t[0].is_punct(':') || !t[1].is_punct(':') || !t[2].is_ident("core") ||
      !t[3].is_punct(':') || !t[4].is_punct(':') || !t[5].is_ident("compile_error")) {
    return plovis::nullopt;
  }
  CompileError error{"", t[0].span};
  for (std::size_t i = 6; i < t.size(); ++i) {
    if (t[i].is_literal()) {
      error.message = detail::string_literal_value(std::string_view(t[i].text.data(), t[i].text.size()));
      break;
    }
  }
  return error;
}

}  // namespace plovis::tools
