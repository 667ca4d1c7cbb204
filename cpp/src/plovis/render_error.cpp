/*
 * Turns a syntax error into ten tokens that make the Rust compiler report its message.
 */
#include "plovis/render_error.h"

namespace plovis {

Vec<Token> render_error(const SyntaxError& error) {
  const Span s = error.start;
  const Span e = error.end;
  // Joint ties the first colon to the second, so the pair reads as one `::`.
  return {
      make_punct(':', Spacing::Joint, s), make_punct(':', Spacing::Alone, s),
      make_ident("core", s),
      make_punct(':', Spacing::Joint, s), make_punct(':', Spacing::Alone, s),
      make_ident("compile_error", s),
      make_punct('!', Spacing::Alone, s),
      make_open(Delimiter::Brace, e),
      make_string_literal(error.message, e),
      make_close(Delimiter::Brace, e),
  };
}

}  // namespace plovis
