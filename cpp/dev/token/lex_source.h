// The source text the lexer reads, prepared as the compiler prepares a file: a leading byte
// order mark dropped and CRLF line ends turned into LF. Positions are still reported against
// the bytes as they were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "token/source_map.h"
#include "util/vec.h"

namespace plovis::lexer {

class SourceText {
 public:
  explicit SourceText(std::string_view original);
  std::string_view text() const { return text_; }
  // Byte offset in the original file of offset `i` of text().
  std::uint32_t original_offset(std::size_t i) const;

 private:
  std::string storage_;
  std::string_view text_;
  std::size_t bom_ = 0;
  // Offsets in text() of each LF whose CR was dropped, ascending.
  Vec<std::uint32_t> dropped_cr_;
};

// Turns offsets into line and column. Offsets usually come in ascending order, which keeps
// this linear in the file size; an earlier offset restarts from the top of the file.
class LineTracker {
 public:
  explicit LineTracker(const SourceText& source) : source_(source) {}
  Position at(std::size_t offset);

 private:
  const SourceText& source_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
};

// Length of a `#!` line at the start of the file that is not an inner attribute `#![`, or 0.
std::size_t shebang_length(std::string_view text);

}  // namespace plovis::lexer
