// Where each span handle given out by the text lexer sits in its source file, so tools and
// tests can report `line:col`. Only handles from lexed text have a position; call-site and
// mixed-site spans, and handles made by the core, have none.
#pragma once

#include <cstdint>
#include "util/optional.h"
#include "util/vec.h"

#include "token/token.h"

namespace plovis {

struct Position {
  // 1-based; the column counts Unicode characters, as the compiler reports it.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // 0-based byte offset into the file as it was read (before any newline normalisation).
  std::uint32_t offset = 0;

  friend bool operator==(const Position& a, const Position& b) {
    return a.line == b.line && a.column == b.column && a.offset == b.offset;
  }
};

class SourceMap {
 public:
  // Records where `handle` starts; later calls for the same handle overwrite.
  void set(std::uint32_t handle, Position position);
  // The position of the span's location handle, if the lexer gave it out.
  plovis::Optional<Position> position(Span span) const;
  plovis::Optional<Position> position_of_handle(std::uint32_t handle) const;

 private:
  // Indexed by handle - kFirstInputHandle; line 0 marks a handle without a position.
  Vec<Position> positions_;
};

}  // namespace plovis
