// Building generated code: a small quasi-quotation. `Quote` appends tokens from template text,
// interpolated token sequences and printed nodes; every token the template adds carries the
// one span the quote was made with. Template text is split into identifiers, lifetimes
// (`'plovis`), delimiters and runs of punctuation (`::`, `->`, `=`), which are glued by
// jointness as the compiler does; whitespace only separates. A delimiter opened in one piece of
// text may be closed in a later one, so interpolations can sit inside groups.
//
//   Quote q(span);
//   q.text("::core::pin::Pin<Box<dyn ::core::future::Future<Output =").tokens(ret).text(">");
//
// The text is always a literal in our own source, never user input.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/parse/cursor.h"
#include "syntax/print.h"
#include "token/token.h"

namespace plovis::syntax {

class Quote {
 public:
  explicit Quote(Span span) : span_(span) {}

  Quote& text(std::string_view tmpl);
  Quote& tokens(const std::vector<Token>& tokens);
  Quote& tokens(std::vector<Token>&& tokens);
  Quote& token(const Token& token);
  template <typename Node>
  Quote& node(const Node& node) {
    print(node, out_);
    return *this;
  }
  // Later text uses this span.
  Quote& span(Span span) {
    span_ = span;
    return *this;
  }
  // The tokens; every group opened by the text must have been closed.
  std::vector<Token> take() { return std::move(out_); }

 private:
  Span span_;
  std::vector<Token> out_;
  std::vector<Delimiter> open_;
};

// Parses generated tokens as a node with `parse` and a whole-stream check, within the stack of
// the call `stack` describes. Generated code is well formed by construction, so a failure is an
// internal error the caller reports.
template <typename T>
Result<T> parse_generated(const std::vector<Token>& tokens, Result<T> (*parse)(Cursor&),
                          StackBudget stack) {
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(tokens);
  if (!buffer) return SyntaxError::at("internal error in plovis: unbalanced generated code",
                                      Span::call_site());
  ParseState state(stack);
  Cursor c(*buffer, state);
  Result<T> node = parse(c);
  if (!node.ok()) return node;
  PLOVIS_CHECK(c.expect_end());
  return node;
}

}  // namespace plovis::syntax
