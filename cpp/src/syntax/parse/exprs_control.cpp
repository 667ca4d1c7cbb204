// Control flow: `if`/`else`, `match`, the loops with their labels, labeled blocks and `let`
// in conditions. Heads are parsed without struct literals, so `{` ends them. A `let`
// scrutinee takes comparisons and tighter operators but stops before `&&` and `||`, which
// chains lets: `if let Some(x) = a && let Some(y) = b && c { }`.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax::exprs {
namespace {

constexpr ExprCtx kHead{true, false};

bool peek_block(const Cursor& c) {
  return c.peek_open(Delimiter::Brace) || c.peek_open(Delimiter::None);
}

// `#[attr] Some(x) | None if x > 0 => body,`. A block-like body needs no comma.
Status arm(Cursor& c, MatchArm& arm) {
  if (peek_outer_attr(c)) PLOVIS_TRY(arm.attrs, parse_outer_attrs(c));
  PLOVIS_TRY(arm.pat, parse_pat(c));
  if (c.peek_keyword("if")) {
    Guard& guard = arm.guard.emplace();
    guard.if_token = c.next();
    PLOVIS_CHECK(expr(c, ExprCtx{}, fill(guard.cond)));
  }
  PLOVIS_TRY(arm.fat_arrow, c.expect_op2("=>"));
  PLOVIS_CHECK(expr(c, ExprCtx{false, true}, fill(arm.body)));
  arm.comma = c.eat_punct(',');
  if (!arm.comma && !c.at_end() && !is_block_like(*arm.body)) {
    return c.expected("`,` after a match arm");
  }
  return ok_status();
}

// `for pat in iter { }` after the label.
Status for_loop(Cursor& c, Label* label, Expr& out) {
  ForExpr& e = out.node.emplace<ForExpr>();
  if (label != nullptr) e.label = std::move(*label);
  e.for_token = c.next();
  PLOVIS_TRY(e.pat, parse_pat(c));
  PLOVIS_TRY(e.in_token, c.expect_keyword("in"));
  PLOVIS_CHECK(expr(c, kHead, fill(e.iter)));
  return block(c, e.body);
}

// `while cond { }` after the label.
Status while_loop(Cursor& c, Label* label, Expr& out) {
  WhileExpr& e = out.node.emplace<WhileExpr>();
  if (label != nullptr) e.label = std::move(*label);
  e.while_token = c.next();
  PLOVIS_CHECK(expr(c, kHead, fill(e.cond)));
  return block(c, e.body);
}

}  // namespace

// `if c { } else if d { } else { }`. The chain of `else if` is read in a loop; each link
// nests in the tree, so the chain counts against the nesting limit.
Status if_expr(Cursor& c, Expr& out) {
  Expr* target = &out;
  DepthRaise links(c.state());
  for (;;) {
    if (!links.add()) return c.nesting_error();
    IfExpr& e = target->node.emplace<IfExpr>();
    e.if_token = c.next();
    PLOVIS_CHECK(expr(c, kHead, fill(e.cond)));
    PLOVIS_CHECK(block(c, e.then_branch));
    if (!c.peek_keyword("else")) return ok_status();
    ElseBranch& branch = e.else_branch.emplace();
    branch.else_token = c.next();
    if (c.peek_keyword("if")) {
      target = &fill(branch.expr);
      continue;
    }
    if (!peek_block(c)) return c.expected("`{` or `if` after `else`");
    return block(c, fill(branch.expr).node.emplace<BlockExpr>().block);
  }
}

// `match x { #![attr] A => a, B => { } }`
Status match_expr(Cursor& c, Expr& out) {
  MatchExpr& e = out.node.emplace<MatchExpr>();
  e.match_token = c.next();
  PLOVIS_CHECK(expr(c, kHead, fill(e.scrutinee)));
  if (!c.peek_open(Delimiter::Brace)) return c.expected("`{` of the match arms");
  Cursor::Group g = *c.eat_group(Delimiter::Brace);
  e.open = std::move(g.open);
  e.close = std::move(g.close);
  if (peek_inner_attr(g.inner)) PLOVIS_TRY(e.inner_attrs, parse_inner_attrs(g.inner));
  while (!g.inner.at_end()) PLOVIS_CHECK(arm(g.inner, e.arms.emplace_back()));
  return ok_status();
}

// After an optional `'a:`: `loop { }`, `while c { }`, `for p in xs { }` or a block.
Status labeled(Cursor& c, Label* label, Expr& out) {
  if (c.peek_keyword("loop")) {
    LoopExpr& e = out.node.emplace<LoopExpr>();
    if (label != nullptr) e.label = std::move(*label);
    e.loop_token = c.next();
    return block(c, e.body);
  }
  if (c.peek_keyword("while")) return while_loop(c, label, out);
  if (c.peek_keyword("for")) return for_loop(c, label, out);
  if (label != nullptr && peek_block(c)) {
    BlockExpr& e = out.node.emplace<BlockExpr>();
    e.label = std::move(*label);
    return block(c, e.block);
  }
  return c.expected("`loop`, `while`, `for` or a block after the label");
}

// `let Some(x) = y` in a condition.
Status let_expr(Cursor& c, ExprCtx ctx, Expr& out) {
  PLOVIS_NEST(c);
  LetExpr& e = out.node.emplace<LetExpr>();
  e.let_token = c.next();
  PLOVIS_TRY(e.pat, parse_pat(c));
  if (c.peek_op("==") || !c.peek_punct('=')) return c.expected("`=` after the pattern of `let`");
  e.eq = c.next();
  return binary(c, ctx.operand(), kCompare, {}, fill(e.expr));
}

}  // namespace plovis::syntax::exprs
