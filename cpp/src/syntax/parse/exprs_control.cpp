// Control flow: `if`/`else`, `match`, the loops with their labels, labeled blocks and `let`
// in conditions. Heads are parsed without struct literals, so `{` ends them. A `let`
// scrutinee takes comparisons and tighter operators but stops before `&&` and `||`, which
// chains lets: `if let Some(x) = a && let Some(y) = b && c { }`.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax::exprs {
namespace {

constexpr ExprCtx kHead{true, false};

bool peek_block_or_group(const Cursor& c) {
  return c.peek_open(Delimiter::Brace) || c.peek_open(Delimiter::None);
}

// `if x > 0` after a match arm's pattern.
bool arm_guard(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::IfToken);
  if (!expr(p, c, ExprCtx{}, Role::Cond)) return false;
  p.b.finish(Kind::Guard, cp, Role::Guard);
  return true;
}

// `#[attr] Some(x) | None if x > 0 => body,`. A block-like body needs no comma.
bool match_arm(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs) || !parse_pat(p, c, Role::Pat)) return false;
  if (c.peek_keyword("if") && !arm_guard(p, c)) return false;
  if (!p.expect_op(c, "=>", Role::FatArrow)) return false;
  if (!expr(p, c, ExprCtx{false, true}, Role::Body)) return false;
  if (!p.eat_punct(c, ',', Role::Comma) && !c.at_end() && !last_is_block_like(p)) {
    return p.fail_expected(c, "`,` after a match arm");
  }
  p.b.finish(Kind::MatchArm, cp, Role::Arms);
  return true;
}

// `for pat in iter { }` after the label pushed since `start`.
bool for_loop(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  p.take(c, Role::ForToken);
  if (!parse_pat(p, c, Role::Pat) || !p.expect_keyword(c, "in", Role::InToken) ||
      !expr(p, c, kHead, Role::Iter) || !block(p, c, Role::Body)) {
    return false;
  }
  p.b.finish(Kind::ForExpr, start, role);
  return true;
}

// `while cond { }` after the label pushed since `start`.
bool while_loop(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  p.take(c, Role::WhileToken);
  if (!expr(p, c, kHead, Role::Cond) || !block(p, c, Role::Body)) return false;
  p.b.finish(Kind::WhileExpr, start, role);
  return true;
}

}  // namespace

// `if c { } else if d { } else { }`. The chain of `else if` is read in a loop; each link
// nests in the tree, so each is charged against the parse's stack.
bool if_expr(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint first = p.b.start();
  ChainCharge charge(p);
  std::uint32_t links = 0;
  for (;;) {
    if (!charge.add()) return p.fail(p.nesting_error(c));
    ++links;
    p.take(c, Role::IfToken);
    if (!expr(p, c, kHead, Role::Cond) || !block(p, c, Role::ThenBranch)) return false;
    if (!p.eat_keyword(c, "else", Role::ElseToken)) break;
    if (c.peek_keyword("if")) continue;
    if (!peek_block_or_group(c)) return p.fail_expected(c, "`{` or `if` after `else`");
    const Builder::Checkpoint cp = p.b.start();
    if (!block(p, c, Role::Block)) return false;
    p.b.finish(Kind::BlockExpr, cp, Role::Expr);
    break;
  }
  // Each link pushed four children before the next link's `if`: `if`, the condition, the
  // block and `else`. Close the links innermost first; the last has an ElseBranch only when
  // an `else { }` followed it.
  for (std::uint32_t i = links; i-- > 0;) {
    const Builder::Checkpoint at = first + 4 * i;
    if (p.b.size() > at + 3) p.b.finish(Kind::ElseBranch, at + 3, Role::ElseBranch);
    p.b.finish(Kind::IfExpr, at, i == 0 ? role : Role::Expr);
  }
  return true;
}

// `match x { #![attr] A => a, B => { } }`
bool match_expr(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::MatchToken);
  if (!expr(p, c, kHead, Role::Scrutinee)) return false;
  if (!c.peek_open(Delimiter::Brace)) return p.fail_expected(c, "`{` of the match arms");
  Cursor::Group g = *c.eat_group(Delimiter::Brace);
  p.b.token(g.open, Role::Open);
  if (!parse_inner_attrs(p, g.inner, Role::InnerAttrs)) return false;
  while (!g.inner.at_end()) {
    if (!match_arm(p, g.inner)) return false;
  }
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::MatchExpr, cp, role);
  return true;
}

// After an optional `'a:`: `loop { }`, `while c { }`, `for p in xs { }` or a block.
bool labeled(Parser& p, Cursor& c, Builder::Checkpoint start, bool has_label, Role role) {
  Kind kind = Kind::LoopExpr;
  if (p.eat_keyword(c, "loop", Role::LoopToken)) {
    if (!block(p, c, Role::Body)) return false;
  } else if (c.peek_keyword("while")) {
    return while_loop(p, c, start, role);
  } else if (c.peek_keyword("for")) {
    return for_loop(p, c, start, role);
  } else if (has_label && peek_block_or_group(c)) {
    kind = Kind::BlockExpr;
    if (!block(p, c, Role::Block)) return false;
  } else {
    return p.fail_expected(c, "`loop`, `while`, `for` or a block after the label");
  }
  p.b.finish(kind, start, role);
  return true;
}

// `let Some(x) = y` in a condition.
bool let_expr(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::LetToken);
  if (!parse_pat(p, c, Role::Pat)) return false;
  if (c.peek_op("==") || !c.peek_punct('=')) {
    return p.fail_expected(c, "`=` after the pattern of `let`");
  }
  p.take(c, Role::Eq);
  if (!binary(p, c, ctx.operand(), kCompare, p.b.start(), Role::Expr)) return false;
  p.b.finish(Kind::LetExpr, cp, role);
  return true;
}

}  // namespace plovis::syntax::exprs
