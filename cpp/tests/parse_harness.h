// Shared by the pattern and item parser tests: lexing test input (with `«..»` standing for an
// invisible group, as a macro fragment arrives) and running one parse function over it, with
// the round trip of everything it consumed checked on the way.
#pragma once

#include <string>
#include <vector>

#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/source_map.h"
#include "token/token_buffer.h"

namespace plovis::testing {

struct LexedInput {
  TokenBuffer buffer;
  SourceMap map;
};

// Lexes `text`; `«` and `»` become the delimiters of an invisible group.
LexedInput lex_input(std::string text);

// `line:col: message`, or `end: message` at the end of input.
std::string describe_error(const SyntaxError& e, const SourceMap& map);

struct ParseOutcome {
  bool ok = false;
  // The dump, then `rest: ...` when the parse left tokens.
  std::string tree;
  std::string error;
};

// Checks that `printed` is exactly the first tokens of `input`; returns a failure message or "".
std::string compare_printed(const std::vector<Token>& input, std::size_t consumed,
                            const std::vector<Token>& printed);

// The source text of the tokens from `from` on.
std::string remaining_text(const TokenBuffer& buffer, std::uint32_t from);

// Dump and tokens of a node or of a list of nodes (`parse_stmts`, `parse_items`).
template <typename T>
std::string dump_any(const T& node) {
  return syntax::dump(node);
}
template <typename T>
std::string dump_any(const std::vector<T>& nodes) {
  std::string out;
  for (const T& n : nodes) out += syntax::dump(n);
  return out;
}
template <typename T>
void print_any(const T& node, std::vector<Token>& out) {
  syntax::print(node, out);
}
template <typename T>
void print_any(const std::vector<T>& nodes, std::vector<Token>& out) {
  for (const T& n : nodes) syntax::print(n, out);
}

// Runs `parse` over `text`; on success the tree must print back the tokens consumed.
template <typename T>
ParseOutcome run_parse(const std::string& text, Result<T> (*parse)(syntax::Cursor&)) {
  ParseOutcome out;
  LexedInput in = lex_input(text);
  syntax::ParseState state;
  syntax::Cursor c(in.buffer, state);
  Result<T> node = parse(c);
  if (!node.ok()) {
    out.error = describe_error(node.error(), in.map);
    return out;
  }
  out.ok = true;
  out.tree = dump_any(node.value());
  std::vector<Token> printed;
  print_any(node.value(), printed);
  std::string mismatch = compare_printed(in.buffer.tokens(), c.position(), printed);
  if (!mismatch.empty()) out.tree += "ROUND TRIP FAILED: " + mismatch + "\n";
  if (!c.at_end()) out.tree += "rest: " + remaining_text(in.buffer, c.position()) + "\n";
  return out;
}

}  // namespace plovis::testing
