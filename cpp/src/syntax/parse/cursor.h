// A parse cursor: one index into a TokenBuffer, bounded by the end of the group it walks. A
// copy of a cursor is a speculative parse: advance the copy, and `commit` it once it worked.
// Tokens are handed out as indices into the buffer, which are also the tree's token ids.
// Errors are placed at the token the cursor stands on (a group's opening delimiter), or at the
// end of input at the cursor's scope span: the call site for a whole stream, the closing
// delimiter inside a group.
#pragma once

#include <cstdint>

#include "syntax/tree.h"
#include "token/token_buffer.h"
#include "util/optional.h"
#include "util/result.h"
#include "util/str.h"
#include "util/string.h"
#include "util/vec.h"

namespace plovis::syntax {

class Cursor {
 public:
  // Walks the whole buffer.
  explicit Cursor(const TokenBuffer& buffer, Span scope = Span::call_site())
      : buf_(&buffer), pos_(0), end_(buffer.size()), scope_(scope) {}

  bool at_end() const { return pos_ >= end_; }
  std::uint32_t position() const { return pos_; }
  std::uint32_t end() const { return end_; }
  Span scope() const { return scope_; }
  const TokenBuffer& buffer() const { return *buf_; }

  // The first token of the n-th token tree ahead (a group counts as one tree), or null.
  const Token* peek(std::uint32_t n = 0) const {
    if (n != 0) return peek_ahead(n);
    return pos_ < end_ ? &(*buf_)[pos_] : nullptr;
  }
  bool peek_punct(char c, std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_punct(c);
  }
  // An identifier with exactly this text, keyword or not.
  bool peek_keyword(Str text, std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_ident(text);
  }
  // The same, seen through invisible groups at the head (a `$v:vis` fragment, possibly
  // empty, in front of `trait`), as a lookahead sees macro fragments.
  bool peek_keyword_in_group(Str text) const;
  bool peek_ident(std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_ident();
  }
  bool peek_literal(std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_literal();
  }
  bool peek_open(Delimiter d, std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_open(d);
  }
  bool peek_invisible(std::uint32_t n = 0) const { return peek_open(Delimiter::None, n); }
  // A multi-character operator at the head: its characters as consecutive punctuation tokens,
  // each but the last joint (`::`, `->`, `=>`, `..=`, `...`, `<<=`).
  bool peek_op(Str op) const {
    if (op.empty() || end_ - pos_ < op.size()) return false;
    const Token* t = &(*buf_)[pos_];
    for (std::size_t i = 0; i < op.size(); ++i, ++t) {
      if (t->kind != TokenKind::Punct || t->text.size() != 1 || t->text[0] != op[i]) return false;
      if (i + 1 < op.size() && !t->joint()) return false;
    }
    return true;
  }
  // `'a`: a joint `'` followed by an identifier.
  bool peek_lifetime(std::uint32_t n = 0) const;

  // Consumes one leaf token (precondition: not at the end and not at a group).
  TokenId next() { return pos_++; }
  Optional<TokenId> eat_punct(char c) {
    if (!peek_punct(c)) return nullopt;
    return next();
  }
  Optional<TokenId> eat_keyword(Str text) {
    if (!peek_keyword(text)) return nullopt;
    return next();
  }
  // An operator of two or three characters: the id of its first token (the others follow).
  Optional<TokenId> eat_op(Str op);

  // A delimited group: its delimiters and a cursor over its contents. The outer cursor moves
  // past the whole group.
  struct Group;
  Optional<Group> eat_group(Delimiter d);
  // "expected parentheses" and the like, for a missing group.
  SyntaxError expected_group(Delimiter d) const;

  // Consumes one whole token tree (a leaf, or a group with its contents); its first token.
  TokenId take_tree() {
    const TokenId at = pos_;
    pos_ = tree_end(pos_);
    return at;
  }
  // Where the token tree starting at `at` ends (one past its last token).
  std::uint32_t tree_end(std::uint32_t at) const {
    return (*buf_)[at].kind == TokenKind::Open ? buf_->match(at) + 1 : at + 1;
  }

  // Speculation: `Cursor fork = c; ... c.commit(fork);`
  void commit(const Cursor& fork) { pos_ = fork.pos_; }

  // "expected <what>" at the current token, or "unexpected end of input, expected <what>" at
  // the scope span.
  SyntaxError expected(Str what) const;
  // A message at the current token, or at the scope span at the end.
  SyntaxError error(String message) const;
  // "unexpected token" at the first token left over, if any.
  Optional<SyntaxError> unexpected_rest() const;
  Span current_span() const {
    const Token* t = peek();
    return t != nullptr ? t->span : scope_;
  }

 private:
  Cursor(const TokenBuffer* buffer, std::uint32_t pos, std::uint32_t end, Span scope)
      : buf_(buffer), pos_(pos), end_(end), scope_(scope) {}
  const Token* peek_ahead(std::uint32_t n) const;

  const TokenBuffer* buf_;
  std::uint32_t pos_;
  std::uint32_t end_;
  Span scope_;
};

struct Cursor::Group {
  TokenId open;
  Cursor inner;
  TokenId close;
};

// A one-token lookahead that remembers what it was asked for and did not find, so that its
// error lists every alternative: "expected one of: `unsafe`, `pub`, `trait`, `impl`".
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cursor) : cursor_(cursor) {}
  bool peek_keyword(Str text);
  bool peek_punct(char c);
  // Records `display` (shown in backquotes) when `found` is false; returns `found`.
  bool peek(bool found, Str display);
  SyntaxError error() const;

 private:
  const Cursor& cursor_;
  Vec<String> expected_;
};

// Strict and reserved keywords of Rust 2018 and later, which cannot be plain identifiers.
bool is_reserved_keyword(Str text);

// `what` in backquotes.
String quoted(Str what);

}  // namespace plovis::syntax
