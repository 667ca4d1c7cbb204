// Postfix chains: a primary expression followed by fields, tuple indices, method calls (with
// turbofish), calls, indexing, `?` and `.await`, kept as one flat PostfixExpr. At the start of
// a statement a block-like primary is complete: `.` and `?` still continue it (as in
// `match x { }.len()`), calls and indexing do not.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax::exprs {
namespace {

// `0` or `0.1` after a `.`: a tuple index (the compiler hands `x.0.1` as `x`, `.`, `0.1`).
bool is_tuple_index(const Token& t) {
  if (!t.is_literal() || t.text.empty()) return false;
  bool dot = false;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    const char ch = t.text[i];
    if (ch >= '0' && ch <= '9') continue;
    if (ch == '.' && !dot && i > 0 && i + 1 < t.text.size()) {
      dot = true;
      continue;
    }
    return false;
  }
  return true;
}

// `(a, b)` of a method call after its name (and turbofish).
Status method_call(Cursor& c, Token dot, Token name, Postfix& out) {
  MethodCallPostfix& call = out.node.emplace<MethodCallPostfix>();
  call.dot = std::move(dot);
  call.method = std::move(name);
  if (c.peek_op("::")) {
    AngleBracketedArgs args;
    PLOVIS_TRY(args, parse_angle_bracketed_args(c, true));
    call.turbofish = std::move(args);
  }
  if (!c.peek_open(Delimiter::Paren)) return c.expected("`(` of the method call's arguments");
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  call.open = std::move(g.open);
  call.close = std::move(g.close);
  return comma_exprs(g.inner, call.args);
}

// `.x`, `.0`, `.0.1`, `.await`, `.f(a)`, `.f::<T>(a)`
Status dot(Cursor& c, Postfix& out) {
  Token dot = c.next();
  if (c.peek_keyword("await")) {
    out.node.emplace<AwaitPostfix>(AwaitPostfix{std::move(dot), c.next()});
    return ok_status();
  }
  const Token* t = c.peek();
  if (t != nullptr && t->is_literal()) {
    if (!is_tuple_index(*t)) return c.expected("a field name or tuple index");
    out.node.emplace<FieldPostfix>(FieldPostfix{std::move(dot), c.next()});
    return ok_status();
  }
  if (t == nullptr || !t->is_ident()) return c.expected("a field name or tuple index");
  Token name;
  PLOVIS_TRY(name, c.expect_ident());
  if (c.peek_op("::") || c.peek_open(Delimiter::Paren)) {
    return method_call(c, std::move(dot), std::move(name), out);
  }
  out.node.emplace<FieldPostfix>(FieldPostfix{std::move(dot), std::move(name)});
  return ok_status();
}

Status call(Cursor& c, Postfix& out) {
  CallPostfix& call = out.node.emplace<CallPostfix>();
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  call.open = std::move(g.open);
  call.close = std::move(g.close);
  return comma_exprs(g.inner, call.args);
}

Status index(Cursor& c, Postfix& out) {
  IndexPostfix& index = out.node.emplace<IndexPostfix>();
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  index.open = std::move(g.open);
  index.close = std::move(g.close);
  PLOVIS_CHECK(expr(g.inner, ExprCtx{}, fill(index.index)));
  return g.inner.expect_end();
}

bool peek_dot(const Cursor& c) { return c.peek_punct('.') && !c.peek_op(".."); }

bool peek_call_or_index(const Cursor& c) {
  return c.peek_open(Delimiter::Paren) || c.peek_open(Delimiter::Bracket);
}

// The operations after the primary in `out`, which becomes their base.
Status postfix_ops(Cursor& c, Expr& out) {
  Box<Expr> base = take(out);
  PostfixExpr& chain = out.node.emplace<PostfixExpr>();
  chain.base = std::move(base);
  for (;;) {
    if (c.peek_punct('?')) {
      chain.ops.emplace_back().node.emplace<TryPostfix>(TryPostfix{c.next()});
    } else if (peek_dot(c)) {
      PLOVIS_CHECK(dot(c, chain.ops.emplace_back()));
    } else if (c.peek_open(Delimiter::Paren)) {
      PLOVIS_CHECK(call(c, chain.ops.emplace_back()));
    } else if (c.peek_open(Delimiter::Bracket)) {
      PLOVIS_CHECK(index(c, chain.ops.emplace_back()));
    } else {
      return ok_status();
    }
  }
}

}  // namespace

// `a.b(c)?.d[0].await`
Status postfix_chain(Cursor& c, ExprCtx ctx, Expr& out) {
  PLOVIS_CHECK(primary(c, ctx, out));
  if (c.peek_punct('?') || peek_dot(c)) return postfix_ops(c, out);
  if (!peek_call_or_index(c) || (ctx.stmt && is_block_like(out))) return ok_status();
  return postfix_ops(c, out);
}

}  // namespace plovis::syntax::exprs
