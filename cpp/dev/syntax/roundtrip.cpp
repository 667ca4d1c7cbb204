// Parse a file, print it, compare token by token.
#include "syntax/roundtrip.h"

#include <algorithm>
#include <string>

#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/token_buffer.h"
#include "std_text.h"

namespace plovis::syntax {
namespace {

std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::Open:
      return std::string("`") + delimiter_open_char(t.delimiter) + "`";
    case TokenKind::Close:
      return std::string("`") + delimiter_close_char(t.delimiter) + "`";
    case TokenKind::Punct:
      // Spacing is spelled out because two puncts with the same text may differ in nothing else,
      // and the message would then show two identical tokens.
      return std_string("`" + t.text + "`" + (t.joint() ? " (joint)" : " (alone)"));
    case TokenKind::Ident:
    case TokenKind::Literal:
      break;
  }
  return std_string("`" + t.text + "`");
}

// Which property of two tokens differs, for the message.
std::string difference(const Token& input, const Token& printed) {
  // Expects two tokens already found unequal. What can be seen in the text is tested first, then
  // the span, and the group span is blamed by elimination, so a call with equal tokens would
  // report a group span that does not differ.
  if (input.kind != printed.kind || input.text != printed.text ||
      input.delimiter != printed.delimiter || input.spacing != printed.spacing) {
    return "printed " + describe(printed) + " where the input has " + describe(input);
  }
  if (input.span != printed.span) return "printed " + describe(printed) + " with another span";
  return "printed " + describe(printed) + " with another group span";
}

// The items of a File node: its child nodes other than its inner attributes.
std::size_t item_count(const Tree& tree, NodeId file) {
  std::size_t items = 0;
  for (const Child& c : tree.children(file)) {
    // Only direct children are looked at, so an item nested inside another one is not counted
    // separately.
    if (c.is_node() && tree.kind(c.ref) != Kind::Attribute) ++items;
  }
  return items;
}

}  // namespace

// Each stage returns early with its own error: delimiters, parsing, the common prefix, then the
// lengths. The printed tokens are compared with `tokens` as passed in, which also supplies the
// spans for the messages.
Result<RoundTripStats> check_file_roundtrip(const Vec<Token>& tokens) {
  Optional<TokenBuffer> buffer = TokenBuffer::build(tokens);
  if (!buffer) {
    return SyntaxError::at("unbalanced or mismatched delimiters",
                           tokens.empty() ? Span::call_site() : tokens.front().span);
  }
  Tree tree(*buffer);
  Parser p(tree, StackBudget(&tree, kDefaultStackBytes));
  Cursor c(*buffer);
  // `expect_end` turns leftover input into an error, so that a parse that stops early is not
  // mistaken for a printer that loses tokens. Both calls must record an error when they fail,
  // because `p.error()` is dereferenced untested.
  if (!parse_file(p, c, Role::None) || !p.expect_end(c)) return *p.error();
  const Child& file = p.b.at(0);
  Vec<Token> printed;
  print(tree, file, printed);
  // The shared prefix is compared before the lengths, so the first differing token is named even
  // when the counts differ too. With 10 tokens in and 8 printed, a mismatch at index 3 is reported
  // as token 3; if all 8 match, the message says 2 tokens were lost.
  const std::size_t n = std::min(printed.size(), tokens.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!same_token(tokens[i], printed[i])) {
      return SyntaxError::at(
          String("round trip: token " + std::to_string(i) + " " + difference(tokens[i], printed[i])),
          tokens[i].span);
    }
  }
  if (printed.size() != tokens.size()) {
    const bool lost = printed.size() < tokens.size();
    // When tokens are lost, `n` is the printed count and less than `tokens.size()`, so `tokens[n]`
    // exists and is the first one missing. Extra printed tokens have no counterpart in the input,
    // so the last input token is used, or the call site if there is none.
    Span at = lost ? tokens[n].span : (tokens.empty() ? Span::call_site() : tokens.back().span);
    return SyntaxError::at(String(lost ? "round trip: the printed tree stops here (" +
                                             std::to_string(tokens.size() - n) + " tokens lost)"
                                       : "round trip: the printed tree has " +
                                             std::to_string(printed.size() - n) +
                                             " more tokens than the input"),
                           at);
  }
  RoundTripStats stats;
  stats.tokens = tokens.size();
  stats.items = file.is_node() ? item_count(tree, file.ref) : 0;
  return stats;
}

}  // namespace plovis::syntax
