#include "syntax/parse/cursor.h"

#include <algorithm>
#include <initializer_list>

namespace plovis::syntax {

Cursor::Cursor(const TokenBuffer& buffer, ParseState& state, Span scope)
    : buf_(&buffer), state_(&state), pos_(0), end_(buffer.size()), scope_(scope) {}

std::uint32_t Cursor::tree_end(std::uint32_t at) const {
  const Token& t = (*buf_)[at];
  return t.kind == TokenKind::Open ? buf_->match(at) + 1 : at + 1;
}

const Token* Cursor::peek_ahead(std::uint32_t n) const {
  std::uint32_t at = pos_;
  for (std::uint32_t i = 0; i < n && at < end_; ++i) at = tree_end(at);
  return at < end_ ? &(*buf_)[at] : nullptr;
}

bool Cursor::peek_keyword_in_group(std::string_view text) const {
  // Walks into invisible groups at the head, and past empty ones, without consuming.
  std::uint32_t at = pos_;
  std::uint32_t end = end_;
  while (at < end) {
    const Token& t = (*buf_)[at];
    if (!t.is_open(Delimiter::None)) return t.is_ident(text);
    std::uint32_t close = buf_->match(at);
    if (close == at + 1) {
      at = close + 1;
    } else {
      end = close;
      ++at;
    }
  }
  return false;
}

bool Cursor::peek_ident(std::uint32_t n) const {
  const Token* t = peek(n);
  return t != nullptr && t->is_ident();
}

bool Cursor::peek_literal(std::uint32_t n) const {
  const Token* t = peek(n);
  return t != nullptr && t->is_literal();
}

bool Cursor::peek_open(Delimiter d, std::uint32_t n) const {
  const Token* t = peek(n);
  return t != nullptr && t->is_open(d);
}

bool Cursor::peek_op(std::string_view op) const {
  if (op.empty() || end_ - pos_ < op.size()) return false;
  for (std::size_t i = 0; i < op.size(); ++i) {
    const Token& t = (*buf_)[pos_ + static_cast<std::uint32_t>(i)];
    if (!t.is_punct(op[i])) return false;
    if (i + 1 < op.size() && !t.joint()) return false;
  }
  return true;
}

bool Cursor::peek_lifetime(std::uint32_t n) const {
  const Token* t = peek(n);
  if (t == nullptr || !t->is_punct('\'') || !t->joint()) return false;
  const Token* name = peek(n + 1);
  return name != nullptr && name->is_ident();
}

Token Cursor::next() { return (*buf_)[pos_++]; }

plovis::Optional<Token> Cursor::eat_punct(char c) {
  if (!peek_punct(c)) return std::nullopt;
  return next();
}

plovis::Optional<Token> Cursor::eat_keyword(std::string_view text) {
  if (!peek_keyword(text)) return std::nullopt;
  return next();
}

plovis::Optional<Token2> Cursor::eat_op2(std::string_view op) {
  if (op.size() != 2 || !peek_op(op)) return std::nullopt;
  Token a = next();
  Token b = next();
  return Token2{std::move(a), std::move(b)};
}

plovis::Optional<Token3> Cursor::eat_op3(std::string_view op) {
  if (op.size() != 3 || !peek_op(op)) return std::nullopt;
  Token a = next();
  Token b = next();
  Token c = next();
  return Token3{std::move(a), std::move(b), std::move(c)};
}

namespace {
std::string quoted(std::string_view s) {
  std::string out = "`";
  out += s;
  out += "`";
  return out;
}
}  // namespace

Result<Token> Cursor::expect_punct(char c) {
  if (auto t = eat_punct(c)) return std::move(*t);
  return expected(quoted(std::string_view(&c, 1)));
}

Result<Token> Cursor::expect_keyword(std::string_view text) {
  if (auto t = eat_keyword(text)) return std::move(*t);
  return expected(quoted(text));
}

Result<Token2> Cursor::expect_op2(std::string_view op) {
  if (auto t = eat_op2(op)) return std::move(*t);
  return expected(quoted(op));
}

Result<Token3> Cursor::expect_op3(std::string_view op) {
  if (auto t = eat_op3(op)) return std::move(*t);
  return expected(quoted(op));
}

Result<Token> Cursor::expect_ident() {
  const Token* t = peek();
  if (t != nullptr && t->is_ident() && !is_reserved_keyword(t->text)) return next();
  if (t != nullptr && t->is_ident()) {
    return SyntaxError::at("expected identifier, found keyword `" + t->text + "`", t->span);
  }
  return expected("identifier");
}

Result<Token> Cursor::expect_any_ident() {
  if (peek_ident()) return next();
  return expected("identifier");
}

Result<Token> Cursor::expect_literal() {
  if (peek_literal()) return next();
  return expected("literal");
}

Result<Cursor::Group> Cursor::expect_group(Delimiter d) {
  if (auto g = eat_group(d)) return std::move(*g);
  switch (d) {
    case Delimiter::Paren: return expected("parentheses");
    case Delimiter::Brace: return expected("curly braces");
    case Delimiter::Bracket: return expected("square brackets");
    case Delimiter::None: break;
  }
  return expected("a macro fragment");
}

plovis::Optional<Cursor::Group> Cursor::eat_group(Delimiter d) {
  if (!peek_open(d)) return std::nullopt;
  std::uint32_t open = pos_;
  std::uint32_t close = buf_->match(open);
  const Token& close_token = (*buf_)[close];
  Group g{(*buf_)[open], Cursor(buf_, state_, open + 1, close, close_token.span), close_token};
  pos_ = close + 1;
  return g;
}

void Cursor::take_tree(std::vector<Token>& out) {
  if (at_end()) return;
  std::uint32_t stop = tree_end(pos_);
  out.insert(out.end(), buf_->tokens().begin() + pos_, buf_->tokens().begin() + stop);
  pos_ = stop;
}

TokenStream Cursor::take_rest() {
  TokenStream ts;
  ts.tokens.assign(buf_->tokens().begin() + pos_, buf_->tokens().begin() + end_);
  pos_ = end_;
  return ts;
}

Span Cursor::current_span() const {
  const Token* t = peek();
  return t != nullptr ? t->span : scope_;
}

SyntaxError Cursor::expected(std::string_view what) const {
  std::string message = "expected ";
  message += what;
  return error(std::move(message));
}

SyntaxError Cursor::error(std::string message) const {
  if (at_end()) return SyntaxError::at("unexpected end of input, " + message, scope_);
  return SyntaxError::at(std::move(message), (*buf_)[pos_].span);
}

Status Cursor::expect_end() const {
  if (at_end()) return ok_status();
  return SyntaxError::at("unexpected token", (*buf_)[pos_].span);
}

SyntaxError Cursor::nesting_error() const {
  return SyntaxError::at("this is nested too deeply for plovis to read", current_span());
}

bool Lookahead::peek_keyword(std::string_view text) {
  return peek(cursor_.peek_keyword(text) || cursor_.peek_keyword_in_group(text), text);
}

bool Lookahead::peek_punct(char c) { return peek(cursor_.peek_punct(c), std::string_view(&c, 1)); }

bool Lookahead::peek(bool found, std::string_view display) {
  if (!found) expected_.push_back(quoted(display));
  return found;
}

SyntaxError Lookahead::error() const {
  std::string message;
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

namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (w == text) return true;
  }
  return false;
}

}  // namespace

// Strict and reserved keywords. Called for nearly every identifier the parser looks at, so the
// first character picks the few words to compare against.
bool is_reserved_keyword(std::string_view text) {
  if (text.size() < 2 || text.size() > 8) return false;
  switch (text[0]) {
    case 'S': return text == "Self";
    case 'a': return is_one_of(text, {"abstract", "as", "async", "await"});
    case 'b': return is_one_of(text, {"become", "box", "break"});
    case 'c': return is_one_of(text, {"const", "continue", "crate"});
    case 'd': return is_one_of(text, {"do", "dyn"});
    case 'e': return is_one_of(text, {"else", "enum", "extern"});
    case 'f': return is_one_of(text, {"false", "final", "fn", "for"});
    case 'i': return is_one_of(text, {"if", "impl", "in"});
    case 'l': return is_one_of(text, {"let", "loop"});
    case 'm': return is_one_of(text, {"macro", "match", "mod", "move", "mut"});
    case 'o': return text == "override";
    case 'p': return is_one_of(text, {"priv", "pub"});
    case 'r': return is_one_of(text, {"ref", "return"});
    case 's': return is_one_of(text, {"self", "static", "struct", "super"});
    case 't': return is_one_of(text, {"trait", "true", "try", "type", "typeof"});
    case 'u': return is_one_of(text, {"unsafe", "unsized", "use"});
    case 'v': return text == "virtual";
    case 'w': return is_one_of(text, {"where", "while"});
    case 'y': return text == "yield";
    default: return false;
  }
}

}  // namespace plovis::syntax
