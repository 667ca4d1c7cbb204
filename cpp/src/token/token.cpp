/*
 * Builds tokens for generated code, compares tokens, and maps delimiters to their characters and
 * back. Each builder starts from a default `Token` and sets only the fields its kind uses;
 * `same_token` then picks the fields to compare by kind in the same way.
 */
#include "token/token.h"

namespace plovis {

Token make_ident(Str text, Span span) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = text;
  t.span = span;
  return t;
}

Token make_punct(char c, Spacing spacing, Span span) {
  Token t;
  t.kind = TokenKind::Punct;
  t.spacing = spacing;
  t.text.set_char(c);
  t.span = span;
  return t;
}

Token make_literal(Str text, Span span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.text = text;
  t.span = span;
  return t;
}

Token make_open(Delimiter d, Span span) {
  Token t;
  t.kind = TokenKind::Open;
  t.delimiter = d;
  t.span = span;
  // `same_token` compares the group span of delimiters, so it is set too; left at its default it
  // would name the call site.
  t.group_span = span;
  return t;
}

Token make_close(Delimiter d, Span span) {
  Token t;
  t.kind = TokenKind::Close;
  t.delimiter = d;
  t.span = span;
  t.group_span = span;
  return t;
}

Token make_string_literal(Str value, Span span) {
  static constexpr char kHex[] = "0123456789abcdef";
  String text;
  text.reserve(value.size() + 2);
  text.push_back('"');
  // Bytes are read as unsigned: where `char` is signed, a UTF-8 byte from 0x80 up would be
  // negative, pass the `< 0x20` test and index `kHex` out of range. As it is, such bytes are
  // copied unchanged.
  for (unsigned char c : value) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      // Rust has no octal escapes, so a digit that follows `\0` stays a character of its own.
      case '\0': text += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          text += "\\x";
          // Rust wants exactly two hex digits after `\x`, so a leading zero is kept: 0x1b gives
          // `\x1b` and 0x01 gives `\x01`.
          text.push_back(kHex[c >> 4]);
          text.push_back(kHex[c & 0xf]);
        } else {
          text.push_back(static_cast<char>(c));
        }
    }
  }
  text.push_back('"');
  return make_literal(std::move(text), span);
}

bool same_token(const Token& a, const Token& b) {
  // `origin` takes no part, so a built token can equal a decoded one.
  if (a.kind != b.kind || a.span != b.span) return false;
  switch (a.kind) {
    case TokenKind::Punct:
      return a.spacing == b.spacing && a.text == b.text;
    case TokenKind::Ident:
    case TokenKind::Literal:
      return a.text == b.text;
    case TokenKind::Open:
    case TokenKind::Close:
      return a.delimiter == b.delimiter && a.group_span == b.group_span;
  }
  return false;
}

char delimiter_open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Paren: return '(';
    case Delimiter::Brace: return '{';
    case Delimiter::Bracket: return '[';
    // An invisible group has no character; the 0 returned for it is a marker, not text to print.
    case Delimiter::None: break;
  }
  return 0;
}

Delimiter delimiter_opened_by(char c) {
  switch (c) {
    case '(': return Delimiter::Paren;
    case '{': return Delimiter::Brace;
    case '[': return Delimiter::Bracket;
    default: return Delimiter::None;
  }
}

Delimiter delimiter_closed_by(char c) {
  switch (c) {
    case ')': return Delimiter::Paren;
    case '}': return Delimiter::Brace;
    case ']': return Delimiter::Bracket;
    default: return Delimiter::None;
  }
}

char delimiter_close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Paren: return ')';
    case Delimiter::Brace: return '}';
    case Delimiter::Bracket: return ']';
    case Delimiter::None: break;
  }
  return 0;
}

}  // namespace plovis
