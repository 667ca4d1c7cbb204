/*
 * Turns test text into tokens, runs one grammar function over them at the root, and reports the
 * result as text that a test can compare. `lex_input` prepares the token buffer and source map,
 * `ParseRun` builds the tree, parser and cursor on top of them and parses at once in its
 * constructor, and `run_parse` sums up such a run as a dump or an error. Along the way it checks
 * that the parser's result and its recorded error agree. A successful run is also printed back and
 * compared with the tokens the cursor has passed.
 */
#include "parse_harness.h"

#include <gtest/gtest.h>

#include <set>

#include "std_text.h"
#include "token/lexer.h"
#include "token/text.h"

namespace plovis::testing {

LexedInput lex_input(std::string text, bool merge_crate) {
  std::set<std::uint32_t> invisible;
  for (const char* mark : {"\xC2\xAB", "\xC2\xBB"}) {
    // Searching from the start again is enough, since each replacement removes the mark it found.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      const bool open = mark[1] == '\xAB';
      // Two bytes for two bytes, so every other offset stays put.
      text.replace(at, 2, open ? "( " : " )");
      // Records the byte where the parenthesis itself lands. `«x»` becomes `( x )`, with the
      // opening one at offset 0 and the closing one at 4.
      invisible.insert(static_cast<std::uint32_t>(open ? at : at + 1));
    }
  }
  LexedInput out;
  Result<plovis::Vec<Token>> tokens = lex(text, out.map);
  EXPECT_TRUE(tokens.ok()) << text << ": " << (tokens.ok() ? "" : tokens.error().message);
  if (!tokens.ok()) return out;
  plovis::Vec<Token> merged;
  merged.reserve(tokens.value().size());
  for (Token& t : tokens.value()) {
    if (t.is_open() || t.is_close()) {
      Optional<Position> p = out.map.position(t.span);
      // The lexer has seen plain parentheses, so only the recorded offsets tell an invisible group
      // from one really written in the input.
      if (p && invisible.count(p->offset) != 0) t.delimiter = Delimiter::None;
    }
    if (merge_crate && t.is_ident("crate") && !merged.empty() && merged.back().is_punct('$')) {
      // The merged identifier keeps the span of the `$`, so an error at it points to where
      // `$crate` begins.
      const Span dollar = merged.back().span;
      merged.back() = t;
      merged.back().text = "$crate";
      merged.back().span = dollar;
      continue;
    }
    merged.push_back(std::move(t));
  }
  Optional<TokenBuffer> buffer = TokenBuffer::build(std::move(merged));
  EXPECT_TRUE(buffer.has_value()) << text;
  if (buffer) out.buffer = std::move(*buffer);
  return out;
}

std::string describe_error(const SyntaxError& e, const SourceMap& map, EndText end_text) {
  if (end_text == EndText::AtEnd && e.start == Span::call_site()) return "at end: " + e.message;
  Optional<Position> p = map.position(e.start);
  // A known position gives `1:4`. Without one, the call site reads `end`, and any other span is
  // described by its own text.
  std::string where = p ? std::to_string(p->line) + ":" + std::to_string(p->column)
                        : (e.start == Span::call_site() ? "end" : syntax::span_text(e.start));
  return where + ": " + e.message;
}

// The members are built in the order the class declares them, each from earlier ones, so that
// order must stay. The stack budget is measured from the address of this object, which is why a
// run should be a local variable.
ParseRun::ParseRun(const std::string& text, ParseFn parse, bool merge_crate,
                   std::size_t stack_bytes)
    : in(lex_input(text, merge_crate)),
      tree(in.buffer),
      parser(tree, StackBudget(this, stack_bytes)),
      cursor(in.buffer) {
  ok = parse(parser, cursor, syntax::Role::None);
  EXPECT_EQ(parser.chain_bytes, 0u) << text;
  if (ok) {
    EXPECT_FALSE(parser.failed()) << "succeeded with an error recorded: " << text << ": "
                                  << parser.error()->message;
  } else {
    EXPECT_TRUE(parser.failed()) << "failed without an error: " << text;
  }
}

plovis::Vec<Token> ParseRun::printed() const {
  plovis::Vec<Token> out;
  for (std::uint32_t i = 0; i < parser.b.size(); ++i) syntax::print(tree, parser.b.at(i), out);
  return out;
}

std::string ParseRun::dump() const {
  std::string out;
  for (std::uint32_t i = 0; i < parser.b.size(); ++i) out += syntax::dump(tree, parser.b.at(i));
  return out;
}

std::string compare_printed(const plovis::Vec<Token>& input, std::size_t consumed,
                            const plovis::Vec<Token>& printed) {
  // Equal lengths make `printed[i]` valid in the loop below; the caller must see to it that
  // `input` holds at least `consumed` tokens.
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
  plovis::Vec<Token> rest(buffer.tokens().begin() + from, buffer.tokens().end());
  return tokens_to_source(rest);
}

ParseOutcome run_parse(const std::string& text, ParseFn parse, bool merge_crate,
                       EndText end_text) {
  ParseOutcome out;
  ParseRun run(text, parse, merge_crate);
  if (!run.ok) {
    if (run.parser.error()) out.error = describe_error(*run.parser.error(), run.in.map, end_text);
    return out;
  }
  out.ok = true;
  out.tree = run.dump();
  if (run.parser.b.size() == 0) out.tree = "(none)\n";
  std::string mismatch =
      compare_printed(run.in.buffer.tokens(), run.cursor.position(), run.printed());
  if (!mismatch.empty()) out.tree += "ROUND TRIP FAILED: " + mismatch + "\n";
  if (!run.cursor.at_end()) {
    out.tree += "rest: " + remaining_text(run.in.buffer, run.cursor.position()) + "\n";
  }
  return out;
}

// `n` must not be negative, since the cast would turn it into a huge size to reserve; zero gives
// an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace plovis::testing
