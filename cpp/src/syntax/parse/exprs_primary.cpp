// Primary expressions: literals, paths, macro calls, struct literals, parentheses and tuples,
// arrays, blocks, invisible groups, closures and the jumps (`return`, `break`, `continue`,
// `yield`). Control flow lives in exprs_control.cpp. Every group is parsed from its own cursor,
// so the struct-literal restriction of a condition does not reach inside it.

#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax::exprs {
namespace {

bool peek_block_at(const Cursor& c, std::uint32_t n = 0) {
  return c.peek_open(Delimiter::Brace, n) || c.peek_open(Delimiter::None, n);
}

// A `:` that does not start `::`.
bool peek_single_colon(const Cursor& c) {
  const Token* t = c.peek();
  return t != nullptr && t->is_punct(':') && !(t->joint() && c.peek_punct(':', 1));
}

// A one-token expression (LitExpr, InferExpr) of the next token.
void leaf_expr(Parser& p, Cursor& c, Kind kind, Role token_role, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, token_role);
  p.b.finish(kind, cp, role);
}

// `(a, b, ...)` once the first element is pushed: the rest of a tuple.
bool tuple_rest(Parser& p, Cursor& in) {
  for (;;) {
    if (!p.eat_punct(in, ',', Role::Sep)) return p.fail_expected(in, "`,` or `)`");
    if (in.at_end()) return true;
    if (!expr(p, in, ExprCtx{}, Role::Elems)) return false;
    if (in.at_end()) return true;
  }
}

// `()`, `(a)`, `(a,)`, `(a, b)`
bool paren(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  p.b.token(g.open, Role::Open);
  Kind kind = Kind::TupleExpr;
  if (!g.inner.at_end()) {
    if (!expr(p, g.inner, ExprCtx{}, Role::Expr)) return false;
    if (g.inner.at_end()) {
      kind = Kind::ParenExpr;
    } else {
      p.b.set_last_role(Role::Elems);
      if (!tuple_rest(p, g.inner)) return false;
    }
  }
  p.b.token(g.close, Role::Close);
  p.b.finish(kind, cp, role);
  return true;
}

// `; n]` of `[x; n]` once `x` is pushed.
bool repeat_rest(Parser& p, Cursor::Group& g) {
  p.b.set_last_role(Role::Elem);
  p.take(g.inner, Role::Semi);
  return expr(p, g.inner, ExprCtx{}, Role::Len) && p.expect_end(g.inner);
}

// `, b, c]` once the first element is pushed.
bool array_rest(Parser& p, Cursor& in) {
  while (!in.at_end()) {
    if (!p.eat_punct(in, ',', Role::Sep)) return p.fail_expected(in, "`,` or `]`");
    if (in.at_end()) break;
    if (!expr(p, in, ExprCtx{}, Role::Elems)) return false;
  }
  return true;
}

// `[]`, `[a, b]`, `[x; n]`
bool array(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  p.b.token(g.open, Role::Open);
  Kind kind = Kind::ArrayExpr;
  if (!g.inner.at_end()) {
    if (!expr(p, g.inner, ExprCtx{}, Role::Elems)) return false;
    if (g.inner.peek_punct(';')) {
      kind = Kind::RepeatExpr;
      if (!repeat_rest(p, g)) return false;
    } else if (!array_rest(p, g.inner)) {
      return false;
    }
  }
  p.b.token(g.close, Role::Close);
  p.b.finish(kind, cp, role);
  return true;
}

// An expression in an invisible group, as a `$e:expr` fragment arrives.
bool group(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::None);
  p.b.token(g.open, Role::Open);
  if (!expr(p, g.inner, ExprCtx{}, Role::Expr) || !p.expect_end(g.inner)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::GroupExpr, cp, role);
  return true;
}

// `..base` or `..` closing a struct literal.
bool struct_rest(Parser& p, Cursor& in) {
  const Builder::Checkpoint cp = p.b.start();
  p.eat_op(in, "..", Role::Dots);
  if (!in.at_end() && (!expr(p, in, ExprCtx{}, Role::Base) || !p.expect_end(in))) return false;
  p.b.finish(Kind::StructRest, cp, Role::Rest);
  return true;
}

// `a`, `b: 1`, `#[cfg(x)] c`, `0: d`
bool field_value(Parser& p, Cursor& in) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, in, Role::Attrs)) return false;
  const bool index = in.peek_literal();
  if (index) {
    p.take(in, Role::Member);
  } else if (!p.expect_ident(in, Role::Member)) {
    return false;
  }
  if (peek_single_colon(in)) {
    p.take(in, Role::Colon);
    if (!expr(p, in, ExprCtx{}, Role::Value)) return false;
  } else if (index) {
    return p.fail_expected(in, "`:` after a tuple field index");
  }
  p.b.finish(Kind::FieldValue, cp, Role::Fields);
  return true;
}

// `{ a, b: 1, ..base }` after the path of a struct literal, pushed since `start`.
bool struct_body(Parser& p, Cursor& c, Builder::Checkpoint start, Role role) {
  Cursor::Group g = *c.eat_group(Delimiter::Brace);
  p.b.token(g.open, Role::Open);
  Cursor& in = g.inner;
  while (!in.at_end()) {
    if (in.peek_op("..") && !in.peek_op("..=")) {
      if (!struct_rest(p, in)) return false;
      break;
    }
    if (!field_value(p, in)) return false;
    if (in.at_end()) break;
    if (!p.eat_punct(in, ',', Role::Sep)) return p.fail_expected(in, "`,` or `}`");
  }
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::StructExpr, start, role);
  return true;
}

// `x`, `Self::new`, `<T as Tr>::f`, `vec![1]`, `S { a }`: the qualified self and path are
// pushed first; what follows them decides the node.
bool path_start(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!detail::parse_qualified_path_parts(p, c, PathStyle::Expr)) return false;
  const bool qself = p.b.at(cp).role == Role::Qself;
  if (!qself && peek_macro_bang(c)) return parse_macro_call_rest(p, c, cp, false, role);
  if (!ctx.no_struct && c.peek_open(Delimiter::Brace)) return struct_body(p, c, cp, role);
  p.b.finish(Kind::PathExpr, cp, role);
  return true;
}

// `#[attr] pat: T` between a closure's bars.
bool closure_param(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs) || !parse_pat_no_top_alt(p, c, Role::Pat)) {
    return false;
  }
  if (peek_single_colon(c)) {
    p.take(c, Role::Colon);
    if (!parse_type(p, c, Role::Ty)) return false;
  }
  p.b.finish(Kind::ClosureParam, cp, Role::Params);
  return true;
}

// `-> T { body }`: with a return type, the body is a block.
bool closure_block_body(Parser& p, Cursor& c) {
  if (!parse_return_type(p, c, Role::Output)) return false;
  const Builder::Checkpoint cp = p.b.start();
  if (!block(p, c, Role::Block)) return false;
  p.b.finish(Kind::BlockExpr, cp, Role::Body);
  return true;
}

// `|pat: T, ..|`
bool closure_params(Parser& p, Cursor& c) {
  if (!c.peek_punct('|')) return p.fail_expected(c, "`|` of a closure's parameters");
  p.take(c, Role::Or1);
  while (!c.peek_punct('|')) {
    if (!closure_param(p, c)) return false;
    if (c.peek_punct('|')) break;
    if (!p.eat_punct(c, ',', Role::Sep)) return p.fail_expected(c, "`,` or `|`");
  }
  p.take(c, Role::Or2);
  return true;
}

// `for<'a> const static async move |pat: T, ..| -> R { body }`, or `|x| body`.
bool closure(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (c.peek_keyword("for") && !parse_bound_lifetimes(p, c, Role::ForLifetimes)) return false;
  p.eat_keyword(c, "const", Role::ConstToken);
  p.eat_keyword(c, "static", Role::StaticToken);
  p.eat_keyword(c, "async", Role::AsyncToken);
  p.eat_keyword(c, "move", Role::MoveToken);
  if (!closure_params(p, c)) return false;
  const bool ok = c.peek_op("->") ? closure_block_body(p, c)
                                  : expr(p, c, ctx.operand(), Role::Body);
  if (!ok) return false;
  p.b.finish(Kind::ClosureExpr, cp, role);
  return true;
}

// An optional value after `return`, `break` or `yield`.
bool jump_value(Parser& p, Cursor& c, ExprCtx ctx) {
  if (!can_begin_expr(c, ctx)) return true;
  return expr(p, c, ctx.operand(), Role::Value);
}

// `'a` after `break` or `continue`.
bool jump_label(Parser& p, Cursor& c) {
  return !c.peek_lifetime() || parse_lifetime(p, c, Role::Label);
}

// `return x`, `break 'a x`, `continue 'a`, `yield x`
bool jump(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  const Token* t = c.peek();
  Kind kind = Kind::YieldExpr;
  bool ok = true;
  if (t->is_ident("continue")) {
    kind = Kind::ContinueExpr;
    p.take(c, Role::ContinueToken);
    ok = jump_label(p, c);
  } else if (t->is_ident("break")) {
    kind = Kind::BreakExpr;
    p.take(c, Role::BreakToken);
    ok = jump_label(p, c) && jump_value(p, c, ctx);
  } else if (t->is_ident("return")) {
    kind = Kind::ReturnExpr;
    p.take(c, Role::ReturnToken);
    ok = jump_value(p, c, ctx);
  } else {
    p.take(c, Role::YieldToken);
    ok = jump_value(p, c, ctx);
  }
  if (!ok) return false;
  p.b.finish(kind, cp, role);
  return true;
}

// Whether `const`, `static`, `async` and `move` (in this order, each optional) lead to the
// `|` of a closure.
bool peek_closure_after_qualifiers(const Cursor& c) {
  std::uint32_t n = 0;
  for (Str k : {"const", "static", "async", "move"}) {
    if (c.peek_keyword(k, n)) ++n;
  }
  return n > 0 && c.peek_punct('|', n);
}

// `unsafe { }`, `const { 3 }`, `async { }`, `async move { }`: the keyword, the optional
// `move` of an async block, and the block.
bool keyword_block(Parser& p, Cursor& c, Kind kind, Role keyword_role, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  p.take(c, keyword_role);
  if (kind == Kind::AsyncBlockExpr) p.eat_keyword(c, "move", Role::MoveToken);
  if (!block(p, c, Role::Block)) return false;
  p.b.finish(kind, cp, role);
  return true;
}

// `'a: loop { }`, `'a: { }`
bool labeled_start(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_lifetime(p, c, Role::Name)) return false;
  if (!p.eat_punct(c, ':', Role::Colon)) return p.fail_expected(c, "`:` after the label");
  p.b.finish(Kind::Label, cp, Role::Label);
  return labeled(p, c, cp, true, role);
}

enum class Form { None, Lit, Infer, If, Match, Let, Loop, ForLoop, Jump, Unsafe, Const, Async, Closure };

// Which expression a keyword starts here, if any.
Form keyword_form(const Cursor& c, const Token& t) {
  const TokenText& k = t.text;
  if (k == "true" || k == "false") return Form::Lit;
  if (k == "_") return Form::Infer;
  if (k == "if") return Form::If;
  if (k == "match") return Form::Match;
  if (k == "let") return Form::Let;
  if (k == "loop" || k == "while") return Form::Loop;
  // `for<'a> |x| ..` is a closure; `for pat in ..` a loop.
  if (k == "for") return c.peek_punct('<', 1) ? Form::Closure : Form::ForLoop;
  if (k == "return" || k == "break" || k == "continue" || k == "yield") return Form::Jump;
  if (k == "unsafe" && peek_block_at(c, 1)) return Form::Unsafe;
  if (k == "const" && peek_block_at(c, 1)) return Form::Const;
  if (k == "async" && peek_block_at(c, c.peek_keyword("move", 1) ? 2 : 1)) return Form::Async;
  if ((k == "const" || k == "static" || k == "async" || k == "move") &&
      peek_closure_after_qualifiers(c)) {
    return Form::Closure;
  }
  return Form::None;
}

bool keyword_expr(Parser& p, Cursor& c, ExprCtx ctx, Form form, Role role) {
  switch (form) {
    case Form::Lit: leaf_expr(p, c, Kind::LitExpr, Role::Lit, role); return true;
    case Form::Infer: leaf_expr(p, c, Kind::InferExpr, Role::Underscore, role); return true;
    case Form::If: return if_expr(p, c, role);
    case Form::Match: return match_expr(p, c, role);
    case Form::Let: return let_expr(p, c, ctx, role);
    case Form::Loop:
    case Form::ForLoop: return labeled(p, c, p.b.start(), false, role);
    case Form::Jump: return jump(p, c, ctx, role);
    case Form::Unsafe: return keyword_block(p, c, Kind::BlockExpr, Role::UnsafeToken, role);
    case Form::Const: return keyword_block(p, c, Kind::ConstBlockExpr, Role::ConstToken, role);
    case Form::Async: return keyword_block(p, c, Kind::AsyncBlockExpr, Role::AsyncToken, role);
    case Form::Closure: return closure(p, c, ctx, role);
    case Form::None: break;
  }
  return p.fail_expected(c, "expression");
}

// `{ }` as an expression.
bool block_expr(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!block(p, c, Role::Block)) return false;
  p.b.finish(Kind::BlockExpr, cp, role);
  return true;
}

}  // namespace

bool primary(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  const Token* t = c.peek();
  if (t == nullptr) return p.fail_expected(c, "expression");
  switch (t->kind) {
    case TokenKind::Literal:
      leaf_expr(p, c, Kind::LitExpr, Role::Lit, role);
      return true;
    case TokenKind::Open:
      switch (t->delimiter) {
        case Delimiter::Paren: return paren(p, c, role);
        case Delimiter::Bracket: return array(p, c, role);
        case Delimiter::Brace: return block_expr(p, c, role);
        case Delimiter::None: return group(p, c, role);
      }
      break;
    case TokenKind::Close:
      break;
    case TokenKind::Ident: {
      const Form form = keyword_form(c, *t);
      if (form != Form::None) return keyword_expr(p, c, ctx, form, role);
      // Edition keywords that start no expression here are the names they were in 2015
      // code: `try(x)`, `async::f()`.
      if (peek_qualified_path_start(c) || is_edition_keyword(t->text.view())) {
        return path_start(p, c, ctx, role);
      }
      if (is_reserved_keyword(t->text.view())) {
        return p.fail(c.error("expected expression, found keyword `" + t->text + "`"));
      }
      break;
    }
    case TokenKind::Punct:
      if (t->is_punct('|')) return closure(p, c, ctx, role);
      if (c.peek_lifetime()) return labeled_start(p, c, role);
      if (peek_qualified_path_start(c)) return path_start(p, c, ctx, role);
      break;
  }
  return p.fail_expected(c, "expression");
}

}  // namespace plovis::syntax::exprs
