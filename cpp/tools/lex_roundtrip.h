// The `--lex-roundtrip` check of one file: its tokens must come back identical from the wire
// format (kind, text, spacing, delimiter, spans and origins, as the shim would number them),
// and printing them as text must lex back to the same tokens.
#pragma once

#include <cstddef>
#include "util/optional.h"
#include <string>

#include "token/lexer.h"
#include "token/text.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace plovis::tools {

// Lexes the source once, then sends the tokens down two paths, through the wire codec and through
// printed text, and compares each result with that first list. The wire path must also keep spans
// and origins; the printed path is held only to what the text itself carries. The first failure
// ends the check and is returned in the outcome, where an empty `failure` means success.
struct RoundtripFailure {
  std::string message;
  plovis::Optional<Position> position;
};

struct RoundtripOutcome {
  // Stays 0 when the first lex fails; otherwise it is set before the comparisons, so a file that
  // fails later still adds to the caller's total.
  std::size_t tokens = 0;
  plovis::Optional<RoundtripFailure> failure;
};

namespace detail {

inline bool identical(const Token& a, const Token& b) {
  return a.kind == b.kind && a.text == b.text && a.spacing == b.spacing &&
         a.delimiter == b.delimiter && a.span == b.span && a.group_span == b.group_span &&
         a.origin == b.origin;
}

// Leaves out spans and origins, because printed text has its own layout and a token may land at
// another offset.
inline bool same_text(const Token& a, const Token& b) {
  return a.kind == b.kind && a.text == b.text && a.spacing == b.spacing && a.delimiter == b.delimiter;
}

// Index of the first token where `equal` fails, or the shorter length when one is a prefix.
template <typename Eq>
plovis::Optional<std::size_t> first_difference(const plovis::Vec<Token>& a, const plovis::Vec<Token>& b, Eq equal) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!equal(a[i], b[i])) return i;
  }
  // The shared prefix matched, so lists of 3 and 5 tokens give 3, an index that exists only in the
  // longer one.
  if (a.size() != b.size()) return n;
  return plovis::nullopt;
}

inline RoundtripFailure failure_at(std::string message, const plovis::Vec<Token>& tokens,
                                   std::size_t index, const SourceMap& map) {
  plovis::Optional<Position> p;
  // The index equals `tokens.size()` when the other list has extra tokens; there is then nothing
  // to point at and the position stays empty.
  if (index < tokens.size()) p = map.position(tokens[index].span);
  return {std::move(message), p};
}

}  // namespace detail

inline RoundtripOutcome lex_roundtrip(std::string_view source) {
  RoundtripOutcome outcome;
  SourceMap map;
  Result<plovis::Vec<Token>> lexed = lex(source, map);
  if (!lexed) {
    outcome.failure = RoundtripFailure{lexed.error().message, map.position(lexed.error().start)};
    return outcome;
  }
  const plovis::Vec<Token>& tokens = lexed.value();
  outcome.tokens = tokens.size();

  // The argument list is encoded empty, so any argument token after decoding is a failure in
  // itself.
  plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, tokens);
  plovis::Optional<wire::Input> decoded = wire::decode_input(bytes.data(), bytes.size());
  if (!decoded) {
    outcome.failure = RoundtripFailure{"the wire decoder rejected the encoded tokens", plovis::nullopt};
    return outcome;
  }
  if (decoded->args.size() != 0) {
    outcome.failure = RoundtripFailure{"the wire round trip produced argument tokens", plovis::nullopt};
    return outcome;
  }
  if (auto i = detail::first_difference(tokens, decoded->item.tokens(), detail::identical)) {
    outcome.failure = detail::failure_at("token " + std::to_string(*i) + " differs after the wire round trip",
                                         tokens, *i, map);
    return outcome;
  }

  // Lexed without `map`, which describes the original source. An error here gets no position,
  // since its offset belongs to the printed text, while a differing token is located through the
  // original list.
  Result<LexedFile> relexed = lex(tokens_to_source(tokens));
  if (!relexed) {
    outcome.failure = RoundtripFailure{"the printed tokens do not lex: " + relexed.error().message, plovis::nullopt};
    return outcome;
  }
  if (auto i = detail::first_difference(tokens, relexed.value().tokens, detail::same_text)) {
    outcome.failure = detail::failure_at("token " + std::to_string(*i) + " differs after printing and lexing again",
                                         tokens, *i, map);
  }
  return outcome;
}

}  // namespace plovis::tools
