// Lookahead helpers shared by every part of the parser; see parse_support.h.
#include "syntax/parse/parse_support.h"

#include "syntax/parse/keywords.h"

namespace plovis::syntax {

bool is_path_keyword(Str text) { return keywords::is(text, keywords::kPath); }

bool is_edition_keyword(Str text) { return keywords::is(text, keywords::kEdition); }

bool is_path_segment_ident(const Token& t) {
  if (!t.is_ident() || t.text == "_") return false;
  const std::uint8_t classes = keywords::classes_of(t.text.view());
  // The path class is tested first, so a word that carries both bits still passes. A word with
  // neither bit is an ordinary name and passes too.
  return (classes & keywords::kPath) != 0 || (classes & keywords::kReserved) == 0;
}

bool peek_op_at(const Cursor& c, std::uint32_t n, Str op) {
  for (std::size_t i = 0; i < op.size(); ++i) {
    const Token* t = c.peek(n + static_cast<std::uint32_t>(i));
    if (t == nullptr || !t->is_punct(op[i])) return false;
    // The last character's spacing is not checked: for `::` the first `:` must be joint, so `: :`
    // fails, while `::<` and `:: <` both match.
    if (i + 1 < op.size() && !t->joint()) return false;
  }
  // An empty operator skips the loop and must not count as a match.
  return !op.empty();
}

namespace {

// A path segment at tree n, edition keywords included when `::` or `!` follows them.
bool segment_at(const Cursor& c, std::uint32_t n) {
  const Token* t = c.peek(n);
  if (t == nullptr) return false;
  if (is_path_segment_ident(*t)) return true;
  // The next token decides: `try!(x)` passes because of the `!`, while `async move` has neither
  // `::` nor `!` after the word and is refused.
  return t->is_ident() && is_edition_keyword(t->text) &&
         (peek_op_at(c, n + 1, "::") || c.peek_punct('!', n + 1));
}

bool delimited_at(const Cursor& c, std::uint32_t n) {
  return c.peek_open(Delimiter::Paren, n) || c.peek_open(Delimiter::Bracket, n) ||
         c.peek_open(Delimiter::Brace, n);
}

}  // namespace

bool peek_path_start(const Cursor& c) {
  // `::` takes up two token trees, so the segment after it is tree 2.
  if (c.peek_op("::")) return segment_at(c, 2);
  return segment_at(c, 0);
}

bool peek_qualified_path_start(const Cursor& c) {
  return c.peek_punct('<') || peek_path_start(c);
}

bool peek_macro_bang(const Cursor& c, bool allow_ident) {
  const Token* bang = c.peek();
  if (bang == nullptr || !bang->is_punct('!')) return false;
  if (delimited_at(c, 1)) return true;
  return allow_ident && c.peek_ident(1) && delimited_at(c, 2);
}

bool peek_type_start(const Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_open()) return t->delimiter != Delimiter::Brace;
  if (t->is_punct('!') || t->is_punct('&') || t->is_punct('*') || t->is_punct('<') ||
      t->is_punct('?')) {
    return true;
  }
  // A lifetime is two trees, the apostrophe and the name, so the `+` of `'a + Tr` is tree 2. A
  // lifetime alone is not a type.
  if (c.peek_lifetime()) return c.peek_punct('+', 2);
  if (!t->is_ident()) return peek_path_start(c);
  // `dyn` has to be listed here, since peek_path_start accepts it only before `::` or `!` and
  // would refuse `dyn Tr`.
  if (t->text == "_" || t->text == "impl" || t->text == "dyn" || t->text == "fn" ||
      t->text == "unsafe" || t->text == "extern" || t->text == "for") {
    return true;
  }
  return peek_path_start(c);
}

bool peek_bound_start(const Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return false;
  if (c.peek_lifetime()) return true;
  if (t->is_open(Delimiter::Paren) || t->is_open(Delimiter::None)) return true;
  if (t->is_punct('?') || t->is_punct('~') || t->is_punct('!')) return true;
  // Without the `<` these words are not bounds: the `for` of `impl Tr for X` must not be taken for
  // one.
  if (t->is_ident("for") || t->is_ident("use")) return c.peek_punct('<', 1);
  if (t->is_ident("const") || t->is_ident("async")) return true;
  return peek_path_start(c);
}

bool peek_outer_attr(const Cursor& c) {
  // In `#![` tree 1 is the `!`, so an inner attribute does not match.
  return c.peek_punct('#') && c.peek_open(Delimiter::Bracket, 1);
}

bool peek_inner_attr(const Cursor& c) {
  return c.peek_punct('#') && c.peek_punct('!', 1) && c.peek_open(Delimiter::Bracket, 2);
}

}  // namespace plovis::syntax
