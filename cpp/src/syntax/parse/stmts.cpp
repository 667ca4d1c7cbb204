// Blocks and statements. A block's statements are its children in order: `let`, items,
// expression statements and empty `;`. An expression statement needs `;` unless it is the
// block's tail or block-like (`if`, `match`, loops, `{ }`, `unsafe { }`, `const { }`,
// `m! { }`); a statement macro such as `println!(..);` is an expression statement.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

using exprs::ExprCtx;

// Keywords that start an item elsewhere but an expression here: `unsafe { }`, `const { }`,
// `async move { }`, `static || { }`, `async |x| x`.
bool peek_expr_keyword_form(const Cursor& c) {
  if (c.peek_keyword("unsafe") || c.peek_keyword("const")) {
    if (c.peek_open(Delimiter::Brace, 1) || c.peek_open(Delimiter::None, 1)) return true;
  }
  if (c.peek_keyword("unsafe")) return false;
  std::uint32_t n = 0;
  for (Str k : {"const", "static", "async", "move"}) {
    if (c.peek_keyword(k, n)) ++n;
  }
  if (n == 0) return false;
  if (c.peek_punct('|', n)) return true;
  return c.peek_keyword("async", n - 1) || c.peek_keyword("move", n - 1)
             ? c.peek_open(Delimiter::Brace, n) || c.peek_open(Delimiter::None, n)
             : false;
}

// `m!(..)`, `a::m! { }`: a macro call that is a statement, not `macro_rules! name { }`.
bool peek_stmt_macro(const Cursor& c) {
  Cursor f = c;
  f.eat_op("::");
  for (bool first = true;; first = false) {
    const Token* t = f.peek();
    if (t == nullptr || !(is_path_segment_ident(*t) || is_edition_keyword(t->text.view()))) {
      return false;
    }
    const bool rules = first && t->is_ident("macro_rules");
    f.next();
    if (rules && peek_macro_bang(f, true) && !peek_macro_bang(f)) return false;
    if (peek_macro_bang(f)) return true;
    if (!f.eat_op("::")) return false;
  }
}

// Whether an item starts here, outer attributes first.
bool peek_stmt_item(const Cursor& c) {
  Cursor f = c;
  while (peek_outer_attr(f)) {
    f.next();
    f.take_tree();
  }
  if (peek_expr_keyword_form(f) || peek_stmt_macro(f)) return false;
  return peek_item_start(f);
}

// `else { .. }` after a `let` initialiser.
bool let_else(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::ElseToken);
  if (!exprs::block(p, c, Role::Block)) return false;
  p.b.finish(Kind::LetElse, cp, Role::Diverge);
  return true;
}

// `= init else { .. }`
bool local_init(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Eq);
  if (!exprs::expr(p, c, ExprCtx{}, Role::Expr)) return false;
  if (c.peek_keyword("else") && !let_else(p, c)) return false;
  p.b.finish(Kind::LocalInit, cp, Role::Init);
  return true;
}

// `let pat: T = init else { .. };` after the attributes pushed since `start`.
bool let_stmt(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  p.take(c, Role::LetToken);
  if (!parse_pat(p, c, Role::Pat)) return false;
  if (c.peek_punct(':') && !c.peek_op("::")) {
    p.take(c, Role::Colon);
    if (!parse_type(p, c, Role::Ty)) return false;
  }
  if (c.peek_punct('=') && !c.peek_op("==") && !local_init(p, c)) return false;
  if (!p.eat_punct(c, ';', Role::Semi)) return p.fail_expected(c, "`;` after `let`");
  p.b.finish(Kind::LetStmt, start, role);
  return true;
}

bool item_stmt(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_item(p, c, Role::Item)) return false;
  p.b.finish(Kind::ItemStmt, cp, role);
  return true;
}

// An expression statement after the attributes pushed since `start`: `;` after it unless it
// is the tail or block-like.
bool expr_stmt(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  if (!exprs::assign(p, c, ExprCtx{false, true}, start, Role::Expr)) return false;
  if (!p.eat_punct(c, ';', Role::Semi) && !c.at_end() && !exprs::last_is_block_like(p)) {
    return p.fail_expected(c, "`;`");
  }
  p.b.finish(Kind::ExprStmt, start, role);
  return true;
}

// Statements with outer attributes: `let`, or an expression statement.
bool attributed_stmt(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  if (c.at_end() || c.peek_punct(';')) return p.fail_expected(c, "a statement after the attributes");
  if (c.peek_keyword("let")) return let_stmt(p, c, cp, role);
  return expr_stmt(p, c, cp, role);
}

bool stmt(Parser& p, Cursor& c, Role role) {
  if (c.peek_punct(';')) {
    const Builder::Checkpoint cp = p.b.start();
    p.take(c, Role::Semi);
    p.b.finish(Kind::EmptyStmt, cp, role);
    return true;
  }
  if (peek_stmt_item(c)) return item_stmt(p, c, role);
  if (peek_outer_attr(c)) return attributed_stmt(p, c, role);
  if (c.peek_keyword("let")) return let_stmt(p, c, p.b.start(), role);
  return expr_stmt(p, c, p.b.start(), role);
}

bool stmts(Parser& p, Cursor& c, Role role) {
  while (!c.at_end()) {
    if (!stmt(p, c, role)) return false;
  }
  return true;
}

}  // namespace

namespace exprs {

bool block(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  Optional<Cursor::Group> outer;
  Cursor* at = &c;
  if (c.peek_open(Delimiter::None)) {
    outer = c.eat_group(Delimiter::None);
    at = &outer->inner;
  }
  if (!at->peek_open(Delimiter::Brace)) return p.fail_expected(*at, "`{`");
  Cursor::Group g = *at->eat_group(Delimiter::Brace);
  if (outer) {
    if (!p.expect_end(outer->inner)) return false;
    p.b.token(outer->open, Role::GroupOpen);
  }
  p.b.token(g.open, Role::Open);
  if (!parse_inner_attrs(p, g.inner, Role::InnerAttrs) || !stmts(p, g.inner, Role::Stmts)) {
    return false;
  }
  p.b.token(g.close, Role::Close);
  if (outer) p.b.token(outer->close, Role::GroupClose);
  p.b.finish(Kind::Block, cp, role);
  return true;
}

}  // namespace exprs

// `{ #![allow(x)] let a = 1; a }`, or the same in the invisible group of a `$b:block`.
bool parse_block(Parser& p, Cursor& c, Role role) { return exprs::block(p, c, role); }

// `let a = 1; f(a); a`: statements up to the end of the cursor.
bool parse_stmts(Parser& p, Cursor& c, Role role) { return stmts(p, c, role); }

}  // namespace plovis::syntax
