// Shared by the parser tests of the uniform tree: lexing test input (with `«..»` standing for an
// invisible group, as a macro fragment arrives, and optionally `$crate` as one identifier, as
// the compiler hands it to a macro) and running one parse function over it at the root, with
// the round trip of everything it consumed checked on the way.
#pragma once

#include <cstdint>
#include <string>

#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/source_map.h"
#include "token/token_buffer.h"
#include "util/vec.h"

namespace plovis::testing {

struct LexedInput {
  TokenBuffer buffer;
  SourceMap map;
};

// Lexes `text`; `«` and `»` become the delimiters of an invisible group and, with
// `merge_crate`, `$` followed by `crate` becomes the single identifier `$crate`.
LexedInput lex_input(std::string text, bool merge_crate = false);

// How an error at the end of input (the call site) is placed: `end: message` or
// `at end: message`.
enum class EndText { End, AtEnd };

// `line:col: message`, or the end of input as `end_text` says.
std::string describe_error(const SyntaxError& e, const SourceMap& map,
                           EndText end_text = EndText::End);

// A parse function of the grammar, called at the root.
using ParseFn = bool (*)(syntax::Parser&, syntax::Cursor&, syntax::Role);

// One parse of lexed text, kept whole so that a test can look at the tree it built: the
// children pushed at the root are `parser.b.at(i)`. The call may use `stack_bytes` of stack from
// where the run stands, of which the parser takes its share.
class ParseRun {
 public:
  ParseRun(const std::string& text, ParseFn parse, bool merge_crate = false,
           std::size_t stack_bytes = syntax::kDefaultStackBytes);
  ParseRun(const ParseRun&) = delete;
  ParseRun& operator=(const ParseRun&) = delete;

  LexedInput in;
  syntax::Tree tree;
  syntax::Parser parser;
  syntax::Cursor cursor;
  bool ok = false;

  // Every child pushed at the root, printed in turn.
  plovis::Vec<Token> printed() const;
  // The root children's dumps in turn.
  std::string dump() const;
  // The recorded error's message, or "".
  std::string error_message() const { return parser.error() ? parser.error()->message : ""; }
};

struct ParseOutcome {
  bool ok = false;
  // The dump (`(none)` when nothing was pushed), then `ROUND TRIP FAILED: ...` when the tree
  // does not print back the tokens consumed, then `rest: ...` when the parse left tokens.
  std::string tree;
  std::string error;
};

// Checks that `printed` is exactly the first `consumed` tokens of `input`; a failure message
// or "".
std::string compare_printed(const plovis::Vec<Token>& input, std::size_t consumed,
                            const plovis::Vec<Token>& printed);

// The source text of the tokens from `from` on.
std::string remaining_text(const TokenBuffer& buffer, std::uint32_t from);

// Runs `parse` over `text` (see ParseOutcome). A failure must have recorded its error and a
// success none.
ParseOutcome run_parse(const std::string& text, ParseFn parse, bool merge_crate = false,
                       EndText end_text = EndText::End);

// `s` `n` times over.
std::string repeat(const std::string& s, int n);

}  // namespace plovis::testing
