// Newline normalisation, line and column tracking, and the shebang line.
#include "token/lex_source.h"

#include <algorithm>

#include "token/lex_chars.h"

namespace plovis::lexer {

SourceText::SourceText(std::string_view original) {
  if (original.substr(0, 3) == "\xEF\xBB\xBF") {
    bom_ = 3;
    original.remove_prefix(3);
  }
  if (original.find("\r\n") == std::string_view::npos) {
    // Without CRLF the text is a view of the caller's buffer, which must then outlive this object.
    // A lone CR is left in place.
    text_ = original;
    return;
  }
  storage_.reserve(original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n') {
      // The LF is not stored yet, so the current size is the offset it will get. "a\r\nb\r\n"
      // records 1 and 3.
      dropped_cr_.push_back(static_cast<std::uint32_t>(storage_.size()));
      continue;
    }
    storage_.push_back(original[i]);
  }
  text_ = storage_;
}

std::uint32_t SourceText::original_offset(std::size_t i) const {
  // Counts the entries at or below `i`, so an LF maps past its dropped CR: with 1 and 3 recorded,
  // offset 1 gives 2 and offset 3 gives 5, plus any byte order mark.
  auto dropped = std::upper_bound(dropped_cr_.begin(), dropped_cr_.end(), i) - dropped_cr_.begin();
  return static_cast<std::uint32_t>(bom_ + i + static_cast<std::size_t>(dropped));
}

Position LineTracker::at(std::size_t offset) {
  std::string_view s = source_.text();
  if (offset > s.size()) offset = s.size();
  if (offset < pos_) {
    pos_ = 0;
    line_ = 1;
    column_ = 1;
  }
  for (; pos_ < offset; ++pos_) {
    unsigned char c = static_cast<unsigned char>(s[pos_]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      // Continuation bytes do not start a character.
      ++column_;
    }
  }
  // Line and column come from the normalised text, the byte offset from the original file.
  return Position{line_, column_, source_.original_offset(offset)};
}

namespace {

// Skips whitespace and plain comments; doc comments count as tokens.
std::size_t skip_trivia(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    Utf8Char u = decode_utf8(s, i);
    if (u.length != 0 && is_whitespace(u.code)) {
      i += u.length;
    } else if (s.compare(i, 2, "//") == 0 && !(s.compare(i, 3, "///") == 0 && s.compare(i, 4, "////") != 0) &&
               s.compare(i, 3, "//!") != 0) {
      std::size_t eol = s.find('\n', i);
      // The LF stays and is skipped as whitespace on the next pass.
      i = eol == std::string_view::npos ? s.size() : eol;
    } else if (s.compare(i, 2, "/*") == 0 && s.compare(i, 3, "/*!") != 0 &&
               (s.compare(i, 3, "/**") != 0 || s.compare(i, 4, "/***") == 0 || s.compare(i, 4, "/**/") == 0)) {
      std::size_t depth = 1;
      i += 2;
      while (i < s.size() && depth > 0) {
        if (s.compare(i, 2, "/*") == 0) {
          ++depth;
          i += 2;
        } else if (s.compare(i, 2, "*/") == 0) {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

std::size_t shebang_length(std::string_view text) {
  if (text.substr(0, 2) != "#!") return 0;
  // Looks across lines too, so `#!`, a newline and then `[` still count as an attribute.
  std::size_t next = skip_trivia(text, 2);
  if (next < text.size() && text[next] == '[') return 0;
  // The newline is not part of the length; the lexer skips it as whitespace.
  std::size_t eol = text.find('\n');
  return eol == std::string_view::npos ? text.size() : eol;
}

}  // namespace plovis::lexer
