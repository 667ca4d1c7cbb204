// Blocks and statements. A block's statements are a flat vector: `let`, items, expression
// statements and empty `;`. An expression statement needs `;` unless it is the block's tail
// or block-like (`if`, `match`, loops, `{ }`, `unsafe { }`, `const { }`, `m! { }`); a
// statement macro such as `println!(..);` is an expression statement.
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
  for (std::string_view k : {"const", "static", "async", "move"}) {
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
  f.eat_op2("::");
  for (bool first = true;; first = false) {
    const Token* t = f.peek();
    if (t == nullptr || !(is_path_segment_ident(*t) || is_edition_keyword(t->text))) return false;
    const bool rules = first && t->is_ident("macro_rules");
    f.next();
    if (rules && peek_macro_bang(f, true) && !peek_macro_bang(f)) return false;
    if (peek_macro_bang(f)) return true;
    if (!f.eat_op2("::")) return false;
  }
}

// Whether an item starts here, outer attributes first.
bool peek_stmt_item(const Cursor& c) {
  Cursor f = c;
  if (peek_outer_attr(f) && !parse_outer_attrs(f).ok()) return false;
  if (peek_expr_keyword_form(f) || peek_stmt_macro(f)) return false;
  return peek_item_start(f);
}

// `else { .. }` after a `let` initialiser.
Status let_else(Cursor& c, LocalInit& init) {
  LetElse& diverge = init.diverge.emplace();
  diverge.else_token = c.next();
  return exprs::block(c, diverge.block);
}

// `= init else { .. }`
Status local_init(Cursor& c, LetStmt& s) {
  LocalInit& init = s.init.emplace();
  init.eq = c.next();
  PLOVIS_CHECK(exprs::expr(c, ExprCtx{}, exprs::fill(init.expr)));
  if (c.peek_keyword("else")) return let_else(c, init);
  return ok_status();
}

// `let pat: T = init else { .. };`
Status let_stmt(Cursor& c, std::vector<Attribute> attrs, Stmt& out) {
  LetStmt& s = out.node.emplace<LetStmt>();
  s.attrs = std::move(attrs);
  s.let_token = c.next();
  PLOVIS_TRY(s.pat, parse_pat(c));
  if (c.peek_punct(':') && !c.peek_op("::")) {
    s.colon = c.next();
    PLOVIS_TRY(s.ty, parse_type(c));
  }
  if (c.peek_punct('=') && !c.peek_op("==")) PLOVIS_CHECK(local_init(c, s));
  if (!c.peek_punct(';')) return c.expected("`;` after `let`");
  s.semi = c.next();
  return ok_status();
}

Status item_stmt(Cursor& c, Stmt& out) {
  ItemStmt& s = out.node.emplace<ItemStmt>();
  PLOVIS_TRY(s.item, parse_item(c));
  return ok_status();
}

// An expression statement: `;` after it unless it is the tail or block-like.
Status expr_stmt(Cursor& c, std::vector<Attribute> attrs, Stmt& out) {
  ExprStmt& s = out.node.emplace<ExprStmt>();
  PLOVIS_CHECK(exprs::assign(c, ExprCtx{false, true}, std::move(attrs), s.expr));
  s.semi = c.eat_punct(';');
  if (!s.semi && !c.at_end() && !exprs::is_block_like(s.expr)) return c.expected("`;`");
  return ok_status();
}

// Statements with outer attributes: `let`, or an expression statement.
Status attributed_stmt(Cursor& c, Stmt& out) {
  std::vector<Attribute> attrs;
  PLOVIS_TRY(attrs, parse_outer_attrs(c));
  if (c.at_end() || c.peek_punct(';')) return c.expected("a statement after the attributes");
  if (c.peek_keyword("let")) return let_stmt(c, std::move(attrs), out);
  return expr_stmt(c, std::move(attrs), out);
}

Status stmt(Cursor& c, Stmt& out) {
  if (c.peek_punct(';')) {
    out.node.emplace<EmptyStmt>(EmptyStmt{c.next()});
    return ok_status();
  }
  if (peek_stmt_item(c)) return item_stmt(c, out);
  if (peek_outer_attr(c)) return attributed_stmt(c, out);
  if (c.peek_keyword("let")) return let_stmt(c, {}, out);
  return expr_stmt(c, {}, out);
}

Status stmts(Cursor& c, std::vector<Stmt>& out) {
  while (!c.at_end()) PLOVIS_CHECK(stmt(c, out.emplace_back()));
  return ok_status();
}

}  // namespace

namespace exprs {

Status block(Cursor& c, Block& out) {
  PLOVIS_NEST(c);
  plovis::Optional<Cursor::Group> outer;
  Cursor* at = &c;
  if (c.peek_open(Delimiter::None)) {
    outer = c.eat_group(Delimiter::None);
    at = &outer->inner;
  }
  if (!at->peek_open(Delimiter::Brace)) return at->expected("`{`");
  Cursor::Group g = *at->eat_group(Delimiter::Brace);
  if (outer) {
    PLOVIS_CHECK(outer->inner.expect_end());
    out.group_open = std::move(outer->open);
    out.group_close = std::move(outer->close);
  }
  out.open = std::move(g.open);
  out.close = std::move(g.close);
  if (peek_inner_attr(g.inner)) PLOVIS_TRY(out.inner_attrs, parse_inner_attrs(g.inner));
  return stmts(g.inner, out.stmts);
}

}  // namespace exprs

// `{ #![allow(x)] let a = 1; a }`, or the same in the invisible group of a `$b:block`.
Result<Block> parse_block(Cursor& c) {
  Block b;
  PLOVIS_CHECK(exprs::block(c, b));
  return b;
}

// `let a = 1; f(a); a`: statements up to the end of the cursor.
Result<std::vector<Stmt>> parse_stmts(Cursor& c) {
  std::vector<Stmt> out;
  PLOVIS_CHECK(stmts(c, out));
  return out;
}

}  // namespace plovis::syntax
