// Expressions, blocks and statements. Chains that real code makes long are flat: a run of
// binary operators of one precedence is one BinaryExpr, a run of calls, fields, indexing, `?`
// and `.await` is one PostfixExpr, and a block's statements are a vector. Only real nesting
// nests, and the parser bounds it.
#pragma once

#include "syntax/nodes_pat.h"

namespace plovis::syntax {

// `'outer:`
struct Label {
  Lifetime name;
  Token colon;
  PLOVIS_FIELDS(name, colon)
};

// `{ #![allow(x)] let a = 1; a }`. The optional outer tokens are an invisible group from a
// `$b:block` fragment.
struct Block {
  plovis::Optional<Token> group_open;
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<Stmt> stmts;
  Token close;
  plovis::Optional<Token> group_close;
  PLOVIS_FIELDS(group_open, open, inner_attrs, stmts, close, group_close)
};

// `[1, 2]`
struct ArrayExpr {
  Token open;
  Punctuated<Expr> elems;
  Token close;
  PLOVIS_FIELDS(open, elems, close)
};

// `async move { }`
struct AsyncBlockExpr {
  Token async_token;
  plovis::Optional<Token> move_token;
  Block block;
  PLOVIS_FIELDS(async_token, move_token, block)
};

// `#[cfg(x)] e`: outer attributes on an expression.
struct AttrExpr {
  std::vector<Attribute> attrs;
  Box<Expr> expr;
  PLOVIS_FIELDS(attrs, expr)
};

// `+ b` in `a + b`
struct BinaryOperand {
  Operator op;
  Box<Expr> rhs;
  PLOVIS_FIELDS(op, rhs)
};

// `a + b - c`: operands of one precedence level, assignments and compound assignments
// included.
struct BinaryExpr {
  Box<Expr> first;
  std::vector<BinaryOperand> rest;
  PLOVIS_FIELDS(first, rest)
};

// `{ }`, `unsafe { }`, `'a: { }`
struct BlockExpr {
  plovis::Optional<Label> label;
  plovis::Optional<Token> unsafe_token;
  Block block;
  PLOVIS_FIELDS(label, unsafe_token, block)
};

// `break 'a value`
struct BreakExpr {
  Token break_token;
  plovis::Optional<Lifetime> label;
  plovis::Optional<Box<Expr>> value;
  PLOVIS_FIELDS(break_token, label, value)
};

// `x as u8`
struct CastExpr {
  Box<Expr> expr;
  Token as_token;
  Box<Type> ty;
  PLOVIS_FIELDS(expr, as_token, ty)
};

// `x: u8` or `(a, b)` between a closure's bars.
struct ClosureParam {
  std::vector<Attribute> attrs;
  Box<Pat> pat;
  plovis::Optional<Token> colon;
  plovis::Optional<Box<Type>> ty;
  PLOVIS_FIELDS(attrs, pat, colon, ty)
};

// `for<'a> async move |x: &'a u8| -> u8 { *x }`; `||` is two bars.
struct ClosureExpr {
  Box<BoundLifetimes> for_lifetimes;
  plovis::Optional<Token> const_token;
  plovis::Optional<Token> static_token;
  plovis::Optional<Token> async_token;
  plovis::Optional<Token> move_token;
  Token or1;
  Punctuated<ClosureParam> params;
  Token or2;
  plovis::Optional<ReturnType> output;
  Box<Expr> body;
  PLOVIS_FIELDS(for_lifetimes, const_token, static_token, async_token, move_token, or1, params,
                or2, output, body)
};

// `const { 3 }`
struct ConstBlockExpr {
  Token const_token;
  Block block;
  PLOVIS_FIELDS(const_token, block)
};

// `continue 'a`
struct ContinueExpr {
  Token continue_token;
  plovis::Optional<Lifetime> label;
  PLOVIS_FIELDS(continue_token, label)
};

// `'a: for x in xs { }`
struct ForExpr {
  plovis::Optional<Label> label;
  Token for_token;
  Box<Pat> pat;
  Token in_token;
  Box<Expr> iter;
  Block body;
  PLOVIS_FIELDS(label, for_token, pat, in_token, iter, body)
};

// An expression in an invisible group, as a `$e:expr` fragment arrives: it keeps its
// precedence whatever surrounds it.
struct GroupExpr {
  Token open;
  Box<Expr> expr;
  Token close;
  PLOVIS_FIELDS(open, expr, close)
};

// `else { }` or `else if c { }`: the expression is a BlockExpr or an IfExpr.
struct ElseBranch {
  Token else_token;
  Box<Expr> expr;
  PLOVIS_FIELDS(else_token, expr)
};

// `if let Some(x) = y && z { } else { }`
struct IfExpr {
  Token if_token;
  Box<Expr> cond;
  Block then_branch;
  plovis::Optional<ElseBranch> else_branch;
  PLOVIS_FIELDS(if_token, cond, then_branch, else_branch)
};

// `_` as an expression (`_ = f();`).
struct InferExpr {
  Token underscore;
  PLOVIS_FIELDS(underscore)
};

// `let Some(x) = y` in a condition.
struct LetExpr {
  Token let_token;
  Box<Pat> pat;
  Token eq;
  Box<Expr> expr;
  PLOVIS_FIELDS(let_token, pat, eq, expr)
};

// `1u8`, `"s"`, `b'x'`, `true`
struct LitExpr {
  Token lit;
  PLOVIS_FIELDS(lit)
};

// `loop { }`
struct LoopExpr {
  plovis::Optional<Label> label;
  Token loop_token;
  Block body;
  PLOVIS_FIELDS(label, loop_token, body)
};

// `if x > 0` after a match arm's pattern.
struct Guard {
  Token if_token;
  Box<Expr> cond;
  PLOVIS_FIELDS(if_token, cond)
};

// `Some(x) if x > 0 => x,`
struct MatchArm {
  std::vector<Attribute> attrs;
  Box<Pat> pat;
  plovis::Optional<Guard> guard;
  Token2 fat_arrow;
  Box<Expr> body;
  plovis::Optional<Token> comma;
  PLOVIS_FIELDS(attrs, pat, guard, fat_arrow, body, comma)
};

// `match x { #![attr] arms }`
struct MatchExpr {
  Token match_token;
  Box<Expr> scrutinee;
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<MatchArm> arms;
  Token close;
  PLOVIS_FIELDS(match_token, scrutinee, open, inner_attrs, arms, close)
};

// `(a + b)`
struct ParenExpr {
  Token open;
  Box<Expr> expr;
  Token close;
  PLOVIS_FIELDS(open, expr, close)
};

// `.x`, `.0`, `.0.1` (the compiler hands `0.1` as one literal)
struct FieldPostfix {
  Token dot;
  Token member;
  PLOVIS_FIELDS(dot, member)
};

// `.f::<T>(a, b)`
struct MethodCallPostfix {
  Token dot;
  Token method;
  plovis::Optional<AngleBracketedArgs> turbofish;
  Token open;
  Punctuated<Expr> args;
  Token close;
  PLOVIS_FIELDS(dot, method, turbofish, open, args, close)
};

// `.await`
struct AwaitPostfix {
  Token dot;
  Token await_token;
  PLOVIS_FIELDS(dot, await_token)
};

// `(a, b)` after a callee.
struct CallPostfix {
  Token open;
  Punctuated<Expr> args;
  Token close;
  PLOVIS_FIELDS(open, args, close)
};

// `[i]`
struct IndexPostfix {
  Token open;
  Box<Expr> index;
  Token close;
  PLOVIS_FIELDS(open, index, close)
};

// `?`
struct TryPostfix {
  Token question;
  PLOVIS_FIELDS(question)
};

struct Postfix {
  plovis::Variant<FieldPostfix, MethodCallPostfix, AwaitPostfix, CallPostfix, IndexPostfix,
               TryPostfix>
      node;
  PLOVIS_FAMILY_FIELDS(Postfix)
};

// `a.b().c[0]?.await`: a base expression and the operations applied to it in order.
struct PostfixExpr {
  Box<Expr> base;
  std::vector<Postfix> ops;
  PLOVIS_FIELDS(base, ops)
};

// `a..b`, `a..=b`, `..b`, `a..`, `..`
struct RangeExpr {
  plovis::Optional<Box<Expr>> start;
  Operator op;
  plovis::Optional<Box<Expr>> end;
  PLOVIS_FIELDS(start, op, end)
};

// `&x`, `&mut x`, `&raw const x`, `&raw mut x`. `&&x` is two references.
struct RefExpr {
  Token amp;
  plovis::Optional<Token> raw_token;
  // `mut`, or `const` after `raw`.
  plovis::Optional<Token> mut_token;
  Box<Expr> expr;
  PLOVIS_FIELDS(amp, raw_token, mut_token, expr)
};

// `[0; 4]`
struct RepeatExpr {
  Token open;
  Box<Expr> elem;
  Token semi;
  Box<Expr> len;
  Token close;
  PLOVIS_FIELDS(open, elem, semi, len, close)
};

// `return x`
struct ReturnExpr {
  Token return_token;
  plovis::Optional<Box<Expr>> value;
  PLOVIS_FIELDS(return_token, value)
};

// `x: 1`, `0: a`, or the shorthand `x`.
struct FieldValue {
  std::vector<Attribute> attrs;
  Token member;
  plovis::Optional<Token> colon;
  plovis::Optional<Box<Expr>> value;
  PLOVIS_FIELDS(attrs, member, colon, value)
};

// `..base` at the end of a struct literal; the base is absent in `S { a, .. }`.
struct StructRest {
  Token2 dots;
  plovis::Optional<Box<Expr>> base;
  PLOVIS_FIELDS(dots, base)
};

// `Point { x: 1, ..p }`
struct StructExpr {
  Box<QSelf> qself;
  Path path;
  Token open;
  Punctuated<FieldValue> fields;
  plovis::Optional<StructRest> rest;
  Token close;
  PLOVIS_FIELDS(qself, path, open, fields, rest, close)
};

// `(a, b)`, `()`, `(a,)`
struct TupleExpr {
  Token open;
  Punctuated<Expr> elems;
  Token close;
  PLOVIS_FIELDS(open, elems, close)
};

// `!x`, `-x`, `*x`
struct UnaryExpr {
  Token op;
  Box<Expr> expr;
  PLOVIS_FIELDS(op, expr)
};

// `'a: while let Some(x) = it.next() { }`
struct WhileExpr {
  plovis::Optional<Label> label;
  Token while_token;
  Box<Expr> cond;
  Block body;
  PLOVIS_FIELDS(label, while_token, cond, body)
};

// `yield x`
struct YieldExpr {
  Token yield_token;
  plovis::Optional<Box<Expr>> value;
  PLOVIS_FIELDS(yield_token, value)
};

struct Expr {
  plovis::Variant<PathExpr, LitExpr, PostfixExpr, BinaryExpr, UnaryExpr, RefExpr, BlockExpr,
               AsyncBlockExpr, ClosureExpr, IfExpr, MatchExpr, LoopExpr, WhileExpr, ForExpr,
               LetExpr, StructExpr, TupleExpr, ArrayExpr, RepeatExpr, ParenExpr, GroupExpr,
               RangeExpr, CastExpr, ReturnExpr, BreakExpr, ContinueExpr, YieldExpr, MacroCall,
               AttrExpr, ConstBlockExpr, InferExpr>
      node;
  PLOVIS_FAMILY_FIELDS(Expr)
};

// `else { return; }` after a `let` initialiser.
struct LetElse {
  Token else_token;
  Block block;
  PLOVIS_FIELDS(else_token, block)
};

// `= f() else { return; }`
struct LocalInit {
  Token eq;
  Box<Expr> expr;
  plovis::Optional<LetElse> diverge;
  PLOVIS_FIELDS(eq, expr, diverge)
};

// `#[attr] let (a, b): (u8, u8) = f();`
struct LetStmt {
  std::vector<Attribute> attrs;
  Token let_token;
  Box<Pat> pat;
  plovis::Optional<Token> colon;
  plovis::Optional<Box<Type>> ty;
  plovis::Optional<LocalInit> init;
  Token semi;
  PLOVIS_FIELDS(attrs, let_token, pat, colon, ty, init, semi)
};

// `f();`, or a tail expression or block-like expression without `;`. A statement macro
// (`println!(..);`) is an ExprStmt holding a MacroCall.
struct ExprStmt {
  Expr expr;
  plovis::Optional<Token> semi;
  PLOVIS_FIELDS(expr, semi)
};

// An item inside a block: `fn inner() {}`, `macro_rules! m { }`, `use x::y;`.
struct ItemStmt {
  Box<Item> item;
  PLOVIS_FIELDS(item)
};

// `;`
struct EmptyStmt {
  Token semi;
  PLOVIS_FIELDS(semi)
};

// Statements the expander wrote and needs no tree of: printed exactly as they are.
struct VerbatimStmt {
  TokenStream tokens;
  PLOVIS_FIELDS(tokens)
};

struct Stmt {
  plovis::Variant<LetStmt, ExprStmt, ItemStmt, EmptyStmt, VerbatimStmt> node;
  PLOVIS_FAMILY_FIELDS(Stmt)
};

}  // namespace plovis::syntax
