/*
 * Checks that delimiters nest and pair up while noting the lowest and highest origin, then indexes
 * token positions by origin, and moves the tokens in last because both passes read them.
 */
#include "token/token_buffer.h"


namespace plovis {

plovis::Optional<TokenBuffer> TokenBuffer::build(Vec<Token> tokens) {
  if (tokens.size() >= UINT32_MAX / 2) return nullopt;
  TokenBuffer buf;
  buf.match_.assign(tokens.size(), npos);
  Vec<std::uint32_t> open;
  std::uint32_t min_origin = kNoOrigin;
  std::uint32_t max_origin = 0;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Open) {
      open.push_back(i);
    } else if (t.kind == TokenKind::Close) {
      if (open.empty() || tokens[open.back()].delimiter != t.delimiter) return nullopt;
      buf.match_[i] = open.back();
      buf.match_[open.back()] = i;
      open.pop_back();
      continue;
    }
    if (t.origin != kNoOrigin) {
      if (t.origin < min_origin) min_origin = t.origin;
      if (t.origin > max_origin) max_origin = t.origin;
    }
  }
  if (!open.empty()) return nullopt;
  // Bounds the table by the token count: five tokens with origins 10 to 14 get five slots, but
  // origins 10 and 100 get none, and every lookup then gives npos.
  if (min_origin != kNoOrigin && max_origin - min_origin < tokens.size()) {
    buf.first_origin_ = min_origin;
    buf.origin_position_.assign(max_origin - min_origin + 1, npos);
    for (std::uint32_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind != TokenKind::Close && t.origin != kNoOrigin) {
        // If an origin repeats, the last token carrying it wins.
        buf.origin_position_[t.origin - min_origin] = i;
      }
    }
  }
  buf.tokens_ = std::move(tokens);
  return buf;
}

}  // namespace plovis
