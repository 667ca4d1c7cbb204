/*
 * Moves tokens from the cursor into the tree: what a helper consumes it pushes at once with the
 * caller's role, which keeps children in source order. The `expect_` helpers test first, so a
 * mismatch pushes nothing. It records an error through `fail`, which keeps an earlier one.
 */
#include "syntax/parse/parser.h"

#include "util/string.h"

namespace plovis::syntax {

bool Parser::eat_op(Cursor& c, Str op, Role role) {
  Optional<TokenId> first = c.eat_op(op);
  if (!first) return false;
  // An operator's tokens have consecutive ids: `::` starting at id 7 pushes 7 and 8.
  for (std::uint32_t i = 0; i < op.size(); ++i) b.token(*first + i, role);
  return true;
}

bool Parser::fail_expected(const Cursor& c, Str what) { return fail(c.expected(what)); }

bool Parser::expect_punct(Cursor& c, char ch, Role role) {
  if (eat_punct(c, ch, role)) return true;
  return fail(c.expected(quoted(Str(&ch, 1))));
}

bool Parser::expect_keyword(Cursor& c, Str text, Role role) {
  if (eat_keyword(c, text, role)) return true;
  return fail(c.expected(quoted(text)));
}

bool Parser::expect_op(Cursor& c, Str op, Role role) {
  if (eat_op(c, op, role)) return true;
  return fail(c.expected(quoted(op)));
}

bool Parser::expect_ident(Cursor& c, Role role) {
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && !is_reserved_keyword(t->text)) {
    take(c, role);
    return true;
  }
  // An identifier that gets this far is a reserved keyword, so the message can name it.
  if (t != nullptr && t->is_ident()) {
    return fail(SyntaxError::at("expected identifier, found keyword `" + t->text + "`", t->span));
  }
  return fail(c.expected("identifier"));
}

bool Parser::expect_any_ident(Cursor& c, Role role) {
  if (!c.peek_ident()) return fail(c.expected("identifier"));
  take(c, role);
  return true;
}

bool Parser::expect_literal(Cursor& c, Role role) {
  if (!c.peek_literal()) return fail(c.expected("literal"));
  take(c, role);
  return true;
}

Optional<Cursor::Group> Parser::expect_group(Cursor& c, Delimiter d, Role open_role) {
  Optional<Cursor::Group> g = c.eat_group(d);
  if (!g) {
    fail(c.expected_group(d));
    return nullopt;
  }
  // `c` already stands past the whole group here, so the caller reads the contents from `inner`,
  // not from `c`.
  b.token(g->open, open_role);
  return g;
}

SyntaxError Parser::nesting_error(const Cursor& c) const {
  return SyntaxError::at("this is nested too deeply for plovis to read", c.current_span());
}

}  // namespace plovis::syntax
