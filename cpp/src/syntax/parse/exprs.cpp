// Expressions from the loosest level down to prefix operators: assignments, ranges, binary
// operators, casts, `&`, `-`, `!`, `*` and attributes. Multi-character operators arrive as
// joint one-character puncts and are glued here by jointness (`&&`, `<<=`, `..=`). A run of
// operators of one precedence is one BinaryExpr; runs of different precedence are built with
// an explicit stack of open runs, so the parse never recurses per operator, only per real
// nesting.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace exprs {
namespace {

struct BinOp {
  int level;
  std::uint8_t size;
};

char punct_char(const Token* t) {
  return t != nullptr && t->kind == TokenKind::Punct && t->text.size() == 1 ? t->text[0] : 0;
}

// The binary or assignment operator at the head, if any. `=>`, `->` and a lone `!` are not
// operators; `..` belongs to the range level.
plovis::Optional<BinOp> peek_binop(const Cursor& c) {
  const Token* t0 = c.peek();
  const char p0 = punct_char(t0);
  if (p0 == 0) return std::nullopt;
  const Token* t1 = t0->joint() ? c.peek(1) : nullptr;
  const char p1 = punct_char(t1);
  const char p2 = t1 != nullptr && t1->joint() ? punct_char(c.peek(2)) : 0;
  auto simple = [&](int level) -> plovis::Optional<BinOp> {
    if (p1 == '=') return BinOp{kAssign, 2};
    return BinOp{level, 1};
  };
  switch (p0) {
    case '=':
      if (p1 == '=') return BinOp{kCompare, 2};
      if (p1 == '>') return std::nullopt;
      return BinOp{kAssign, 1};
    case '!':
      if (p1 == '=') return BinOp{kCompare, 2};
      return std::nullopt;
    case '<':
    case '>':
      if (p1 == '=') return BinOp{kCompare, 2};
      if (p1 == p0) {
        if (p2 == '=') return BinOp{kAssign, 3};
        return BinOp{kShift, 2};
      }
      return BinOp{kCompare, 1};
    case '&':
      if (p1 == '&') return BinOp{kAnd, 2};
      return simple(kBitAnd);
    case '|':
      if (p1 == '|') return BinOp{kOr, 2};
      return simple(kBitOr);
    case '^':
      return simple(kBitXor);
    case '+':
      return simple(kSum);
    case '-':
      if (p1 == '>') return std::nullopt;
      return simple(kSum);
    case '*':
    case '/':
    case '%':
      return simple(kProduct);
    default:
      return std::nullopt;
  }
}

bool peek_binop_at_least(const Cursor& c, int min_level) {
  plovis::Optional<BinOp> op = peek_binop(c);
  return op && op->level >= min_level;
}

Operator take_op(Cursor& c, std::uint8_t size) {
  Operator op;
  for (std::uint8_t i = 0; i < size; ++i) op.tokens[i] = c.next();
  op.size = size;
  return op;
}

// `..` or `..=` into `op`.
Status take_range_op(Cursor& c, Operator& op) {
  if (c.peek_op("...")) {
    return c.error("`...` is not a range operator in expressions; use `..=` for an inclusive range");
  }
  op = take_op(c, c.peek_op("..=") ? 3 : 2);
  return ok_status();
}

// The end of a range after its operator, if one follows (`..=` needs one). It takes every
// operator tighter than ranges, as in `..a + b`.
Status range_end(Cursor& c, ExprCtx ctx, RangeExpr& range) {
  if (range.op.size != 3 && !can_begin_expr(c, ctx)) return ok_status();
  return binary(c, ctx.operand(), kOr, {}, fill(range.end));
}

// `#[a] ..b`: outer attributes in front of a range wrap it.
Expr& with_attrs(std::vector<Attribute> attrs, Expr& out) {
  if (attrs.empty()) return out;
  AttrExpr& a = out.node.emplace<AttrExpr>();
  a.attrs = std::move(attrs);
  return fill(a.expr);
}

// `..`, `..=b`, `..b`: a range without a start.
Status prefix_range(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  PLOVIS_NEST(c);
  RangeExpr& range = with_attrs(std::move(attrs), out).node.emplace<RangeExpr>();
  PLOVIS_CHECK(take_range_op(c, range.op));
  return range_end(c, ctx, range);
}

// `x as u8 as u32` once `x` is in `out`. Casts nest in the tree, so their number counts
// against the nesting limit.
Status casts(Cursor& c, Expr& out) {
  DepthRaise levels(c.state());
  while (c.peek_keyword("as")) {
    if (!levels.add()) return c.nesting_error();
    Box<Expr> inner = take(out);
    CastExpr& cast = out.node.emplace<CastExpr>();
    cast.expr = std::move(inner);
    cast.as_token = c.next();
    PLOVIS_TRY(cast.ty, parse_type_no_bounds(c));
  }
  return ok_status();
}

// A prefix expression and its casts.
Status operand(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  PLOVIS_CHECK(unary(c, ctx, std::move(attrs), out));
  if (!c.peek_keyword("as") || (ctx.stmt && is_block_like(out))) return ok_status();
  return casts(c, out);
}

// An operand of a binary operator: a cast expression, or a prefix range (`a == ..b`).
Status binary_operand(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  if (peek_range_op(c)) return prefix_range(c, ctx, std::move(attrs), out);
  return operand(c, ctx, std::move(attrs), out);
}

// A run of operators of one level waiting for its next operand.
struct Run {
  int level;
  Box<Expr> first;
  std::vector<BinaryOperand> rest;
  Operator pending;
};

// Opens a run of `op` on `last`.
void open_run(Cursor& c, std::vector<Run>& runs, BinOp op, Expr& last) {
  runs.push_back(Run{op.level, take(last), {}, take_op(c, op.size)});
}

// Adds `last` and the next operator `op` to the innermost run.
void extend_run(Cursor& c, Run& run, BinOp op, Expr& last) {
  run.rest.push_back(BinaryOperand{std::move(run.pending), take(last)});
  run.pending = take_op(c, op.size);
}

// Closes the innermost run with `last` as its final operand; `last` becomes the run.
void close_run(std::vector<Run>& runs, Expr& last) {
  Run& run = runs.back();
  run.rest.push_back(BinaryOperand{std::move(run.pending), take(last)});
  BinaryExpr& b = last.node.emplace<BinaryExpr>();
  b.first = std::move(run.first);
  b.rest = std::move(run.rest);
  runs.pop_back();
}

// The operators after a first operand in `last`. Same-level operators extend the open run
// (left to right); a tighter operator opens a run on the last operand; a looser one closes
// the tighter runs first.
Status binary_rest(Cursor& c, ExprCtx ctx, int min_level, Expr& last) {
  std::vector<Run> runs;
  for (;;) {
    plovis::Optional<BinOp> op = peek_binop(c);
    if (!op || op->level < min_level || op->level <= kRange) break;
    while (!runs.empty() && runs.back().level > op->level) close_run(runs, last);
    if (!runs.empty() && runs.back().level == op->level) {
      if (op->level == kCompare) {
        return c.error("comparison operators cannot be chained; use parentheses");
      }
      extend_run(c, runs.back(), *op, last);
    } else {
      open_run(c, runs, *op, last);
    }
    PLOVIS_CHECK(binary_operand(c, ctx.operand(), {}, last));
  }
  while (!runs.empty()) close_run(runs, last);
  return ok_status();
}

// `start..end` once the start is in `out`.
Status range_rest(Cursor& c, ExprCtx ctx, Expr& out) {
  Box<Expr> start = take(out);
  RangeExpr& range = out.node.emplace<RangeExpr>();
  range.start = std::move(start);
  PLOVIS_CHECK(take_range_op(c, range.op));
  return range_end(c, ctx, range);
}

// `a..b`, `a..=b`, `a..`, `..b`, `..`; ranges do not chain.
Status range(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  if (peek_range_op(c)) return prefix_range(c, ctx, std::move(attrs), out);
  PLOVIS_CHECK(binary(c, ctx, kOr, std::move(attrs), out));
  if ((ctx.stmt && is_block_like(out)) || !peek_range_op(c)) return ok_status();
  return range_rest(c, ctx, out);
}

// `= b`, `+= b = c` once the first operand is in `out`.
Status assign_rest(Cursor& c, ExprCtx ctx, Expr& out) {
  Box<Expr> first = take(out);
  BinaryExpr& assignment = out.node.emplace<BinaryExpr>();
  assignment.first = std::move(first);
  for (plovis::Optional<BinOp> op = peek_binop(c); op && op->level == kAssign; op = peek_binop(c)) {
    BinaryOperand& operand = assignment.rest.emplace_back();
    operand.op = take_op(c, op->size);
    PLOVIS_CHECK(range(c, ctx.operand(), {}, fill(operand.rhs)));
  }
  return ok_status();
}

// `#[a] #[b] x`: attributes on the prefix expression that follows.
Status attr_expr(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  PLOVIS_NEST(c);
  if (peek_outer_attr(c)) {
    std::vector<Attribute> more;
    PLOVIS_TRY(more, parse_outer_attrs(c));
    for (Attribute& a : more) attrs.push_back(std::move(a));
  }
  AttrExpr& a = out.node.emplace<AttrExpr>();
  a.attrs = std::move(attrs);
  return unary(c, ctx, {}, fill(a.expr));
}

// `-x`, `!x`, `*x`
Status prefix_op(Cursor& c, ExprCtx ctx, Expr& out) {
  PLOVIS_NEST(c);
  UnaryExpr& u = out.node.emplace<UnaryExpr>();
  u.op = c.next();
  return unary(c, ctx.operand(), {}, fill(u.expr));
}

// `&x`, `&mut x`, `&raw const x`, `&raw mut x`; `raw` is a name unless `const` or `mut`
// follows it.
Status ref_expr(Cursor& c, ExprCtx ctx, Expr& out) {
  PLOVIS_NEST(c);
  RefExpr& r = out.node.emplace<RefExpr>();
  r.amp = c.next();
  if (c.peek_keyword("raw") && (c.peek_keyword("const", 1) || c.peek_keyword("mut", 1))) {
    r.raw_token = c.next();
    r.mut_token = c.next();
  } else {
    r.mut_token = c.eat_keyword("mut");
  }
  return unary(c, ctx.operand(), {}, fill(r.expr));
}

}  // namespace

Expr& fill(Box<Expr>& b) {
  b = Expr{};
  return *b;
}

Expr& fill(plovis::Optional<Box<Expr>>& o) {
  o.emplace(Expr{});
  return **o;
}

Box<Expr> take(Expr& e) { return Box<Expr>(std::move(e)); }

bool peek_range_op(const Cursor& c) { return c.peek_op(".."); }

// `a || b && c == d | e ^ f & g << h + i * j`, operators of level `min_level` or tighter.
Status binary(Cursor& c, ExprCtx ctx, int min_level, std::vector<Attribute> attrs, Expr& out) {
  PLOVIS_CHECK(binary_operand(c, ctx, std::move(attrs), out));
  if ((ctx.stmt && is_block_like(out)) || !peek_binop_at_least(c, min_level)) return ok_status();
  return binary_rest(c, ctx, min_level, out);
}

// `a = b`, `a += b`, `a = b = c`: assignments are right-associative and one flat run.
Status assign(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  PLOVIS_CHECK(range(c, ctx, std::move(attrs), out));
  if (ctx.stmt && is_block_like(out)) return ok_status();
  plovis::Optional<BinOp> op = peek_binop(c);
  if (!op || op->level != kAssign) return ok_status();
  return assign_rest(c, ctx, out);
}

Status expr(Cursor& c, ExprCtx ctx, Expr& out) {
  PLOVIS_NEST(c);
  return assign(c, ctx, {}, out);
}

// `#[a] x`, `-x`, `!x`, `*x`, `&x`, `&mut x`, `&raw const x`, `&raw mut x`; `&&x` is two
// references. Each prefix nests.
Status unary(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out) {
  if (!attrs.empty() || peek_outer_attr(c)) return attr_expr(c, ctx, std::move(attrs), out);
  const Token* t = c.peek();
  if (t != nullptr && (t->is_punct('-') || t->is_punct('!') || t->is_punct('*'))) {
    return prefix_op(c, ctx, out);
  }
  if (t != nullptr && t->is_punct('&')) return ref_expr(c, ctx, out);
  return postfix_chain(c, ctx, out);
}

bool is_block_like(const Expr& e) {
  const auto& n = e.node;
  if (plovis::holds_alternative<BlockExpr>(n) || plovis::holds_alternative<IfExpr>(n) ||
      plovis::holds_alternative<MatchExpr>(n) || plovis::holds_alternative<LoopExpr>(n) ||
      plovis::holds_alternative<WhileExpr>(n) || plovis::holds_alternative<ForExpr>(n) ||
      plovis::holds_alternative<ConstBlockExpr>(n)) {
    return true;
  }
  if (const auto* m = plovis::get_if<MacroCall>(&n)) {
    return !m->tokens.tokens.empty() && m->tokens.tokens.front().is_open(Delimiter::Brace);
  }
  if (const auto* a = plovis::get_if<AttrExpr>(&n)) return !a->expr.empty() && is_block_like(*a->expr);
  if (const auto* g = plovis::get_if<GroupExpr>(&n)) return !g->expr.empty() && is_block_like(*g->expr);
  return false;
}

bool can_begin_expr(const Cursor& c, ExprCtx ctx) {
  const Token* t = c.peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Open:
      return !(t->delimiter == Delimiter::Brace && ctx.no_struct);
    case TokenKind::Close:
      return false;
    case TokenKind::Ident: {
      static constexpr std::string_view kExprKeywords[] = {
          "true",  "false", "if",     "match", "loop",     "while", "for",   "unsafe",
          "async", "move",  "return", "break", "continue", "let",   "yield", "static",
          "const"};
      for (std::string_view k : kExprKeywords) {
        if (t->text == k) return true;
      }
      return peek_qualified_path_start(c) || is_edition_keyword(t->text);
    }
    case TokenKind::Punct:
      break;
  }
  switch (punct_char(t)) {
    case '!':
    case '-':
    case '*':
    case '|':
    case '&':
    case '<':
    case '#':
    case '\'':
      return true;
    case '.':
      return c.peek_op("..");
    case ':':
      return c.peek_op("::");
    default:
      return false;
  }
}

Status comma_exprs(Cursor& c, Punctuated<Expr>& out) {
  while (!c.at_end()) {
    PLOVIS_CHECK(expr(c, ExprCtx{}, out.items.emplace_back()));
    if (c.at_end()) break;
    if (!c.peek_punct(',')) return c.expected("`,`");
    out.puncts.push_back(c.next());
  }
  return ok_status();
}

}  // namespace exprs

// Any expression: `a = b`, `x..y`, `a + b * c`, `S { a }`, `|x| x + 1`.
Result<Expr> parse_expr(Cursor& c) {
  Expr e;
  PLOVIS_CHECK(exprs::expr(c, exprs::ExprCtx{}, e));
  return e;
}

// The head of `if c { }`, `while c { }`, `match x { }`, `for p in xs { }`: `x == S { }` stops
// before `{`, so the braces are the body.
Result<Expr> parse_expr_no_struct(Cursor& c) {
  Expr e;
  PLOVIS_CHECK(exprs::expr(c, exprs::ExprCtx{true, false}, e));
  return e;
}

}  // namespace plovis::syntax
