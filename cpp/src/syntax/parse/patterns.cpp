// Patterns. A pattern is parsed as one primary form (identifier, literal, path, group, ...)
// optionally followed by a range operator and its end; or-patterns are a flat list. Nesting
// (groups, `&`, `box`, `@`) recurses under PLOVIS_NEST. Paths in patterns use expression style
// (`Vec::<u8>::new`), and an identifier is a binding (IdentPat) unless something makes it a
// path: `::`, `(`, `{` or `!` after it, or it is `self`, `Self`, `super` or `crate`.
//
// A pattern whose kind shows only after its head (a range after its start, a tuple struct
// after its path) is pushed first and wrapped from a checkpoint taken before it.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

bool parse_single(Parser& p, Cursor& c, bool allow_range, Role role);

// A `:` that is not the start of `::`.
bool peek_field_colon(const Cursor& c, std::uint32_t n) {
  const Token* t = c.peek(n);
  return t != nullptr && t->is_punct(':') && !(t->joint() && c.peek_punct(':', n + 1));
}

bool pat_path_keyword(const Token& t) { return t.is_ident() && is_path_keyword(t.text); }

// `..=`, `...` or `..` at the head.
bool peek_pat_range_op(const Cursor& c) { return c.peek_op(".."); }

// Consumes the range operator at the head; whether it was one of three characters (`..=`,
// `...`), which needs an end.
bool eat_range_op(Parser& p, Cursor& c) {
  const bool three = c.peek_op("..=") || c.peek_op("...");
  p.take(c, Role::Op);
  p.take(c, Role::Op);
  if (three) p.take(c, Role::Op);
  return three;
}

// Whether a range bound follows a half-open `X..`: a literal, `-literal`, a path, a fragment
// or a const block. Anything else (`,`, `)`, `=>`, `if`, `|`) ends the pattern there.
bool peek_range_end(const Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_literal() || t->is_open(Delimiter::None)) return true;
  if (t->is_punct('-')) return c.peek_literal(1);
  if (c.peek_op("::") || t->is_punct('<')) return true;
  if (t->is_ident("const")) return c.peek_open(Delimiter::Brace, 1);
  if (t->is_ident()) {
    if (t->text == "_") return false;
    if (t->text == "true" || t->text == "false") return true;
    return pat_path_keyword(*t) || !is_reserved_keyword(t->text);
  }
  return false;
}

// `1`, `-1`, `b'a'`, `"s"`, `true`
bool parse_lit_pat(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (p.eat_punct(c, '-', Role::Minus)) {
    if (!p.expect_literal(c, Role::Lit)) return false;
  } else if (c.peek_keyword("true") || c.peek_keyword("false")) {
    p.take(c, Role::Lit);
  } else if (!p.expect_literal(c, Role::Lit)) {
    return false;
  }
  p.b.finish(Kind::LitPat, cp, role);
  return true;
}

// `const { 3 }`
bool parse_const_block_pat(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!p.expect_keyword(c, "const", Role::ConstToken)) return false;
  if (!parse_block(p, c, Role::Block)) return false;
  p.b.finish(Kind::ConstBlockExpr, cp, Role::Expr);
  p.b.finish(Kind::ExprPat, cp, role);
  return true;
}

// A pattern in an invisible group, as `$p:pat` (or `$l:literal`, `$e:expr`) arrives.
bool parse_group_pat(Parser& p, Cursor& c, Role role) {
  Optional<Cursor::Group> g = c.eat_group(Delimiter::None);
  if (!g) return p.fail_expected(c, "pattern");
  const Builder::Checkpoint cp = p.b.start();
  p.b.token(g->open, Role::Open);
  if (!parse_pat(p, g->inner, Role::Pat) || !p.expect_end(g->inner)) return false;
  p.b.token(g->close, Role::Close);
  p.b.finish(Kind::GroupPat, cp, role);
  return true;
}

// The end of a range: `9`, `-1`, `'z'`, `A::MAX`, `$hi`, `const { N }`.
bool parse_range_end(Parser& p, Cursor& c, Role role) {
  const Token* t = c.peek();
  if (t == nullptr) return p.fail_expected(c, "the end of the range pattern");
  if (t->is_literal() || t->is_punct('-') || t->is_ident("true") || t->is_ident("false")) {
    return parse_lit_pat(p, c, role);
  }
  if (t->is_open(Delimiter::None)) return parse_group_pat(p, c, role);
  if (t->is_ident("const") && c.peek_open(Delimiter::Brace, 1)) {
    return parse_const_block_pat(p, c, role);
  }
  if (c.peek_op("::") || t->is_punct('<') ||
      (t->is_ident() && (pat_path_keyword(*t) || !is_reserved_keyword(t->text)) &&
       t->text != "_")) {
    return parse_qualified_path(p, c, PathStyle::Expr, role);
  }
  return p.fail_expected(c, "the end of the range pattern");
}

// Comma-separated patterns filling a group: tuple, slice and tuple-struct elements, each with
// role Elems.
bool parse_pat_list(Parser& p, Cursor& inner) {
  while (!inner.at_end()) {
    if (!parse_pat(p, inner, Role::Elems)) return false;
    if (!p.eat_punct(inner, ',', Role::Sep)) break;
  }
  if (!inner.at_end()) return p.fail_expected(inner, "`,`");
  return true;
}

// `(a, b)`, `()`, `(a,)`, `(..)` and the parenthesized `(a | b)`.
bool parse_paren_or_tuple_pat(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Paren, Role::Open);
  if (!g) return false;
  const std::uint32_t first = p.b.size();
  if (!parse_pat_list(p, g->inner)) return false;
  // One element and no comma: parentheses, unless the element is `..`.
  const bool paren = p.b.size() - first == 1 && p.tree().kind(p.b.last().ref) != Kind::RestPat;
  if (paren) p.b.set_last_role(Role::Pat);
  p.b.token(g->close, Role::Close);
  p.b.finish(paren ? Kind::ParenPat : Kind::TuplePat, cp, role);
  return true;
}

// `[first, .., last]`
bool parse_slice(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Bracket, Role::Open);
  if (!g || !parse_pat_list(p, g->inner)) return false;
  p.b.token(g->close, Role::Close);
  p.b.finish(Kind::SlicePat, cp, role);
  return true;
}

// One field of a struct pattern, whose attributes the caller pushed since `cp`: `x: Some(y)`,
// `0: a`, `x`, `ref mut x`, `box x`.
bool parse_field_pat(Parser& p, Cursor& c, Builder::Checkpoint cp) {
  const Token* t = c.peek();
  if (c.peek_keyword("ref") || c.peek_keyword("mut") || c.peek_keyword("box")) {
    if (!parse_pat_no_top_alt(p, c, Role::Pat)) return false;
  } else if (t != nullptr && (t->is_ident() || t->is_literal()) && peek_field_colon(c, 1)) {
    p.take(c, Role::Member);
    p.take(c, Role::Colon);
    if (!parse_pat(p, c, Role::Pat)) return false;
  } else {
    const Builder::Checkpoint shorthand = p.b.start();
    if (!p.expect_ident(c, Role::Ident)) return false;
    p.b.finish(Kind::IdentPat, shorthand, Role::Pat);
  }
  p.b.finish(Kind::FieldPat, cp, Role::Fields);
  return true;
}

// `{ x, y: 0, #[cfg(a)] ref z, .. }` after a path the caller pushed since `cp`.
bool parse_struct_pat_rest(Parser& p, Cursor& c, Builder::Checkpoint cp, Role role) {
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Brace, Role::Open);
  if (!g) return false;
  Cursor& in = g->inner;
  bool rest = false;
  while (!in.at_end()) {
    const Builder::Checkpoint field = p.b.start();
    if (!parse_outer_attrs(p, in, Role::Attrs)) return false;
    if (in.peek_op("..") && !in.peek_op("..=") && !in.peek_op("...")) {
      p.take(in, Role::Dots);
      p.take(in, Role::Dots);
      p.b.finish(Kind::StructPatRest, field, Role::Rest);
      rest = true;
      break;
    }
    if (!parse_field_pat(p, in, field)) return false;
    if (!p.eat_punct(in, ',', Role::Sep)) break;
  }
  if (!in.at_end()) {
    if (rest) return p.fail(in.error("`..` must be the last field of a struct pattern"));
    return p.fail_expected(in, "`,`");
  }
  p.b.token(g->close, Role::Close);
  p.b.finish(Kind::StructPat, cp, role);
  return true;
}

// Replaces the PathExpr pushed last by its qualified self and path, for a pattern that holds
// them itself (tuple struct, struct, macro call).
void unwrap_path_expr(Parser& p) {
  const Child path_expr = p.b.pop();
  for (const Child& part : p.tree().children(path_expr.ref)) {
    Child moved = part;
    if (part.is_node()) moved.role = p.tree().kind(part.ref) == Kind::QSelf ? Role::Qself : Role::Path;
    p.b.push(moved);
  }
}

// A path and what may follow it: `Some(x)`, `P { .. }`, `m!(..)`, or the path itself.
bool parse_path_pat(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_qualified_path(p, c, PathStyle::Expr, role)) return false;
  const Children parts = p.tree().children(p.b.last().ref);
  const bool qself = !parts.empty() && parts[0].is_node() && p.tree().kind(parts[0].ref) == Kind::QSelf;
  if (!qself && c.peek_punct('!')) {
    unwrap_path_expr(p);
    return parse_macro_call_rest(p, c, cp, false, role);
  }
  if (c.peek_open(Delimiter::Paren)) {
    unwrap_path_expr(p);
    Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Paren, Role::Open);
    if (!g || !parse_pat_list(p, g->inner)) return false;
    p.b.token(g->close, Role::Close);
    p.b.finish(Kind::TupleStructPat, cp, role);
    return true;
  }
  if (c.peek_open(Delimiter::Brace)) {
    unwrap_path_expr(p);
    return parse_struct_pat_rest(p, c, cp, role);
  }
  return true;
}

// `ref mut x @ sub`. A plain identifier that starts a range (`A..=B`, with `allow_range`) is a
// constant, and becomes a one-segment path.
bool parse_ident_pat(Parser& p, Cursor& c, bool allow_range, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  const bool by_ref = p.eat_keyword(c, "ref", Role::RefToken);
  const bool by_mut = p.eat_keyword(c, "mut", Role::MutToken);
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident("_")) return p.fail_expected(c, "identifier");
  if (!p.expect_ident(c, Role::Ident)) return false;
  if (c.peek_punct('@')) {
    const Builder::Checkpoint sub = p.b.start();
    p.take(c, Role::At);
    if (!parse_single(p, c, true, Role::Pat)) return false;
    p.b.finish(Kind::SubPat, sub, Role::Subpat);
  } else if (!by_ref && !by_mut && allow_range && peek_pat_range_op(c)) {
    p.b.finish(Kind::PathSegment, cp, Role::Segments);
    p.b.finish(Kind::Path, cp, Role::Path);
    p.b.finish(Kind::PathExpr, cp, role);
    return true;
  }
  p.b.finish(Kind::IdentPat, cp, role);
  return true;
}

// Everything but ranges that start with a pattern, and alternatives.
bool parse_primary(Parser& p, Cursor& c, bool allow_range, Role role) {
  const Token* t = c.peek();
  if (t == nullptr) return p.fail_expected(c, "pattern");
  if (t->is_open(Delimiter::None)) return parse_group_pat(p, c, role);
  if (t->is_open(Delimiter::Paren)) return parse_paren_or_tuple_pat(p, c, role);
  if (t->is_open(Delimiter::Bracket)) return parse_slice(p, c, role);
  if (t->is_literal() || (t->is_punct('-') && c.peek_literal(1))) return parse_lit_pat(p, c, role);
  const Builder::Checkpoint cp = p.b.start();
  if (t->is_punct('&')) {
    p.take(c, Role::Amp);
    p.eat_keyword(c, "mut", Role::MutToken);
    // rustc reads `&0...9` (accepted in 2015 code) and `&0..=9` (rejected later, after the
    // parse) as a reference to a range.
    if (!parse_single(p, c, true, Role::Pat)) return false;
    p.b.finish(Kind::RefPat, cp, role);
    return true;
  }
  if (c.peek_op("..")) {
    if (c.peek_op("..=") || c.peek_op("...")) {
      // `..=X` (and the rejected `...X`, which rustc parses the same way).
      eat_range_op(p, c);
      if (!parse_range_end(p, c, Role::End)) return false;
      p.b.finish(Kind::RangePat, cp, role);
      return true;
    }
    if (c.peek_literal(2) || (c.peek_punct('-', 2) && c.peek_literal(3))) {
      // `..5`, a range up to (excluding) its end.
      eat_range_op(p, c);
      if (!parse_range_end(p, c, Role::End)) return false;
      p.b.finish(Kind::RangePat, cp, role);
      return true;
    }
    p.take(c, Role::Dots);
    p.take(c, Role::Dots);
    p.b.finish(Kind::RestPat, cp, role);
    return true;
  }
  if (c.peek_op("::") || t->is_punct('<')) return parse_path_pat(p, c, role);
  if (!t->is_ident()) return p.fail_expected(c, "pattern");

  if (t->text == "_") {
    p.take(c, Role::Underscore);
    p.b.finish(Kind::WildPat, cp, role);
    return true;
  }
  if (t->text == "true" || t->text == "false") return parse_lit_pat(p, c, role);
  if (t->text == "ref" || t->text == "mut") return parse_ident_pat(p, c, allow_range, role);
  if (t->text == "box") {
    p.take(c, Role::BoxToken);
    if (!parse_single(p, c, false, Role::Pat)) return false;
    p.b.finish(Kind::BoxPat, cp, role);
    return true;
  }
  if (t->text == "const" && c.peek_open(Delimiter::Brace, 1)) {
    return parse_const_block_pat(p, c, role);
  }
  const Token* n1 = c.peek(1);
  const bool colon2_next =
      n1 != nullptr && n1->is_punct(':') && n1->joint() && c.peek_punct(':', 2);
  if (pat_path_keyword(*t) || colon2_next || c.peek_punct('!', 1) ||
      c.peek_open(Delimiter::Paren, 1) || c.peek_open(Delimiter::Brace, 1)) {
    return parse_path_pat(p, c, role);
  }
  if (is_reserved_keyword(t->text)) return p.fail_expected(c, "pattern");
  return parse_ident_pat(p, c, allow_range, role);
}

// Whether the pattern pushed last can be the start of a range. A plain identifier there was
// made a path already (parse_ident_pat); `ref x` and `x @ p` cannot start a range.
bool can_start_range(const Parser& p) {
  const Child& last = p.b.last();
  if (!last.is_node()) return false;
  const Kind k = p.tree().kind(last.ref);
  return k == Kind::LitPat || k == Kind::PathExpr || k == Kind::GroupPat || k == Kind::ExprPat;
}

bool parse_single(Parser& p, Cursor& c, bool allow_range, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_primary(p, c, allow_range, role)) return false;
  if (!allow_range || !peek_pat_range_op(c) || !can_start_range(p)) return true;
  p.b.set_last_role(Role::Start);
  if (eat_range_op(p, c) || peek_range_end(c)) {
    if (!parse_range_end(p, c, Role::End)) return false;
  }
  p.b.finish(Kind::RangePat, cp, role);
  return true;
}

}  // namespace

// `pat | pat | ...` with an optional leading `|`: match arms, `let`, `for`, `if let`.
//   Some(0) | None
bool parse_pat(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  const bool leading = p.eat_punct(c, '|', Role::LeadingVert);
  if (!parse_single(p, c, true, Role::Cases)) return false;
  if (!leading && !c.peek_punct('|')) {
    p.b.set_last_role(role);
    return true;
  }
  while (p.eat_punct(c, '|', Role::Sep)) {
    if (!parse_single(p, c, true, Role::Cases)) return false;
  }
  p.b.finish(Kind::OrPat, cp, role);
  return true;
}

// A pattern without top-level alternatives: function and closure parameters.
//   (a, b)   &mut x   0..=9
bool parse_pat_no_top_alt(Parser& p, Cursor& c, Role role) { return parse_single(p, c, true, role); }

}  // namespace plovis::syntax
