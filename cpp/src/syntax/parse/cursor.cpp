/*
 * Moves over a token buffer by index and turns a failed match into a positioned error. Tests leave
 * the cursor where it is; the eat functions advance it only after their test succeeds, so a failed
 * attempt needs no rollback. Lookahead sits on top, collecting the alternatives that failed until
 * its error is asked for.
 */
#include "syntax/parse/cursor.h"

#include "syntax/parse/keywords.h"

namespace plovis::syntax {

const Token* Cursor::peek_ahead(std::uint32_t n) const {
  std::uint32_t at = pos_;
  for (std::uint32_t i = 0; i < n && at < end_; ++i) at = tree_end(at);
  return at < end_ ? &(*buf_)[at] : nullptr;
}

bool Cursor::peek_keyword_in_group(Str text) const {
  // Walks into invisible groups at the head, and past empty ones, without consuming.
  std::uint32_t at = pos_;
  // Narrowed on entering a group, so the walk stops before that group's closing token.
  std::uint32_t end = end_;
  while (at < end) {
    const Token& t = (*buf_)[at];
    if (!t.is_open(Delimiter::None)) return t.is_ident(text);
    const std::uint32_t close = buf_->match(at);
    if (close == at + 1) {
      at = close + 1;
    } else {
      end = close;
      ++at;
    }
  }
  return false;
}

bool Cursor::peek_lifetime(std::uint32_t n) const {
  const Token* t = peek(n);
  if (t == nullptr || !t->is_punct('\'') || !t->joint()) return false;
  const Token* name = peek(n + 1);
  return name != nullptr && name->is_ident();
}

Optional<TokenId> Cursor::eat_op(Str op) {
  if (!peek_op(op)) return nullopt;
  const TokenId first = pos_;
  // One token per character: `..=` at 5 returns 5 and leaves the cursor at 8. The last character's
  // jointness is not checked, so `..` also matches the front of `..=`; test longer operators
  // first.
  pos_ += static_cast<std::uint32_t>(op.size());
  return first;
}

Optional<Cursor::Group> Cursor::eat_group(Delimiter d) {
  if (!peek_open(d)) return nullopt;
  const std::uint32_t open = pos_;
  const std::uint32_t close = buf_->match(open);
  // With open 4 and close 9, the inner cursor covers 5 to 8 and the outer one resumes at 10.
  Group g{open, Cursor(buf_, open + 1, close, (*buf_)[close].span), close};
  pos_ = close + 1;
  return g;
}

SyntaxError Cursor::expected_group(Delimiter d) const {
  switch (d) {
    case Delimiter::Paren: return expected("parentheses");
    case Delimiter::Brace: return expected("curly braces");
    case Delimiter::Bracket: return expected("square brackets");
    case Delimiter::None: break;
  }
  return expected("a macro fragment");
}

String quoted(Str what) {
  String out = "`";
  out += what;
  out += "`";
  return out;
}

SyntaxError Cursor::expected(Str what) const {
  String message = "expected ";
  message += what;
  return error(std::move(message));
}

SyntaxError Cursor::error(String message) const {
  // Must come first: at the end, `pos_` indexes the group's closing token or lies past the buffer.
  if (at_end()) return SyntaxError::at("unexpected end of input, " + message, scope_);
  return SyntaxError::at(std::move(message), (*buf_)[pos_].span);
}

Optional<SyntaxError> Cursor::unexpected_rest() const {
  if (at_end()) return nullopt;
  return SyntaxError::at("unexpected token", (*buf_)[pos_].span);
}

bool Lookahead::peek_keyword(Str text) {
  return peek(cursor_.peek_keyword(text) || cursor_.peek_keyword_in_group(text), text);
}

bool Lookahead::peek_punct(char c) { return peek(cursor_.peek_punct(c), Str(&c, 1)); }

bool Lookahead::peek(bool found, Str display) {
  if (!found) expected_.push_back(quoted(display));
  return found;
}

// `cursor_` is a reference, so the error lands where the caller's cursor stands now, not where the
// peeks ran.
SyntaxError Lookahead::error() const {
  String message;
  if (expected_.empty()) {
    message = "unexpected token";
  } else if (expected_.size() == 1) {
    message = "expected " + expected_[0];
  } else if (expected_.size() == 2) {
    message = "expected " + expected_[0] + " or " + expected_[1];
  } else {
    message = "expected one of: ";
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      if (i > 0) message += ", ";
      message += expected_[i];
    }
  }
  return cursor_.error(std::move(message));
}

bool is_reserved_keyword(Str text) { return keywords::is(text, keywords::kReserved); }

}  // namespace plovis::syntax
