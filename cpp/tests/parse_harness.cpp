#include "parse_harness.h"

#include <gtest/gtest.h>

#include <set>

#include "token/lexer.h"
#include "token/text.h"

namespace plovis::testing {

LexedInput lex_input(std::string text) {
  std::set<std::uint32_t> invisible;
  for (const char* mark : {"\xC2\xAB", "\xC2\xBB"}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      const bool open = mark[1] == '\xAB';
      // Two bytes for two bytes, so every other offset stays put.
      text.replace(at, 2, open ? "( " : " )");
      invisible.insert(static_cast<std::uint32_t>(open ? at : at + 1));
    }
  }
  LexedInput out;
  Result<std::vector<Token>> tokens = lex(text, out.map);
  EXPECT_TRUE(tokens.ok()) << text << ": " << (tokens.ok() ? "" : tokens.error().message);
  if (!tokens.ok()) return out;
  for (Token& t : tokens.value()) {
    if (!t.is_open() && !t.is_close()) continue;
    plovis::Optional<Position> p = out.map.position(t.span);
    if (p && invisible.count(p->offset) != 0) t.delimiter = Delimiter::None;
  }
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(std::move(tokens).value());
  EXPECT_TRUE(buffer.has_value()) << text;
  if (buffer) out.buffer = std::move(*buffer);
  return out;
}

std::string describe_error(const SyntaxError& e, const SourceMap& map) {
  plovis::Optional<Position> p = map.position(e.start);
  std::string where = p ? std::to_string(p->line) + ":" + std::to_string(p->column)
                        : (e.start == Span::call_site() ? "end" : syntax::span_text(e.start));
  return where + ": " + e.message;
}

std::string compare_printed(const std::vector<Token>& input, std::size_t consumed,
                            const std::vector<Token>& printed) {
  if (printed.size() != consumed) {
    return "printed " + std::to_string(printed.size()) + " tokens of " + std::to_string(consumed) +
           ": " + tokens_to_source(printed);
  }
  for (std::size_t i = 0; i < consumed; ++i) {
    if (!same_token(input[i], printed[i])) {
      return "token " + std::to_string(i) + " printed as " + syntax::token_text(printed[i]) +
             ", read as " + syntax::token_text(input[i]);
    }
  }
  return "";
}

std::string remaining_text(const TokenBuffer& buffer, std::uint32_t from) {
  std::vector<Token> rest(buffer.tokens().begin() + from, buffer.tokens().end());
  return tokens_to_source(rest);
}

}  // namespace plovis::testing
