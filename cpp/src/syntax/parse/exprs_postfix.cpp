// Postfix chains: a primary expression followed by fields, tuple indices, method calls (with
// turbofish), calls, indexing, `?` and `.await`, kept as one flat PostfixExpr whose base is
// the primary and whose operations are one node each. At the start of a statement a
// block-like primary is complete: `.` and `?` still continue it (as in `match x { }.len()`),
// calls and indexing do not.
#include "syntax/parse/exprs_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax::exprs {
namespace {

// `0`, `0.1` or `0.` after a `.`: a tuple index (the compiler hands `x.0.1` as `x`, `.`,
// `0.1`, and `x.0. y` as `x`, `.`, `0.`, `y`).
bool is_tuple_index(const Token& t) {
  if (!t.is_literal() || t.text.empty()) return false;
  bool dot = false;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    const char ch = t.text[i];
    if (ch >= '0' && ch <= '9') continue;
    if (ch == '.' && !dot && i > 0) {
      dot = true;
      continue;
    }
    return false;
  }
  return true;
}

// `0.` ends in the dot of the next field, method call or `.await`.
bool ends_in_dot(const Token& t) { return t.text.size() > 1 && t.text[t.text.size() - 1] == '.'; }

// `(a, b)` of a method call after its name (and turbofish), which the caller pushed since
// `op`.
bool method_call(Parser& p, Cursor& c, Builder::Checkpoint op) {
  if (c.peek_op("::") && !parse_angle_bracketed_args(p, c, true, Role::Turbofish)) return false;
  if (!c.peek_open(Delimiter::Paren)) return p.fail_expected(c, "`(` of the method call's arguments");
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  p.b.token(g.open, Role::Open);
  if (!comma_exprs(p, g.inner, Role::Args)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::MethodCallPostfix, op, Role::Ops);
  return true;
}

// A field name or method after the `.` (pushed since `op`); may be a path keyword: `x.self`
// parses, and is a type error later.
bool named_member(Parser& p, Cursor& c, Builder::Checkpoint op) {
  const Token* t = c.peek();
  if (t == nullptr || !t->is_ident()) return p.fail_expected(c, "a field name or tuple index");
  if (is_path_segment_ident(*t)) {
    p.take(c, Role::Member);
  } else if (!p.expect_ident(c, Role::Member)) {
    return false;
  }
  if (c.peek_op("::") || c.peek_open(Delimiter::Paren)) {
    p.b.set_last_role(Role::Method);
    return method_call(p, c, op);
  }
  p.b.finish(Kind::FieldPostfix, op, Role::Ops);
  return true;
}

// `.x`, `.0`, `.0.1`, `.await`, `.f(a)`, `.f::<T>(a)`, and `.0. x`, where the next
// operation's dot is the tuple index's last character (in a loop: `x.0. 1. 2. y`).
bool dot_postfix(Parser& p, Cursor& c) {
  Builder::Checkpoint op = p.b.start();
  p.take(c, Role::Dot);
  for (;;) {
    if (p.eat_keyword(c, "await", Role::AwaitToken)) {
      p.b.finish(Kind::AwaitPostfix, op, Role::Ops);
      return true;
    }
    const Token* t = c.peek();
    if (t == nullptr || !t->is_literal()) return named_member(p, c, op);
    if (!is_tuple_index(*t)) return p.fail_expected(c, "a field name or tuple index");
    const bool dot_follows = ends_in_dot(*t);
    p.take(c, Role::Member);
    p.b.finish(Kind::FieldPostfix, op, Role::Ops);
    if (!dot_follows) return true;
    op = p.b.start();
  }
}

bool call_postfix(Parser& p, Cursor& c) {
  const Builder::Checkpoint op = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  p.b.token(g.open, Role::Open);
  if (!comma_exprs(p, g.inner, Role::Args)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::CallPostfix, op, Role::Ops);
  return true;
}

bool index_postfix(Parser& p, Cursor& c) {
  const Builder::Checkpoint op = p.b.start();
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  p.b.token(g.open, Role::Open);
  if (!expr(p, g.inner, ExprCtx{}, Role::Index) || !p.expect_end(g.inner)) return false;
  p.b.token(g.close, Role::Close);
  p.b.finish(Kind::IndexPostfix, op, Role::Ops);
  return true;
}

inline bool peek_field_dot(const Cursor& c) { return c.peek_punct('.') && !c.peek_op(".."); }

bool peek_call_or_index(const Cursor& c) {
  return c.peek_open(Delimiter::Paren) || c.peek_open(Delimiter::Bracket);
}

// The operations after the primary, the last child, which becomes their base.
bool postfix_ops(Parser& p, Cursor& c) {
  const Builder::Checkpoint cp = p.b.size() - 1;
  const Role role = p.b.last().role;
  p.b.set_last_role(Role::Base);
  for (;;) {
    bool ok = true;
    if (c.peek_punct('?')) {
      const Builder::Checkpoint op = p.b.start();
      p.take(c, Role::Question);
      p.b.finish(Kind::TryPostfix, op, Role::Ops);
    } else if (peek_field_dot(c)) {
      ok = dot_postfix(p, c);
    } else if (c.peek_open(Delimiter::Paren)) {
      ok = call_postfix(p, c);
    } else if (c.peek_open(Delimiter::Bracket)) {
      ok = index_postfix(p, c);
    } else {
      break;
    }
    if (!ok) return false;
  }
  p.b.finish(Kind::PostfixExpr, cp, role);
  return true;
}

}  // namespace

// `a.b(c)?.d[0].await`
bool postfix_chain(Parser& p, Cursor& c, ExprCtx ctx, Role role) {
  if (!primary(p, c, ctx, role)) return false;
  if (c.peek_punct('?') || peek_field_dot(c)) return postfix_ops(p, c);
  if (!peek_call_or_index(c) || (ctx.stmt && last_is_block_like(p))) return true;
  return postfix_ops(p, c);
}

}  // namespace plovis::syntax::exprs
