// Shared by the expression and statement parser files (exprs*.cpp, stmts.cpp). The levels of
// Rust's expression grammar, loosest first: assignment (right-associative), ranges, the binary
// operators (one flat BinaryExpr per run of one precedence), casts, prefix operators, postfix
// chains and primary expressions. Binary operators are parsed with an explicit stack, so a
// long `a + b + ...` costs no recursion; nesting (groups, blocks, prefix operators, closure
// bodies) recurses under PLOVIS_NEST.
//
// The internal functions build each node in place in an `Expr&` the caller owns and return a
// Status: an expression node is large, and a Result<Expr> temporary in every frame of the
// recursion would multiply the stack a nesting level costs. Work that only some branches need
// sits in helper functions, so its locals are on the stack only on those branches.
#pragma once

#include <vector>

#include "syntax/parse/parse.h"

namespace plovis::syntax::exprs {

// What the surrounding syntax allows.
struct ExprCtx {
  // In the head of `if`, `while`, `match` and `for`: `S { }` is no struct literal there, and
  // `{` ends the head. Lifted inside any group.
  bool no_struct = false;
  // At the start of a statement or a match arm body: a block-like expression (`{ }`, `if`,
  // `match`, loops, `m! { }`) is complete; only `.` and `?` may continue it.
  bool stmt = false;

  ExprCtx operand() const { return ExprCtx{no_struct, false}; }
};

// Binding strength of the binary operators, loosest first.
enum Level : int {
  kAssign = 1,
  kRange = 2,
  kOr = 3,
  kAnd = 4,
  kCompare = 5,
  kBitOr = 6,
  kBitXor = 7,
  kBitAnd = 8,
  kShift = 9,
  kSum = 10,
  kProduct = 11,
};

// Charges the links of a chain that the parser reads in a loop but that nests in the tree (the
// `else if` chain, casts) against the parse's stack, for as long as it lives.
class DepthRaise {
 public:
  explicit DepthRaise(ParseState& state) : state_(state) {}
  ~DepthRaise() { state_.chain_bytes -= added_; }
  DepthRaise(const DepthRaise&) = delete;
  DepthRaise& operator=(const DepthRaise&) = delete;
  // Charges a link; false when that is past the budget.
  bool add() {
    state_.chain_bytes += kChainLinkBytes;
    added_ += kChainLinkBytes;
    return !state_.stack.exhausted(this, state_.chain_bytes);
  }

 private:
  ParseState& state_;
  std::size_t added_ = 0;
};

// A whole expression (assignment level) under a nesting guard.
Status expr(Cursor& c, ExprCtx ctx, Expr& out);
// The same without a guard, with outer attributes already read in front of it (a
// statement's), which go to its first operand.
Status assign(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out);
// Binary operators of at least `min_level` (kOr or tighter) over casts and prefix operators.
Status binary(Cursor& c, ExprCtx ctx, int min_level, std::vector<Attribute> attrs, Expr& out);
// Prefix operators and attributes over a postfix chain (no casts).
Status unary(Cursor& c, ExprCtx ctx, std::vector<Attribute> attrs, Expr& out);
// A primary expression and its postfix operations.
Status postfix_chain(Cursor& c, ExprCtx ctx, Expr& out);
// Literals, paths, groups, blocks, closures, control flow and jumps.
Status primary(Cursor& c, ExprCtx ctx, Expr& out);

// Control flow (exprs_control.cpp). Each starts at its keyword; `labeled` after an optional
// label, which it moves from.
Status if_expr(Cursor& c, Expr& out);
Status match_expr(Cursor& c, Expr& out);
Status labeled(Cursor& c, Label* label, Expr& out);
Status let_expr(Cursor& c, ExprCtx ctx, Expr& out);

// A block under a nesting guard (stmts.cpp).
Status block(Cursor& c, Block& out);

// A fresh expression in an empty box or optional, to parse into.
Expr& fill(Box<Expr>& b);
Expr& fill(plovis::Optional<Box<Expr>>& o);
// Moves `e` into a new box, leaving `e` to be overwritten.
Box<Expr> take(Expr& e);

// Whether the expression ends a statement without `;` (`{ }`, `if`, `match`, loops, `unsafe`
// and `const` blocks, brace-delimited macro calls).
bool is_block_like(const Expr& e);
// Whether an expression may start here: an optional `return`/`break` value or range end.
// In a no-struct context `{` does not count.
bool can_begin_expr(const Cursor& c, ExprCtx ctx);
// `..` or `..=` (or the rejected `...`) at the head.
bool peek_range_op(const Cursor& c);
// `a, b, c` up to the end of a group's cursor, trailing comma allowed.
Status comma_exprs(Cursor& c, Punctuated<Expr>& out);

}  // namespace plovis::syntax::exprs
