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

inline char op_char(const Token* t) {
  return t != nullptr && t->kind == TokenKind::Punct && t->text.size() == 1 ? t->text[0] : 0;
}

// The binary or assignment operator at the head, if any. `=>`, `->` and a lone `!` are not
// operators; `..` belongs to the range level.
Optional<BinOp> peek_binop(const Cursor& c) {
  const Token* t0 = c.peek();
  const char p0 = op_char(t0);
  if (p0 == 0) return nullopt;
  const Token* t1 = t0->joint() ? c.peek(1) : nullptr;
  const char p1 = op_char(t1);
  const char p2 = t1 != nullptr && t1->joint() ? op_char(c.peek(2)) : 0;
  // `+`, `+=` and the like.
  const auto simple = [p1](int level) -> Optional<BinOp> {
    if (p1 == '=') return BinOp{kAssign, 2};
    return BinOp{level, 1};
  };
  switch (p0) {
    case '=':
      if (p1 == '=') return BinOp{kCompare, 2};
      if (p1 == '>') return nullopt;
      return BinOp{kAssign, 1};
    case '!':
      if (p1 == '=') return BinOp{kCompare, 2};
      return nullopt;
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
      if (p1 == '>') return nullopt;
      return simple(kSum);
    case '*':
    case '/':
    case '%':
      return simple(kProduct);
    default:
      return nullopt;
  }
}

bool peek_binop_at_least(const Cursor& c, int min_level) {
  Optional<BinOp> op = peek_binop(c);
  return op && op->level >= min_level;
}

// The `size` tokens of an operator, each with role Op.
void take_op_tokens(Parser& p, Cursor& c, std::uint8_t size) {
  for (std::uint8_t i = 0; i < size; ++i) p.take(c, Role::Op);
}

// `..` or `..=`; `inclusive` tells which.
bool take_range_op(Parser& p, Cursor& c, bool& inclusive) {
  if (c.peek_op("...")) {
    return p.fail(
        c.error("`...` is not a range operator in expressions; use `..=` for an inclusive range"));
  }
  inclusive = c.peek_op("..=");
  take_op_tokens(p, c, inclusive ? 3 : 2);
  return true;
}

// The end of a range after its operator, if one follows (`..=` needs one). It takes every
// operator tighter than ranges, as in `..a + b`.
bool range_end(Parser& p, Cursor& c, ExprCtx ctx, bool inclusive) {
  if (!inclusive && !can_begin_expr(c, ctx)) return true;
  return binary(p, c, ctx.operand(), kOr, p.b.start(), Role::End);
}

// `..`, `..=b`, `..b`: a range without a start. Outer attributes in front of it (`#[a] ..b`)
// wrap it in an AttrExpr.
bool prefix_range(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  const bool has_attrs = cp > attrs;
  bool inclusive = false;
  if (!take_range_op(p, c, inclusive) || !range_end(p, c, ctx, inclusive)) return false;
  p.b.finish(Kind::RangeExpr, cp, has_attrs ? Role::Expr : role);
  if (has_attrs) p.b.finish(Kind::AttrExpr, attrs, role);
  return true;
}

// `x as u8 as u32` once `x` is the last child. Casts nest in the tree, so each is charged
// against the parse's stack.
bool casts(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.size() - 1;
  const Role role = p.b.last().role;
  ChainCharge links(p);
  while (c.peek_keyword("as")) {
    if (!links.add()) return p.fail(p.nesting_error(c));
    p.b.set_last_role(Role::Expr);
    p.take(c, Role::AsToken);
    if (!parse_type_no_bounds(p, c, Role::Ty)) return false;
    p.b.finish(Kind::CastExpr, cp, role);
  }
  return true;
}

// A prefix expression and its casts.
bool cast_operand(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  if (!unary(p, c, ctx, attrs, role)) return false;
  if (!c.peek_keyword("as") || (ctx.stmt && last_is_block_like(p))) return true;
  return casts(p, c);
}

// An operand of a binary operator: a cast expression, or a prefix range (`a == ..b`).
bool binary_operand(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  if (peek_range_op(c)) return prefix_range(p, c, ctx, attrs, role);
  return cast_operand(p, c, ctx, attrs, role);
}

// A run of operators of one level waiting for its next operand.
struct Run {
  int level;
  // Where the run's first operand is on the builder's stack.
  Builder::Checkpoint first;
  // Where the pending operator (and the operand after it) begins.
  Builder::Checkpoint pending;
  // The role the finished run takes: its first operand's before the run took it over.
  Role role;
};

// Opens a run of `op` on the last child, which becomes the run's first operand.
Run open_run(Parser& p, Cursor& c, BinOp op) {
  const Run run{op.level, p.b.size() - 1, p.b.size(), p.b.last().role};
  p.b.set_last_role(Role::First);
  take_op_tokens(p, c, op.size);
  return run;
}

// Adds the last operand to the run and starts its next operator `op`.
void extend_run(Parser& p, Cursor& c, Run& run, BinOp op) {
  p.b.finish(Kind::BinaryOperand, run.pending, Role::Rest);
  run.pending = p.b.size();
  take_op_tokens(p, c, op.size);
}

// Closes the run with the last child as its final operand.
void close_run(Parser& p, const Run& run) {
  p.b.finish(Kind::BinaryOperand, run.pending, Role::Rest);
  p.b.finish(Kind::BinaryExpr, run.first, run.role);
}

// Open runs have strictly increasing levels, so there are never more than the levels above
// kRange.
constexpr int kMaxRuns = kProduct - kRange;

// The operators after a first operand, the last child. Same-level operators extend the open
// run (left to right); a tighter operator opens a run on the last operand; a looser one
// closes the tighter runs first.
bool binary_rest(Parser& p, Cursor& c, ExprCtx ctx, int min_level) {
  Run runs[kMaxRuns];
  int open = 0;
  for (;;) {
    Optional<BinOp> op = peek_binop(c);
    if (!op || op->level < min_level || op->level <= kRange) break;
    while (open > 0 && runs[open - 1].level > op->level) close_run(p, runs[--open]);
    if (open > 0 && runs[open - 1].level == op->level) {
      if (op->level == kCompare) {
        return p.fail(c.error("comparison operators cannot be chained; use parentheses"));
      }
      extend_run(p, c, runs[open - 1], *op);
    } else {
      runs[open++] = open_run(p, c, *op);
    }
    if (!binary_operand(p, c, ctx.operand(), p.b.start(), Role::Rhs)) return false;
  }
  while (open > 0) close_run(p, runs[--open]);
  return true;
}

// `start..end` once the start is the last child.
bool range_rest(Parser& p, Cursor& c, ExprCtx ctx) {
  const Builder::Checkpoint cp = p.b.size() - 1;
  const Role role = p.b.last().role;
  p.b.set_last_role(Role::Start);
  bool inclusive = false;
  if (!take_range_op(p, c, inclusive) || !range_end(p, c, ctx, inclusive)) return false;
  p.b.finish(Kind::RangeExpr, cp, role);
  return true;
}

// `a..b`, `a..=b`, `a..`, `..b`, `..`; ranges do not chain.
bool range(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  if (peek_range_op(c)) return prefix_range(p, c, ctx, attrs, role);
  if (!binary(p, c, ctx, kOr, attrs, role)) return false;
  if ((ctx.stmt && last_is_block_like(p)) || !peek_range_op(c)) return true;
  return range_rest(p, c, ctx);
}

// `= b`, `+= b = c` once the first operand is the last child.
bool assign_rest(Parser& p, Cursor& c, ExprCtx ctx) {
  const Builder::Checkpoint cp = p.b.size() - 1;
  const Role role = p.b.last().role;
  p.b.set_last_role(Role::First);
  for (Optional<BinOp> op = peek_binop(c); op && op->level == kAssign; op = peek_binop(c)) {
    const Builder::Checkpoint operand = p.b.start();
    take_op_tokens(p, c, op->size);
    if (!range(p, c, ctx.operand(), p.b.start(), Role::Rhs)) return false;
    p.b.finish(Kind::BinaryOperand, operand, Role::Rest);
  }
  p.b.finish(Kind::BinaryExpr, cp, role);
  return true;
}

// `#[a] #[b] x`: attributes on the prefix expression that follows, those pushed since `attrs`
// first.
bool attr_expr(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  PLOVIS_NEST(p, c);
  if (!parse_outer_attrs(p, c, Role::Attrs) || !unary(p, c, ctx, p.b.start(), Role::Expr)) {
    return false;
  }
  p.b.finish(Kind::AttrExpr, attrs, role);
  return true;
}

// `-x`, `!x`, `*x`
bool prefix_op(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Op);
  if (!unary(p, c, ctx.operand(), p.b.start(), Role::Expr)) return false;
  p.b.finish(Kind::UnaryExpr, cp, role);
  return true;
}

// `&x`, `&mut x`, `&raw const x`, `&raw mut x`; `raw` is a name unless `const` or `mut`
// follows it.
bool ref_expr(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, Role::Amp);
  if (c.peek_keyword("raw") && (c.peek_keyword("const", 1) || c.peek_keyword("mut", 1))) {
    p.take(c, Role::RawToken);
    p.take(c, Role::MutToken);
  } else {
    p.eat_keyword(c, "mut", Role::MutToken);
  }
  if (!unary(p, c, ctx.operand(), p.b.start(), Role::Expr)) return false;
  p.b.finish(Kind::RefExpr, cp, role);
  return true;
}

}  // namespace

bool peek_range_op(const Cursor& c) { return c.peek_op(".."); }

// `a || b && c == d | e ^ f & g << h + i * j`, operators of level `min_level` or tighter.
bool binary(Parser& p, Cursor& c, ExprCtx ctx, int min_level, Builder::Checkpoint attrs,
            Role role) {
  if (!binary_operand(p, c, ctx, attrs, role)) return false;
  if ((ctx.stmt && last_is_block_like(p)) || !peek_binop_at_least(c, min_level)) return true;
  return binary_rest(p, c, ctx, min_level);
}

// `a = b`, `a += b`, `a = b = c`: assignments are right-associative and one flat run.
bool assign(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  if (!range(p, c, ctx, attrs, role)) return false;
  if (ctx.stmt && last_is_block_like(p)) return true;
  Optional<BinOp> op = peek_binop(c);
  if (!op || op->level != kAssign) return true;
  return assign_rest(p, c, ctx);
}

bool expr(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  PLOVIS_NEST(p, c);
  return assign(p, c, ctx, p.b.start(), role);
}

// `#[a] x`, `-x`, `!x`, `*x`, `&x`, `&mut x`, `&raw const x`, `&raw mut x`; `&&x` is two
// references. Each prefix nests.
bool unary(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role) {
  if (p.b.start() > attrs || peek_outer_attr(c)) return attr_expr(p, c, ctx, attrs, role);
  const Token* t = c.peek();
  if (t != nullptr && (t->is_punct('-') || t->is_punct('!') || t->is_punct('*'))) {
    return prefix_op(p, c, ctx, role);
  }
  if (t != nullptr && t->is_punct('&')) return ref_expr(p, c, ctx, role);
  return postfix_chain(p, c, ctx, role);
}

bool is_block_like(const Tree& tree, const Child& e) {
  if (!e.is_node()) return false;
  switch (tree.kind(e.ref)) {
    case Kind::BlockExpr:
    case Kind::IfExpr:
    case Kind::MatchExpr:
    case Kind::LoopExpr:
    case Kind::WhileExpr:
    case Kind::ForExpr:
    case Kind::ConstBlockExpr:
      return true;
    case Kind::MacroCall: {
      const Optional<Child> tokens = tree.find(e.ref, Role::Tokens);
      return tokens && tree.token(tokens->ref).is_open(Delimiter::Brace);
    }
    case Kind::AttrExpr:
    case Kind::GroupExpr: {
      const Optional<Child> inner = tree.find(e.ref, Role::Expr);
      return inner && is_block_like(tree, *inner);
    }
    default:
      return false;
  }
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
      static constexpr Str kExprKeywords[] = {
          "true",  "false", "if",     "match", "loop",     "while", "for",   "unsafe",
          "async", "move",  "return", "break", "continue", "let",   "yield", "static",
          "const"};
      for (Str k : kExprKeywords) {
        if (t->text == k) return true;
      }
      return peek_qualified_path_start(c) || is_edition_keyword(t->text);
    }
    case TokenKind::Punct:
      break;
  }
  switch (op_char(t)) {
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

bool comma_exprs(Parser& p, Cursor& c, Role role) {
  while (!c.at_end()) {
    if (!expr(p, c, ExprCtx{}, role)) return false;
    if (c.at_end()) break;
    if (!p.eat_punct(c, ',', Role::Sep)) return p.fail_expected(c, "`,`");
  }
  return true;
}

}  // namespace exprs

// Any expression: `a = b`, `x..y`, `a + b * c`, `S { a }`, `|x| x + 1`.
bool parse_expr(Parser& p, Cursor& c, Role role) {
  return exprs::expr(p, c, exprs::ExprCtx{}, role);
}

// The head of `if c { }`, `while c { }`, `match x { }`, `for p in xs { }`: `x == S { }` stops
// before `{`, so the braces are the body.
bool parse_expr_no_struct(Parser& p, Cursor& c, Role role) {
  return exprs::expr(p, c, exprs::ExprCtx{true, false}, role);
}

}  // namespace plovis::syntax
