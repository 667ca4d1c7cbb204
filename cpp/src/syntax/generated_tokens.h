// The tokens an expansion makes, kept in blocks that never move once allocated: a reference to
// one stays valid however many are added after it, so no caller of Tree::token can be left
// holding a token that growing freed.
#pragma once

#include <cstdint>
#include <utility>

#include "token/token.h"
#include "util/hints.h"
#include "util/vec.h"

namespace plovis::syntax {

class GeneratedTokens {
 public:
  // 512 tokens, 32 KiB: an expansion of a trait of a few methods fits in one.
  static constexpr std::uint32_t kBlockBits = 9;
  static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;

  std::uint32_t size() const { return size_; }
  const Token& operator[](std::uint32_t i) const { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  // How many tokens from `i` on lie in `i`'s block, one after another in memory.
  std::uint32_t contiguous_from(std::uint32_t i) const { return kBlockSize - (i & (kBlockSize - 1)); }

  void push_back(Token token) {
    if ((size_ & (kBlockSize - 1)) == 0) add_block();
    // A block has room for all of its tokens from the start, so appending never moves one.
    blocks_.back().emplace_back_in_room(std::move(token));
    ++size_;
  }

 private:
  PLOVIS_COLD void add_block() {
    blocks_.emplace_back();
    blocks_.back().make_room(kBlockSize);
  }

  Vec<Vec<Token>> blocks_;
  std::uint32_t size_ = 0;
};

}  // namespace plovis::syntax
