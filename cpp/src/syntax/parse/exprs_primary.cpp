// Primary expressions: literals, paths, macro calls, struct literals, parentheses and tuples,
// arrays, blocks, invisible groups, closures and the jumps (`return`, `break`, `continue`,
// `yield`). Control flow lives in exprs_control.cpp. Every group is parsed from its own cursor,
// so the struct-literal restriction of a condition does not reach inside it.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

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

// `(a, b, ...)` once the first element is parsed: the rest of a tuple.
Status tuple_rest(Cursor& in, TupleExpr& tuple) {
  for (;;) {
    if (!in.peek_punct(',')) return in.expected("`,` or `)`");
    tuple.elems.puncts.push_back(in.next());
    if (in.at_end()) return ok_status();
    PLOVIS_CHECK(expr(in, ExprCtx{}, tuple.elems.items.emplace_back()));
    if (in.at_end()) return ok_status();
  }
}

// `()`, `(a)`, `(a,)`, `(a, b)`
Status paren(Cursor& c, Expr& out) {
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  if (g.inner.at_end()) {
    out.node.emplace<TupleExpr>(TupleExpr{std::move(g.open), {}, std::move(g.close)});
    return ok_status();
  }
  Box<Expr> first;
  PLOVIS_CHECK(expr(g.inner, ExprCtx{}, fill(first)));
  if (g.inner.at_end()) {
    ParenExpr& p = out.node.emplace<ParenExpr>();
    p.open = std::move(g.open);
    p.expr = std::move(first);
    p.close = std::move(g.close);
    return ok_status();
  }
  TupleExpr& tuple = out.node.emplace<TupleExpr>();
  tuple.open = std::move(g.open);
  tuple.close = std::move(g.close);
  tuple.elems.items.push_back(std::move(*first));
  return tuple_rest(g.inner, tuple);
}

// `; n]` of `[x; n]` once `x` is parsed.
Status repeat_rest(Cursor::Group& g, Box<Expr> elem, Expr& out) {
  RepeatExpr& repeat = out.node.emplace<RepeatExpr>();
  repeat.open = std::move(g.open);
  repeat.elem = std::move(elem);
  repeat.semi = g.inner.next();
  repeat.close = std::move(g.close);
  PLOVIS_CHECK(expr(g.inner, ExprCtx{}, fill(repeat.len)));
  return g.inner.expect_end();
}

// `[]`, `[a, b]`, `[x; n]`
Status array(Cursor& c, Expr& out) {
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  if (g.inner.at_end()) {
    out.node.emplace<ArrayExpr>(ArrayExpr{std::move(g.open), {}, std::move(g.close)});
    return ok_status();
  }
  Box<Expr> first;
  PLOVIS_CHECK(expr(g.inner, ExprCtx{}, fill(first)));
  if (g.inner.peek_punct(';')) return repeat_rest(g, std::move(first), out);
  ArrayExpr& array = out.node.emplace<ArrayExpr>();
  array.open = std::move(g.open);
  array.close = std::move(g.close);
  array.elems.items.push_back(std::move(*first));
  while (!g.inner.at_end()) {
    if (!g.inner.peek_punct(',')) return g.inner.expected("`,` or `]`");
    array.elems.puncts.push_back(g.inner.next());
    if (g.inner.at_end()) break;
    PLOVIS_CHECK(expr(g.inner, ExprCtx{}, array.elems.items.emplace_back()));
  }
  return ok_status();
}

// An expression in an invisible group, as a `$e:expr` fragment arrives.
Status group(Cursor& c, Expr& out) {
  Cursor::Group g = *c.eat_group(Delimiter::None);
  GroupExpr& e = out.node.emplace<GroupExpr>();
  e.open = std::move(g.open);
  e.close = std::move(g.close);
  PLOVIS_CHECK(expr(g.inner, ExprCtx{}, fill(e.expr)));
  return g.inner.expect_end();
}

// `..base` or `..` closing a struct literal.
Status struct_rest(Cursor& in, StructExpr& s) {
  StructRest& rest = s.rest.emplace();
  rest.dots = *in.eat_op2("..");
  if (in.at_end()) return ok_status();
  PLOVIS_CHECK(expr(in, ExprCtx{}, fill(rest.base)));
  return in.expect_end();
}

// `a`, `b: 1`, `#[cfg(x)] c`, `0: d`
Status field_value(Cursor& in, FieldValue& field) {
  if (peek_outer_attr(in)) PLOVIS_TRY(field.attrs, parse_outer_attrs(in));
  if (in.peek_literal()) {
    field.member = in.next();
  } else {
    PLOVIS_TRY(field.member, in.expect_ident());
  }
  if (peek_single_colon(in)) {
    field.colon = in.next();
    return expr(in, ExprCtx{}, fill(field.value));
  }
  if (field.member.is_literal()) return in.expected("`:` after a tuple field index");
  return ok_status();
}

// `{ a, b: 1, ..base }` after the path of a struct literal.
Status struct_body(Cursor& c, PathExpr& path, Expr& out) {
  PathExpr moved = std::move(path);
  StructExpr& s = out.node.emplace<StructExpr>();
  s.qself = std::move(moved.qself);
  s.path = std::move(moved.path);
  Cursor::Group g = *c.eat_group(Delimiter::Brace);
  s.open = std::move(g.open);
  s.close = std::move(g.close);
  while (!g.inner.at_end()) {
    if (g.inner.peek_op("..") && !g.inner.peek_op("..=")) return struct_rest(g.inner, s);
    PLOVIS_CHECK(field_value(g.inner, s.fields.items.emplace_back()));
    if (g.inner.at_end()) break;
    if (!g.inner.peek_punct(',')) return g.inner.expected("`,` or `}`");
    s.fields.puncts.push_back(g.inner.next());
  }
  return ok_status();
}

// `vec![1]` once the path is read.
Status macro_call(Cursor& c, PathExpr& path, Expr& out) {
  Path moved = std::move(path.path);
  MacroCall& call = out.node.emplace<MacroCall>();
  PLOVIS_TRY(call, parse_macro_call_rest(c, std::move(moved), false));
  return ok_status();
}

// `x`, `Self::new`, `<T as Tr>::f`, `vec![1]`, `S { a }`
Status path_start(Cursor& c, ExprCtx ctx, Expr& out) {
  PathExpr& path = out.node.emplace<PathExpr>();
  PLOVIS_TRY(path, parse_qualified_path(c, PathStyle::Expr));
  if (!path.qself && peek_macro_bang(c)) return macro_call(c, path, out);
  if (!ctx.no_struct && c.peek_open(Delimiter::Brace)) return struct_body(c, path, out);
  return ok_status();
}

// `#[attr] pat: T` between a closure's bars.
Status closure_param(Cursor& c, ClosureParam& param) {
  if (peek_outer_attr(c)) PLOVIS_TRY(param.attrs, parse_outer_attrs(c));
  PLOVIS_TRY(param.pat, parse_pat_no_top_alt(c));
  if (!peek_single_colon(c)) return ok_status();
  param.colon = c.next();
  PLOVIS_TRY(param.ty, parse_type(c));
  return ok_status();
}

// `-> T { body }`: with a return type, the body is a block.
Status closure_block_body(Cursor& c, ClosureExpr& closure) {
  PLOVIS_TRY(closure.output, parse_return_type(c));
  return block(c, fill(closure.body).node.emplace<BlockExpr>().block);
}

// `for<'a> const static async move |pat: T, ..| -> R { body }`, or `|x| body`.
Status closure(Cursor& c, ExprCtx ctx, Expr& out) {
  ClosureExpr& closure = out.node.emplace<ClosureExpr>();
  if (c.peek_keyword("for")) PLOVIS_TRY(closure.for_lifetimes, parse_bound_lifetimes(c));
  closure.const_token = c.eat_keyword("const");
  closure.static_token = c.eat_keyword("static");
  closure.async_token = c.eat_keyword("async");
  closure.move_token = c.eat_keyword("move");
  if (!c.peek_punct('|')) return c.expected("`|` of a closure's parameters");
  closure.or1 = c.next();
  while (!c.peek_punct('|')) {
    PLOVIS_CHECK(closure_param(c, closure.params.items.emplace_back()));
    if (c.peek_punct('|')) break;
    if (!c.peek_punct(',')) return c.expected("`,` or `|`");
    closure.params.puncts.push_back(c.next());
  }
  closure.or2 = c.next();
  if (c.peek_op("->")) return closure_block_body(c, closure);
  return expr(c, ctx.operand(), fill(closure.body));
}

// An optional value after `return`, `break` or `yield`.
Status jump_value(Cursor& c, ExprCtx ctx, plovis::Optional<Box<Expr>>& value) {
  if (!can_begin_expr(c, ctx)) return ok_status();
  return expr(c, ctx.operand(), fill(value));
}

// `'a` after `break` or `continue`.
Status jump_label(Cursor& c, plovis::Optional<Lifetime>& label) {
  if (c.peek_lifetime()) PLOVIS_TRY(label, parse_lifetime(c));
  return ok_status();
}

// `return x`, `break 'a x`, `continue 'a`, `yield x`
Status jump(Cursor& c, ExprCtx ctx, Expr& out) {
  const Token* t = c.peek();
  if (t->is_ident("continue")) {
    ContinueExpr& e = out.node.emplace<ContinueExpr>();
    e.continue_token = c.next();
    return jump_label(c, e.label);
  }
  if (t->is_ident("break")) {
    BreakExpr& e = out.node.emplace<BreakExpr>();
    e.break_token = c.next();
    PLOVIS_CHECK(jump_label(c, e.label));
    return jump_value(c, ctx, e.value);
  }
  if (t->is_ident("return")) {
    ReturnExpr& e = out.node.emplace<ReturnExpr>();
    e.return_token = c.next();
    return jump_value(c, ctx, e.value);
  }
  YieldExpr& e = out.node.emplace<YieldExpr>();
  e.yield_token = c.next();
  return jump_value(c, ctx, e.value);
}

// Whether `const`, `static`, `async` and `move` (in this order, each optional) lead to the
// `|` of a closure.
bool peek_closure_after_qualifiers(const Cursor& c) {
  std::uint32_t n = 0;
  for (std::string_view k : {"const", "static", "async", "move"}) {
    if (c.peek_keyword(k, n)) ++n;
  }
  return n > 0 && c.peek_punct('|', n);
}

// `unsafe { }`
Status unsafe_block(Cursor& c, Expr& out) {
  BlockExpr& e = out.node.emplace<BlockExpr>();
  e.unsafe_token = c.next();
  return block(c, e.block);
}

// `const { 3 }`
Status const_block(Cursor& c, Expr& out) {
  ConstBlockExpr& e = out.node.emplace<ConstBlockExpr>();
  e.const_token = c.next();
  return block(c, e.block);
}

// `async { }`, `async move { }`
Status async_block(Cursor& c, Expr& out) {
  AsyncBlockExpr& e = out.node.emplace<AsyncBlockExpr>();
  e.async_token = c.next();
  e.move_token = c.eat_keyword("move");
  return block(c, e.block);
}

// `'a: loop { }`, `'a: { }`
Status labeled_start(Cursor& c, Expr& out) {
  Label label;
  PLOVIS_TRY(label.name, parse_lifetime(c));
  if (!c.peek_punct(':')) return c.expected("`:` after the label");
  label.colon = c.next();
  return labeled(c, &label, out);
}

enum class Form { None, Lit, Infer, If, Match, Let, Loop, ForLoop, Jump, Unsafe, Const, Async, Closure };

// Which expression a keyword starts here, if any.
Form keyword_form(const Cursor& c, const Token& t) {
  const std::string_view k = t.text;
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

Status keyword_expr(Cursor& c, ExprCtx ctx, Form form, Expr& out) {
  switch (form) {
    case Form::Lit: out.node.emplace<LitExpr>(LitExpr{c.next()}); return ok_status();
    case Form::Infer: out.node.emplace<InferExpr>(InferExpr{c.next()}); return ok_status();
    case Form::If: return if_expr(c, out);
    case Form::Match: return match_expr(c, out);
    case Form::Let: return let_expr(c, ctx, out);
    case Form::Loop:
    case Form::ForLoop: return labeled(c, nullptr, out);
    case Form::Jump: return jump(c, ctx, out);
    case Form::Unsafe: return unsafe_block(c, out);
    case Form::Const: return const_block(c, out);
    case Form::Async: return async_block(c, out);
    case Form::Closure: return closure(c, ctx, out);
    case Form::None: break;
  }
  return c.expected("expression");
}

}  // namespace

Status primary(Cursor& c, ExprCtx ctx, Expr& out) {
  const Token* t = c.peek();
  if (t == nullptr) return c.expected("expression");
  switch (t->kind) {
    case TokenKind::Literal:
      out.node.emplace<LitExpr>(LitExpr{c.next()});
      return ok_status();
    case TokenKind::Open:
      switch (t->delimiter) {
        case Delimiter::Paren: return paren(c, out);
        case Delimiter::Bracket: return array(c, out);
        case Delimiter::Brace: return block(c, out.node.emplace<BlockExpr>().block);
        case Delimiter::None: return group(c, out);
      }
      break;
    case TokenKind::Close:
      break;
    case TokenKind::Ident: {
      const Form form = keyword_form(c, *t);
      if (form != Form::None) return keyword_expr(c, ctx, form, out);
      // Edition keywords that start no expression here are the names they were in 2015
      // code: `try(x)`, `async::f()`.
      if (peek_qualified_path_start(c) || is_edition_keyword(t->text)) {
        return path_start(c, ctx, out);
      }
      if (is_reserved_keyword(t->text)) {
        return c.error("expected expression, found keyword `" + t->text + "`");
      }
      break;
    }
    case TokenKind::Punct:
      if (t->is_punct('|')) return closure(c, ctx, out);
      if (c.peek_lifetime()) return labeled_start(c, out);
      if (peek_qualified_path_start(c)) return path_start(c, ctx, out);
      break;
  }
  return c.expected("expression");
}

}  // namespace plovis::syntax::exprs
