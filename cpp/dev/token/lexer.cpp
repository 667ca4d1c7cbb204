// The lexer's main loop: trivia, identifiers, punctuation with its spacing, groups with their
// three handles, lifetimes and doc comments; literals are scanned by lex_literal.cpp.
#include "token/lexer.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "token/doc_literal.h"
#include "token/lex_chars.h"
#include "token/lex_literal.h"
#include "token/lex_source.h"

namespace plovis {
namespace {

using lexer::QuoteKind;
using lexer::Scan;

// Past the end this gives NUL, so lookahead can run off the text without its own bounds check. A
// real NUL byte looks the same, which is why the loops test the size instead.
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool ident_start_at(std::string_view s, std::size_t i) {
  lexer::Utf8Char c = lexer::decode_utf8(s, i);
  return c.length != 0 && lexer::is_ident_start(c.code);
}

bool can_be_raw(std::string_view name) {
  return name != "_" && name != "crate" && name != "self" && name != "Self" && name != "super";
}

// Works through the text once: run() calls step() until `i_` reaches the end, and each handler
// moves `i_` past what it took or returns an error that stops the run. Handles and origins are
// counted separately: a group takes three handles but one origin, which its Open and Close share.
// An instance serves for one run, since run() moves the tokens out.
class Lexer {
 public:
  // `source` must outlive the lexer: `s_` is a view of its text and `lines_` keeps a reference to
  // it.
  Lexer(const lexer::SourceText& source, SourceMap& map)
      : s_(source.text()), map_(map), lines_(source) {}

  Result<Vec<Token>> run();

 private:
  // An open delimiter waiting for its partner: the index of its Open token.
  struct OpenGroup {
    // An index, not a pointer, because `tokens_` may move its elements as it grows.
    std::size_t token;
  };

  // One step: skips trivia or lexes one token at `i_`.
  Status step();
  Status ident_or_prefixed_literal();
  Status quote();
  Status block_comment();
  Status line_comment();
  Status literal(Scan scan);
  Status open_group(Delimiter d);
  Status close_group(Delimiter d);
  Status doc_comment(std::string_view text, bool inner, std::size_t offset);

  // Handles are numbered in call order, so reordering calls to this changes the numbering of the
  // spans.
  Span new_span(Position p) {
    std::uint32_t h = next_handle_++;
    map_.set(h, p);
    return Span::from_handle(h);
  }
  void push(TokenKind kind, std::string text, Span span, Spacing spacing = Spacing::Alone) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.span = span;
    t.spacing = spacing;
    // Takes a fresh origin, so it suits leaf tokens only; Open and Close are built by hand to
    // share one.
    t.origin = next_origin_++;
    tokens_.push_back(std::move(t));
  }
  // A punctuation token is joint when the very next character starts another one.
  Spacing spacing_at(std::size_t next) const {
    char c = at(s_, next);
    if (!lexer::is_punct_char(c)) return Spacing::Alone;
    // A comment counts as a gap: in `+//x` the `+` is alone, while in `+/` it is joint.
    if (c == '/' && (at(s_, next + 1) == '/' || at(s_, next + 1) == '*')) return Spacing::Alone;
    return Spacing::Joint;
  }
  // Uses up a handle so that the caller's map can resolve the place of the error.
  SyntaxError error_at(std::string message, std::size_t offset) {
    return SyntaxError::at(String(Str(message)), new_span(lines_.at(offset)));
  }

  std::string_view s_;
  std::size_t i_ = 0;
  SourceMap& map_;
  lexer::LineTracker lines_;
  Vec<Token> tokens_;
  Vec<OpenGroup> open_;
  std::uint32_t next_handle_ = kFirstInputHandle;
  std::uint32_t next_origin_ = 0;
};

Result<Vec<Token>> Lexer::run() {
  // The compiler reads only UTF-8 files, comments included.
  for (std::size_t i = 0; i < s_.size();) {
    // ASCII bytes are complete characters and need no decoding.
    if (static_cast<unsigned char>(s_[i]) < 0x80) {
      ++i;
      continue;
    }
    lexer::Utf8Char u = lexer::decode_utf8(s_, i);
    if (u.length == 0) return error_at("stream did not contain valid UTF-8", i);
    i += u.length;
  }
  i_ = lexer::shebang_length(s_);
  while (i_ < s_.size()) {
    // Leaves room for the largest step (a doc comment takes nine handles).
    if (next_handle_ > std::numeric_limits<std::uint32_t>::max() - 16 ||
        tokens_.size() >= std::numeric_limits<std::uint32_t>::max() / 4) {
      // The margin tested above also leaves a handle for this error.
      return error_at("file too large to lex", i_);
    }
    PLOVIS_CHECK(step());
  }
  // The innermost open group is reported: `([` names the `[`. Its own span is reused, so no new
  // handle is needed.
  if (!open_.empty()) {
    const Token& o = tokens_[open_.back().token];
    std::string message = "unclosed delimiter `";
    message += delimiter_open_char(o.delimiter);
    message += '`';
    return SyntaxError::at(String(Str(message)), o.span);
  }
  return std::move(tokens_);
}

Status Lexer::step() {
  const char c = s_[i_];
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
      ++i_;
      return ok_status();
    case '/':
      if (at(s_, i_ + 1) == '/') return line_comment();
      if (at(s_, i_ + 1) == '*') return block_comment();
      // A lone `/` goes on to the punctuation test below.
      break;
    case '(': return open_group(Delimiter::Paren);
    case '[': return open_group(Delimiter::Bracket);
    case '{': return open_group(Delimiter::Brace);
    case ')': return close_group(Delimiter::Paren);
    case ']': return close_group(Delimiter::Bracket);
    case '}': return close_group(Delimiter::Brace);
    case '\'': return quote();
    case '"': return literal(lexer::scan_quoted(s_, i_, QuoteKind::Str));
    default:
      break;
  }
  // Comments, delimiters and quotes have been dealt with by now, so this test cannot take their
  // characters.
  if (lexer::is_punct_char(c)) {
    Position p = lines_.at(i_);
    push(TokenKind::Punct, std::string(1, c), new_span(p), spacing_at(i_ + 1));
    ++i_;
    return ok_status();
  }
  // A sign is never part of the number: `-1` becomes a punctuation token and a literal.
  if (lexer::is_ascii_digit(c)) return literal(lexer::scan_number(s_, i_));
  lexer::Utf8Char u = lexer::decode_utf8(s_, i_);
  if (lexer::is_whitespace(u.code)) {
    i_ += u.length;
    return ok_status();
  }
  if (lexer::is_ident_start(u.code)) return ident_or_prefixed_literal();
  std::string shown(s_.substr(i_, u.length));
  if (u.code < 0x21 || u.code > 0x7E) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(u.code));
    shown = buf;
  }
  return error_at("unknown start of token: " + shown, i_);
}

// Tries the prefixed forms first, since `r`, `b` and `c` are also ordinary identifier starts;
// whatever matches none of them ends as a plain identifier.
Status Lexer::ident_or_prefixed_literal() {
  const std::size_t start = i_;
  const char c0 = s_[i_];
  const char c1 = at(s_, i_ + 1);
  const char c2 = at(s_, i_ + 2);
  // Must come before the raw string test, which also accepts `r#`: `r#type` is an identifier and
  // keeps its `r#` in the token text, while `r#"a"#` goes on to the next test.
  if (c0 == 'r' && c1 == '#' && ident_start_at(s_, i_ + 2)) {
    std::size_t end = lexer::scan_ident_continue(s_, i_ + 2);
    std::string_view name = s_.substr(i_ + 2, end - i_ - 2);
    if (!can_be_raw(name)) {
      return error_at("`" + std::string(name) + "` cannot be a raw identifier", start);
    }
    push(TokenKind::Ident, std::string(s_.substr(start, end - start)), new_span(lines_.at(start)));
    i_ = end;
    return ok_status();
  }
  if (c0 == 'r' && (c1 == '#' || c1 == '"')) return literal(lexer::scan_raw_string(s_, i_, QuoteKind::Str));
  if (c0 == 'b' || c0 == 'c') {
    const QuoteKind string_kind = c0 == 'b' ? QuoteKind::ByteStr : QuoteKind::CStr;
    // The scan starts after the prefix, but literal() cuts the text from `i_`, which still points
    // at the prefix, so the token keeps it.
    if (c0 == 'b' && c1 == '\'') return literal(lexer::scan_quoted(s_, i_ + 1, QuoteKind::Byte));
    if (c1 == '"') return literal(lexer::scan_quoted(s_, i_ + 1, string_kind));
    // The third character decides: `br"` and `br#` start raw strings, `break` is an identifier.
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) {
      return literal(lexer::scan_raw_string(s_, i_ + 1, string_kind));
    }
  }
  std::size_t end = lexer::scan_ident_continue(s_, i_);
  push(TokenKind::Ident, std::string(s_.substr(start, end - start)), new_span(lines_.at(start)));
  i_ = end;
  return ok_status();
}

// `'a` and `'r#a` are lifetimes, `'a'` and `'\n'` characters; the compiler decides by the
// character after the first one, as here.
Status Lexer::quote() {
  const std::size_t start = i_;
  lexer::Utf8Char first = lexer::decode_utf8(s_, i_ + 1);
  // Steps by the decoded length, as the character may take several bytes: in `'é'` the second
  // quote is three bytes after the first.
  const bool second_is_quote = first.length != 0 && at(s_, i_ + 1 + first.length) == '\'';
  const bool can_be_lifetime = first.length != 0 && !second_is_quote &&
                               (lexer::is_ident_start(first.code) || lexer::is_ascii_digit(first.code));
  if (!can_be_lifetime) return literal(lexer::scan_quoted(s_, i_, QuoteKind::Char));

  std::size_t name_start = i_ + 1;
  std::size_t end;
  if (first.code == 'r' && at(s_, i_ + 2) == '#' && ident_start_at(s_, i_ + 3)) {
    end = lexer::scan_ident_continue(s_, i_ + 3);
  } else {
    end = lexer::scan_ident_continue(s_, i_ + 1 + first.length);
    // `'ab'` has a quote right after the name, so it goes to the character scanner rather than
    // becoming a lifetime and a stray quote.
    if (at(s_, end) == '\'') return literal(lexer::scan_quoted(s_, i_, QuoteKind::Char));
    // `'1'` was taken as a character above, so only forms such as `'1a` get here.
    if (lexer::is_ascii_digit(first.code)) {
      return error_at("lifetimes cannot start with a number", start);
    }
  }
  // Both halves of a lifetime are placed at its quote, as the compiler places them.
  Position p = lines_.at(start);
  push(TokenKind::Punct, "'", new_span(p), Spacing::Joint);
  push(TokenKind::Ident, std::string(s_.substr(name_start, end - name_start)), new_span(p));
  i_ = end;
  return ok_status();
}

// Expects `i_` still at the start of the literal, prefix included, and `scan` made from offsets
// into `s_`.
Status Lexer::literal(Scan scan) {
  if (scan.error) return error_at(std::move(scan.error->message), scan.error->offset);
  const std::size_t start = i_;
  push(TokenKind::Literal, std::string(s_.substr(start, scan.end - start)), new_span(lines_.at(start)));
  i_ = scan.end;
  return ok_status();
}

// `///` and `//!` are doc comments; `////` is a plain one.
Status Lexer::line_comment() {
  const std::size_t start = i_;
  std::size_t eol = s_.find('\n', i_);
  if (eol == std::string_view::npos) eol = s_.size();
  const char c2 = at(s_, start + 2);
  // Stops at the newline, which step() then skips as whitespace. `i_` is set here because
  // doc_comment() does not move it.
  i_ = eol;
  if (c2 == '!' || (c2 == '/' && at(s_, start + 3) != '/')) {
    return doc_comment(s_.substr(start + 3, eol - start - 3), c2 == '!', start);
  }
  return ok_status();
}

// Block comments nest. `/**` and `/*!` are doc comments; `/***` and `/**/` are plain ones.
Status Lexer::block_comment() {
  const std::size_t start = i_;
  const char c2 = at(s_, start + 2);
  const bool inner = c2 == '!';
  const bool doc = inner || (c2 == '*' && at(s_, start + 3) != '*' && at(s_, start + 3) != '/');
  std::size_t depth = 1;
  std::size_t i = start + 2;
  while (i < s_.size()) {
    char c = s_[i++];
    if (c == '/' && at(s_, i) == '*') {
      ++i;
      ++depth;
    } else if (c == '*' && at(s_, i) == '/') {
      ++i;
      if (--depth == 0) break;
    }
  }
  if (depth != 0) {
    return error_at(doc ? "unterminated block doc-comment" : "unterminated block comment", start);
  }
  i_ = i;
  if (doc) return doc_comment(s_.substr(start + 3, i - start - 5), inner, start);
  return ok_status();
}

// `/// text` reaches a macro as `#[doc = " text"]`, `//! text` as `#![doc = " text"]`; every
// token of it is placed at the comment.
Status Lexer::doc_comment(std::string_view text, bool inner, std::size_t offset) {
  // CRLF pairs were already turned into LF, so a CR found here stands alone. Both callers pass
  // text that starts three bytes after `offset`, hence the sum.
  if (std::size_t cr = text.find('\r'); cr != std::string_view::npos) {
    return error_at("bare CR not allowed in doc-comment", offset + 3 + cr);
  }
  Position p = lines_.at(offset);
  push(TokenKind::Punct, "#", new_span(p));
  if (inner) push(TokenKind::Punct, "!", new_span(p));
  Token open;
  open.kind = TokenKind::Open;
  open.delimiter = Delimiter::Bracket;
  // The group, opening and closing handles are taken together, before those of the contents, in
  // the same order as in open_group(), although the Close token is added last.
  open.group_span = new_span(p);
  open.span = new_span(p);
  Span close_span = new_span(p);
  open.origin = next_origin_++;
  // The copy gives Close the same group span and origin as Open.
  Token close = open;
  close.kind = TokenKind::Close;
  close.span = close_span;
  tokens_.push_back(std::move(open));
  push(TokenKind::Ident, "doc", new_span(p));
  push(TokenKind::Punct, "=", new_span(p));
  push(TokenKind::Literal, doc_string_literal(text), new_span(p));
  tokens_.push_back(std::move(close));
  return ok_status();
}

// A group takes three handles: its whole span, its opening and its closing delimiter.
Status Lexer::open_group(Delimiter d) {
  Position p = lines_.at(i_);
  Token t;
  t.kind = TokenKind::Open;
  t.delimiter = d;
  t.group_span = new_span(p);
  t.span = new_span(p);
  // Reserves the handle after the opening one for the closing delimiter: with the group at 20 and
  // the opening at 21, it is 22. It has no position until close_group() sets one.
  ++next_handle_;
  t.origin = next_origin_++;
  open_.push_back({tokens_.size()});
  tokens_.push_back(std::move(t));
  ++i_;
  return ok_status();
}

Status Lexer::close_group(Delimiter d) {
  const char c = s_[i_];
  if (open_.empty()) return error_at(std::string("unexpected closing delimiter: `") + c + "`", i_);
  // This reference into `tokens_` is valid only until the next push_back, so everything needed
  // from it is read before the Close is added.
  const Token& o = tokens_[open_.back().token];
  if (o.delimiter != d) {
    // As the compiler does, the error starts at the delimiter left open.
    SyntaxError e = error_at(std::string("mismatched closing delimiter: `") + c + "`", i_);
    e.start = o.span;
    return e;
  }
  Token t;
  t.kind = TokenKind::Close;
  t.delimiter = d;
  t.group_span = o.group_span;
  // Relies on open_group() having reserved the next handle. Its position is set directly, as
  // new_span() would take another one.
  t.span = Span::from_handle(o.span.location + 1);
  t.origin = o.origin;
  map_.set(t.span.location, lines_.at(i_));
  open_.pop_back();
  tokens_.push_back(std::move(t));
  ++i_;
  return ok_status();
}

}  // namespace

// The prepared text is a local that lives until run() has returned, as the lexer only views it.
Result<Vec<Token>> lex(std::string_view source, SourceMap& map) {
  lexer::SourceText text(source);
  return Lexer(text, map).run();
}

Result<LexedFile> lex(std::string_view source) {
  LexedFile file;
  auto tokens = lex(source, file.source_map);
  if (!tokens) return std::move(tokens).error();
  file.tokens = std::move(tokens).value();
  return file;
}

}  // namespace plovis
