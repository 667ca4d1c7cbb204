// The token model shared by every layer of the core: spans as opaque handles and tokens as the
// compiler hands them to a macro. Punctuation is one character per token; a delimited group is
// an `Open` token, its contents and a `Close` token, so any token sequence is a flat vector.
#pragma once

#include <cstdint>

#include "token/token_text.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis {

// Span handles are numbered by the shim (or the text lexer); the core never interprets them.
// Two handles are reserved for the spans every macro can name without input.
inline constexpr std::uint32_t kCallSiteHandle = 0;
inline constexpr std::uint32_t kMixedSiteHandle = 1;
inline constexpr std::uint32_t kFirstInputHandle = 2;

// A span is where the compiler reports a token (`location`) together with whose names it
// resolves (`resolution`). Spans taken from the input have both the same; `resolved_at` and
// `located_at` mix two spans the way the compiler's span operations of the same names do, so
// the shim can evaluate any span the core builds without a table of operations.
struct Span {
  std::uint32_t location = kCallSiteHandle;
  std::uint32_t resolution = kCallSiteHandle;

  static constexpr Span call_site() { return {kCallSiteHandle, kCallSiteHandle}; }
  static constexpr Span mixed_site() { return {kMixedSiteHandle, kMixedSiteHandle}; }
  static constexpr Span from_handle(std::uint32_t handle) { return {handle, handle}; }

  // This span's location, with names resolved like `other`.
  constexpr Span resolved_at(Span other) const { return {location, other.resolution}; }
  // `other`'s location, with names resolved like this span.
  constexpr Span located_at(Span other) const { return {other.location, resolution}; }

  friend constexpr bool operator==(Span a, Span b) {
    return a.location == b.location && a.resolution == b.resolution;
  }
  friend constexpr bool operator!=(Span a, Span b) { return !(a == b); }
};

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delimiter : std::uint8_t { Paren, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

// Marks a token that was not decoded from the compiler's input.
inline constexpr std::uint32_t kNoOrigin = UINT32_MAX;

struct Token {
  TokenKind kind = TokenKind::Punct;
  // Open and Close only.
  Delimiter delimiter = Delimiter::None;
  // Punct only: Joint when the next character is punctuation glued to this one (`-` in `->`).
  Spacing spacing = Spacing::Alone;
  // Index of the input tree this token was decoded from, so an unchanged token or group can be
  // sent back by reference. Only the wire encoder reads it, and only after checking that the
  // token still equals that input token. (Beside the one-byte fields, so that it takes no
  // padding of its own: syntax nodes hold many tokens.)
  std::uint32_t origin = kNoOrigin;
  // Ident: the identifier as the compiler displays it, `r#` included for a raw identifier.
  // Punct: the one character. Literal: its source text, quotes, prefix and suffix included.
  // Open and Close: empty.
  TokenText text;
  // Open: the opening delimiter's span; Close: the closing delimiter's; else the token's.
  Span span;
  // Open and Close: the span of the whole group.
  Span group_span;

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_ident(Str name) const { return kind == TokenKind::Ident && text == name; }
  bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
  }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_open() const { return kind == TokenKind::Open; }
  bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter == d; }
  bool is_close() const { return kind == TokenKind::Close; }
  bool is_raw_ident() const {
    return kind == TokenKind::Ident && text.size() > 2 && text[0] == 'r' && text[1] == '#';
  }
  bool joint() const { return spacing == Spacing::Joint; }
};

// Builders for generated tokens; `origin` stays kNoOrigin.
// The characters of the ASCII identifiers the expander writes itself (`__self`, `core`).
constexpr bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ascii_ident_continue(char c) {
  return is_ascii_ident_start(c) || (c >= '0' && c <= '9');
}

Token make_ident(Str text, Span span);
Token make_punct(char c, Spacing spacing, Span span);
Token make_literal(Str text, Span span);
Token make_open(Delimiter d, Span span);
Token make_close(Delimiter d, Span span);
// A string literal token whose value is `value`, escaped as Rust source.
Token make_string_literal(Str value, Span span);

// Equality of everything the compiler can observe: kind, delimiter, spacing, text and spans.
bool same_token(const Token& a, const Token& b);

char delimiter_open_char(Delimiter d);
char delimiter_close_char(Delimiter d);
// The delimiter `c` opens (closes), or Delimiter::None for any other character.
Delimiter delimiter_opened_by(char c);
Delimiter delimiter_closed_by(char c);

}  // namespace plovis
