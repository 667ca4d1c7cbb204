// Tokens to Rust text, one space between tokens except after joint punctuation.
#include "token/text.h"

#include "std_text.h"

namespace plovis {

std::string tokens_to_source(const Vec<Token>& tokens) {
  std::string out;
  // Whether the previous printed token asks for no space before the next one.
  bool glue = true;
  char last_punct = 0;
  for (const Token& t : tokens) {
    Str piece;
    char delim[2] = {0, 0};
    switch (t.kind) {
      case TokenKind::Open:
      case TokenKind::Close:
        delim[0] = t.kind == TokenKind::Open ? delimiter_open_char(t.delimiter)
                                             : delimiter_close_char(t.delimiter);
        if (delim[0] == 0) continue;
        piece = Str(delim, 1);
        break;
      default:
        piece = t.text;
        break;
    }
    if (piece.empty()) continue;
    // A joint `/` before `/` or `*` would start a comment, so it keeps a space.
    const bool opens_comment = last_punct == '/' && (piece[0] == '/' || piece[0] == '*');
    if (!out.empty() && (!glue || opens_comment)) out += ' ';
    out.append(piece.data(), piece.size());
    glue = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
    last_punct = t.kind == TokenKind::Punct ? piece[0] : 0;
  }
  // A file starting with `#!` not followed by `[` starts with a shebang line, which the lexer
  // skips; a leading space keeps the tokens.
  if (out.compare(0, 2, "#!") == 0) {
    std::size_t next = out.find_first_not_of(' ', 2);
    if (next == std::string::npos || out[next] != '[') out.insert(out.begin(), ' ');
  }
  return out;
}

}  // namespace plovis
