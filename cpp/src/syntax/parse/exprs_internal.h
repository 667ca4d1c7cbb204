// Shared by the expression and statement parser files (exprs*.cpp, stmts.cpp). The levels of
// Rust's expression grammar, loosest first: assignment (right-associative), ranges, the binary
// operators (one flat BinaryExpr per run of one precedence), casts, prefix operators, postfix
// chains and primary expressions. Binary operators are parsed with an explicit stack of open
// runs, so a long `a + b + ...` costs no recursion; nesting (groups, blocks, prefix operators,
// closure bodies) recurses under PLOVIS_NEST.
//
// Every function pushes the expression it parsed as one child with the role it is given. A
// chain (binary, cast, range, postfix) wraps the operand it finds last on the builder's stack:
// it gives that child its role inside the new node and finishes the node where the operand
// began. Outer attributes read in front of an expression (a statement's) are passed as the
// checkpoint before them: the attributes pushed since `attrs` belong to the first operand.
#pragma once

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

// A whole expression (assignment level) under a nesting guard.
bool expr(Parser& p, Cursor& c, ExprCtx ctx, Role role);
// The same without a guard, with the outer attributes pushed since `attrs` (a statement's),
// which go to its first operand.
bool assign(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role);
// Binary operators of at least `min_level` (kOr or tighter) over casts and prefix operators.
bool binary(Parser& p, Cursor& c, ExprCtx ctx, int min_level, Builder::Checkpoint attrs,
            Role role);
// Prefix operators and attributes over a postfix chain (no casts).
bool unary(Parser& p, Cursor& c, ExprCtx ctx, Builder::Checkpoint attrs, Role role);
// A primary expression and its postfix operations.
bool postfix_chain(Parser& p, Cursor& c, ExprCtx ctx, Role role);
// Literals, paths, groups, blocks, closures, control flow and jumps.
bool primary(Parser& p, Cursor& c, ExprCtx ctx, Role role);

// Control flow (exprs_control.cpp). Each starts at its keyword; `labeled` after the label the
// caller pushed since `start` (with `has_label`), which becomes the loop's first child.
bool if_expr(Parser& p, Cursor& c, Role role);
bool match_expr(Parser& p, Cursor& c, Role role);
bool labeled(Parser& p, Cursor& c, Builder::Checkpoint start, bool has_label, Role role);
bool let_expr(Parser& p, Cursor& c, ExprCtx ctx, Role role);

// A block under a nesting guard (stmts.cpp).
bool block(Parser& p, Cursor& c, Role role);

// Whether the expression ends a statement without `;` (`{ }`, `if`, `match`, loops, `unsafe`
// and `const` blocks, brace-delimited macro calls).
bool is_block_like(const Tree& tree, const Child& e);
// The same for the expression pushed last.
inline bool last_is_block_like(const Parser& p) { return is_block_like(p.tree(), p.b.last()); }
// Whether an expression may start here: an optional `return`/`break` value or range end.
// In a no-struct context `{` does not count.
bool can_begin_expr(const Cursor& c, ExprCtx ctx);
// `..` or `..=` (or the rejected `...`) at the head.
bool peek_range_op(const Cursor& c);
// `a, b, c` up to the end of a group's cursor, trailing comma allowed: each expression with
// `role`, each comma with Sep.
bool comma_exprs(Parser& p, Cursor& c, Role role);

}  // namespace plovis::syntax::exprs
