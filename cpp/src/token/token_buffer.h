// A flat, balanced token sequence with each delimiter knowing its partner, so a parse cursor is
// one index and entering or skipping a group costs nothing.
#pragma once

#include <cstdint>
#include "util/optional.h"
#include "util/vec.h"

#include "token/token.h"

namespace plovis {

namespace wire {
class StreamDecoder;
}

class TokenBuffer {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  TokenBuffer() = default;
  // Fails when delimiters are unbalanced or mismatched, or the input is too large to index.
  static plovis::Optional<TokenBuffer> build(Vec<Token> tokens);

  const Vec<Token>& tokens() const { return tokens_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(tokens_.size()); }
  const Token& operator[](std::uint32_t i) const { return tokens_[i]; }
  // For an Open token, the index of its Close; for a Close, the index of its Open.
  std::uint32_t match(std::uint32_t i) const { return match_[i]; }
  // Index of the token decoded from input tree `origin`, or npos.
  std::uint32_t position_of_origin(std::uint32_t origin) const {
    if (origin < first_origin_) return npos;
    const std::uint32_t k = origin - first_origin_;
    return k < origin_position_.size() ? origin_position_[k] : npos;
  }

 private:
  // The wire decoder fills in the delimiter partners and origin positions as it reads, which
  // build() would find again in a second pass.
  friend class wire::StreamDecoder;

  Vec<Token> tokens_;
  Vec<std::uint32_t> match_;
  // Origins of a decoded stream are consecutive from `first_origin_`.
  std::uint32_t first_origin_ = 0;
  Vec<std::uint32_t> origin_position_;
};

}  // namespace plovis
