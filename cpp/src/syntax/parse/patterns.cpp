// Patterns. A pattern is parsed as one primary form (identifier, literal, path, group, ...)
// optionally followed by a range operator and its end; or-patterns are a flat list. Nesting
// (groups, `&`, `box`, `@`) recurses under PLOVIS_NEST. Paths in patterns use expression style
// (`Vec::<u8>::new`), and an identifier is a binding (IdentPat) unless something makes it a
// path: `::`, `(`, `{` or `!` after it, or it is `self`, `Self`, `super` or `crate`.
#include "syntax/parse/items_internal.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

Result<Pat> parse_single(Cursor& c, bool allow_range);

// A `:` that is not the start of `::`.
bool peek_single_colon(const Cursor& c, std::uint32_t n) {
  const Token* t = c.peek(n);
  return t != nullptr && t->is_punct(':') && !(t->joint() && c.peek_punct(':', n + 1));
}

bool is_path_keyword(const Token& t) {
  return t.is_ident() && ::plovis::syntax::is_path_keyword(t.text);
}

// `..=`, `...` or `..` at the head.
bool peek_range_op(const Cursor& c) { return c.peek_op(".."); }

Operator eat_range_op(Cursor& c) {
  Operator op;
  if (c.peek_op("..=") || c.peek_op("...")) {
    op.tokens[0] = c.next();
    op.tokens[1] = c.next();
    op.tokens[2] = c.next();
    op.size = 3;
  } else {
    op.tokens[0] = c.next();
    op.tokens[1] = c.next();
    op.size = 2;
  }
  return op;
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
    return is_path_keyword(*t) || !is_reserved_keyword(t->text);
  }
  return false;
}

Result<Pat> parse_lit_pat(Cursor& c) {
  LitPat lit;
  lit.minus = c.eat_punct('-');
  if (lit.minus) {
    PLOVIS_TRY(lit.lit, c.expect_literal());
  } else if (c.peek_keyword("true") || c.peek_keyword("false")) {
    lit.lit = c.next();
  } else {
    PLOVIS_TRY(lit.lit, c.expect_literal());
  }
  return Pat{std::move(lit)};
}

// `const { 3 }`
Result<Pat> parse_const_block_pat(Cursor& c) {
  ConstBlockExpr block;
  PLOVIS_TRY(block.const_token, c.expect_keyword("const"));
  PLOVIS_TRY(block.block, parse_block(c));
  return Pat{ExprPat{Expr{std::move(block)}}};
}

// A pattern in an invisible group, as `$p:pat` (or `$l:literal`, `$e:expr`) arrives.
Result<Pat> parse_group_pat(Cursor& c) {
  plovis::Optional<Cursor::Group> g = c.eat_group(Delimiter::None);
  if (!g) return c.expected("pattern");
  GroupPat group;
  group.open = g->open;
  Pat inner;
  PLOVIS_TRY(inner, parse_pat(g->inner));
  PLOVIS_CHECK(g->inner.expect_end());
  group.pat = std::move(inner);
  group.close = g->close;
  return Pat{std::move(group)};
}

// The end of a range: `9`, `-1`, `'z'`, `A::MAX`, `$hi`, `const { N }`.
Result<Pat> parse_range_end(Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return c.expected("the end of the range pattern");
  if (t->is_literal() || t->is_punct('-') || t->is_ident("true") || t->is_ident("false")) {
    return parse_lit_pat(c);
  }
  if (t->is_open(Delimiter::None)) return parse_group_pat(c);
  if (t->is_ident("const") && c.peek_open(Delimiter::Brace, 1)) return parse_const_block_pat(c);
  if (c.peek_op("::") || t->is_punct('<') ||
      (t->is_ident() && (is_path_keyword(*t) || !is_reserved_keyword(t->text)) && t->text != "_")) {
    PathExpr path;
    PLOVIS_TRY(path, parse_qualified_path(c, PathStyle::Expr));
    return Pat{std::move(path)};
  }
  return c.expected("the end of the range pattern");
}

// Comma-separated patterns filling a group: tuple, slice and tuple-struct elements.
Result<Punctuated<Pat>> parse_pat_list(Cursor& inner) {
  Punctuated<Pat> list;
  while (!inner.at_end()) {
    Pat p;
    PLOVIS_TRY(p, parse_pat(inner));
    list.items.push_back(std::move(p));
    plovis::Optional<Token> comma = inner.eat_punct(',');
    if (!comma) break;
    list.puncts.push_back(std::move(*comma));
  }
  if (!inner.at_end()) return inner.expected("`,`");
  return list;
}

// `(a, b)`, `()`, `(a,)`, `(..)` and the parenthesized `(a | b)`.
Result<Pat> parse_paren_or_tuple_pat(Cursor& c) {
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Paren);
  Punctuated<Pat> elems;
  PLOVIS_TRY(elems, parse_pat_list(g.inner));
  if (elems.items.size() == 1 && !elems.trailing() &&
      !plovis::holds_alternative<RestPat>(elems.items[0].node)) {
    return Pat{ParenPat{g.open, std::move(elems.items[0]), g.close}};
  }
  return Pat{TuplePat{g.open, std::move(elems), g.close}};
}

Result<Pat> parse_slice(Cursor& c) {
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Bracket);
  Punctuated<Pat> elems;
  PLOVIS_TRY(elems, parse_pat_list(g.inner));
  return Pat{SlicePat{g.open, std::move(elems), g.close}};
}

// One field of a struct pattern: `x: Some(y)`, `0: a`, `x`, `ref mut x`, `box x`.
Result<FieldPat> parse_field_pat(Cursor& c, std::vector<Attribute> attrs) {
  FieldPat field;
  field.attrs = std::move(attrs);
  if (c.peek_keyword("ref") || c.peek_keyword("mut") || c.peek_keyword("box")) {
    Pat p;
    PLOVIS_TRY(p, parse_pat_no_top_alt(c));
    field.pat = std::move(p);
    return field;
  }
  const Token* t = c.peek();
  if (t != nullptr && (t->is_ident() || t->is_literal()) && peek_single_colon(c, 1)) {
    field.member = c.next();
    field.colon = c.next();
    Pat p;
    PLOVIS_TRY(p, parse_pat(c));
    field.pat = std::move(p);
    return field;
  }
  IdentPat shorthand;
  PLOVIS_TRY(shorthand.ident, c.expect_ident());
  field.pat = Pat{std::move(shorthand)};
  return field;
}

// `{ x, y: 0, #[cfg(a)] ref z, .. }` after a path.
Result<Pat> parse_struct_pat_rest(Cursor& c, PathExpr path) {
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
  StructPat pat;
  pat.qself = std::move(path.qself);
  pat.path = std::move(path.path);
  pat.open = g.open;
  Cursor& in = g.inner;
  while (!in.at_end()) {
    std::vector<Attribute> attrs;
    PLOVIS_TRY(attrs, parse_outer_attrs(in));
    if (in.peek_op("..") && !in.peek_op("..=") && !in.peek_op("...")) {
      StructPatRest rest;
      rest.attrs = std::move(attrs);
      Token a = in.next();
      Token b = in.next();
      rest.dots = Token2{std::move(a), std::move(b)};
      pat.rest = std::move(rest);
      break;
    }
    FieldPat field;
    PLOVIS_TRY(field, parse_field_pat(in, std::move(attrs)));
    pat.fields.items.push_back(std::move(field));
    plovis::Optional<Token> comma = in.eat_punct(',');
    if (!comma) break;
    pat.fields.puncts.push_back(std::move(*comma));
  }
  if (!in.at_end()) {
    if (pat.rest) return in.error("`..` must be the last field of a struct pattern");
    return in.expected("`,`");
  }
  pat.close = g.close;
  return Pat{std::move(pat)};
}

// A path and what may follow it: `Some(x)`, `P { .. }`, `m!(..)`, or the path itself.
Result<Pat> parse_path_pat(Cursor& c) {
  PathExpr path;
  PLOVIS_TRY(path, parse_qualified_path(c, PathStyle::Expr));
  if (!path.qself && c.peek_punct('!')) {
    MacroCall mac;
    PLOVIS_TRY(mac, parse_macro_call_rest(c, std::move(path.path), false));
    return Pat{std::move(mac)};
  }
  if (c.peek_open(Delimiter::Paren)) {
    PLOVIS_EXPECT_GROUP(g, c, Delimiter::Paren);
    TupleStructPat pat;
    pat.qself = std::move(path.qself);
    pat.path = std::move(path.path);
    pat.open = g.open;
    PLOVIS_TRY(pat.elems, parse_pat_list(g.inner));
    pat.close = g.close;
    return Pat{std::move(pat)};
  }
  if (c.peek_open(Delimiter::Brace)) return parse_struct_pat_rest(c, std::move(path));
  return Pat{std::move(path)};
}

// `ref mut x @ sub`
Result<Pat> parse_ident_pat(Cursor& c) {
  IdentPat pat;
  pat.ref_token = c.eat_keyword("ref");
  pat.mut_token = c.eat_keyword("mut");
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident("_")) return c.expected("identifier");
  PLOVIS_TRY(pat.ident, c.expect_ident());
  if (plovis::Optional<Token> at = c.eat_punct('@')) {
    Pat sub;
    PLOVIS_TRY(sub, parse_single(c, true));
    pat.subpat = SubPat{std::move(*at), std::move(sub)};
  }
  return Pat{std::move(pat)};
}

// Everything but ranges and alternatives.
Result<Pat> parse_primary(Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr) return c.expected("pattern");
  if (t->is_open(Delimiter::None)) return parse_group_pat(c);
  if (t->is_open(Delimiter::Paren)) return parse_paren_or_tuple_pat(c);
  if (t->is_open(Delimiter::Bracket)) return parse_slice(c);
  if (t->is_literal() || (t->is_punct('-') && c.peek_literal(1))) return parse_lit_pat(c);
  if (t->is_punct('&')) {
    RefPat ref;
    ref.amp = c.next();
    ref.mut_token = c.eat_keyword("mut");
    // rustc reads `&0...9` (accepted in 2015 code) and `&0..=9` (rejected later, after the
    // parse) as a reference to a range.
    Pat inner;
    PLOVIS_TRY(inner, parse_single(c, true));
    ref.pat = std::move(inner);
    return Pat{std::move(ref)};
  }
  if (c.peek_op("..")) {
    if (c.peek_op("..=") || c.peek_op("...")) {
      // `..=X` (and the rejected `...X`, which rustc parses the same way).
      RangePat range;
      range.op = eat_range_op(c);
      Pat end;
      PLOVIS_TRY(end, parse_range_end(c));
      range.end = std::move(end);
      return Pat{std::move(range)};
    }
    Token a = c.next();
    Token b = c.next();
    Token2 dots{std::move(a), std::move(b)};
    if (c.peek_literal() || (c.peek_punct('-') && c.peek_literal(1))) {
      // `..5`, a range up to (excluding) its end.
      RangePat range;
      range.op.tokens[0] = std::move(dots[0]);
      range.op.tokens[1] = std::move(dots[1]);
      range.op.size = 2;
      Pat end;
      PLOVIS_TRY(end, parse_range_end(c));
      range.end = std::move(end);
      return Pat{std::move(range)};
    }
    return Pat{RestPat{std::move(dots)}};
  }
  if (c.peek_op("::") || t->is_punct('<')) return parse_path_pat(c);
  if (!t->is_ident()) return c.expected("pattern");

  if (t->text == "_") return Pat{WildPat{c.next()}};
  if (t->text == "true" || t->text == "false") return parse_lit_pat(c);
  if (t->text == "ref" || t->text == "mut") return parse_ident_pat(c);
  if (t->text == "box") {
    BoxPat box;
    box.box_token = c.next();
    Pat inner;
    PLOVIS_TRY(inner, parse_single(c, false));
    box.pat = std::move(inner);
    return Pat{std::move(box)};
  }
  if (t->text == "const" && c.peek_open(Delimiter::Brace, 1)) return parse_const_block_pat(c);
  const Token* n1 = c.peek(1);
  const bool colon2_next =
      n1 != nullptr && n1->is_punct(':') && n1->joint() && c.peek_punct(':', 2);
  if (is_path_keyword(*t) || colon2_next || c.peek_punct('!', 1) ||
      c.peek_open(Delimiter::Paren, 1) || c.peek_open(Delimiter::Brace, 1)) {
    return parse_path_pat(c);
  }
  if (is_reserved_keyword(t->text)) return c.expected("pattern");
  return parse_ident_pat(c);
}

// Whether `p` can be the start of a range. A plain identifier there is a constant (`A..=B`
// reads `A` as a path) and is turned into one; `ref x` and `x @ p` cannot start a range.
bool can_start_range(Pat& p) {
  if (auto* ident = plovis::get_if<IdentPat>(&p.node)) {
    if (ident->ref_token || ident->mut_token || ident->subpat) return false;
    Path path;
    path.segments.items.push_back(PathSegment{std::move(ident->ident), std::nullopt});
    p = Pat{PathExpr{std::nullopt, std::move(path)}};
    return true;
  }
  return plovis::holds_alternative<LitPat>(p.node) || plovis::holds_alternative<PathExpr>(p.node) ||
         plovis::holds_alternative<GroupPat>(p.node) || plovis::holds_alternative<ExprPat>(p.node);
}

Result<Pat> parse_single(Cursor& c, bool allow_range) {
  PLOVIS_NEST(c);
  Pat start;
  PLOVIS_TRY(start, parse_primary(c));
  if (!allow_range || !peek_range_op(c) || !can_start_range(start)) return start;
  RangePat range;
  range.start = std::move(start);
  range.op = eat_range_op(c);
  if (range.op.size == 3 || peek_range_end(c)) {
    Pat end;
    PLOVIS_TRY(end, parse_range_end(c));
    range.end = std::move(end);
  }
  return Pat{std::move(range)};
}

}  // namespace

// `pat | pat | ...` with an optional leading `|`: match arms, `let`, `for`, `if let`.
//   Some(0) | None
Result<Pat> parse_pat(Cursor& c) {
  PLOVIS_NEST(c);
  plovis::Optional<Token> leading = c.eat_punct('|');
  Pat first;
  PLOVIS_TRY(first, parse_single(c, true));
  if (!leading && !c.peek_punct('|')) return first;
  OrPat alt;
  alt.leading_vert = std::move(leading);
  alt.cases.items.push_back(std::move(first));
  while (plovis::Optional<Token> bar = c.eat_punct('|')) {
    alt.cases.puncts.push_back(std::move(*bar));
    Pat next;
    PLOVIS_TRY(next, parse_single(c, true));
    alt.cases.items.push_back(std::move(next));
  }
  return Pat{std::move(alt)};
}

// A pattern without top-level alternatives: function and closure parameters.
//   (a, b)   &mut x   0..=9
Result<Pat> parse_pat_no_top_alt(Cursor& c) { return parse_single(c, true); }

}  // namespace plovis::syntax
