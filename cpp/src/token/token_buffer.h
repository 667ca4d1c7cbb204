// A flat, balanced token sequence with each delimiter knowing its partner, so a parse cursor is
// one index and entering or skipping a group costs nothing.
#pragma once

#include <cstdint>
#include "util/optional.h"
#include <vector>

#include "token/token.h"

namespace plovis {

class TokenBuffer {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  TokenBuffer() = default;
  // Fails when delimiters are unbalanced or mismatched, or the input is too large to index.
  static plovis::Optional<TokenBuffer> build(std::vector<Token> tokens);

  const std::vector<Token>& tokens() const { return tokens_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(tokens_.size()); }
  const Token& operator[](std::uint32_t i) const { return tokens_[i]; }
  // For an Open token, the index of its Close; for a Close, the index of its Open.
  std::uint32_t match(std::uint32_t i) const { return match_[i]; }
  // Index of the token decoded from input tree `origin`, or npos.
  std::uint32_t position_of_origin(std::uint32_t origin) const;

 private:
  std::vector<Token> tokens_;
  std::vector<std::uint32_t> match_;
  // Origins of a decoded stream are consecutive from `first_origin_`.
  std::uint32_t first_origin_ = 0;
  std::vector<std::uint32_t> origin_position_;
};

}  // namespace plovis
