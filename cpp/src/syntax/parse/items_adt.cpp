// Structs, unions and enums, with their named and tuple fields and enum variants.
#include "syntax/parse/items_internal.h"

namespace plovis::syntax {
namespace {

// `#[attr] pub x: u8` (named) or `#[attr] pub u8` (tuple).
bool parse_field(Parser& p, Cursor& c, bool named, Role role) {
  // Taken before the attributes, so that they and the visibility end up inside the FieldDef node
  // along with the type.
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs) || !parse_visibility(p, c, Role::Vis)) return false;
  if (named) {
    // `unsafe` counts as a qualifier only with another identifier behind it, as in `unsafe x: u8`;
    // in `unsafe: u8` it is left for expect_item_name to judge.
    if (c.peek_keyword("unsafe") && c.peek_ident(1)) p.take(c, Role::UnsafeToken);
    if (!detail::expect_item_name(p, c, Role::Ident) || !p.expect_punct(c, ':', Role::Colon)) {
      return false;
    }
  }
  if (!parse_type(p, c, Role::Ty)) return false;
  p.b.finish(Kind::FieldDef, cp, role);
  return true;
}

bool parse_field_list(Parser& p, Cursor& in, bool named) {
  while (!in.at_end()) {
    if (!parse_field(p, in, named, Role::Fields)) return false;
    if (!p.eat_punct(in, ',', Role::Sep)) break;
  }
  // The loop ends early only where a comma is missing: `x: u8 y: u8` stops at the second field and
  // fails here, while an empty list and a trailing comma both reach the end.
  if (!in.at_end()) return p.fail_expected(in, named ? "`,` or `}`" : "`,` or `)`");
  return true;
}

// `{ x: u8, pub y: u8 }` or `(u8, pub u16)`.
bool parse_fields(Parser& p, Cursor& c, Role role) {
  const bool named = c.peek_open(Delimiter::Brace);
  const Builder::Checkpoint cp = p.b.start();
  Optional<Cursor::Group> g =
      p.expect_group(c, named ? Delimiter::Brace : Delimiter::Paren, Role::Open);
  if (!g || !parse_field_list(p, g->inner, named)) return false;
  // The closing token is pushed only after the fields, which keeps the children in source order.
  p.b.token(g->close, Role::Close);
  p.b.finish(named ? Kind::NamedFields : Kind::TupleFields, cp, role);
  return true;
}

// `#[attr] A`, `B(u8)`, `C { x: u8 }`, `D = 1`
bool parse_variant(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs) || !parse_visibility(p, c, Role::Vis) ||
      !detail::expect_item_name(p, c, Role::Ident)) {
    return false;
  }
  // A unit variant such as `A` has neither delimiter and gets no Fields child.
  if ((c.peek_open(Delimiter::Brace) || c.peek_open(Delimiter::Paren)) &&
      !parse_fields(p, c, Role::Fields)) {
    return false;
  }
  // Tested after the fields, so `B(u8) = 1` is accepted too; the `=` and the expression form a
  // node of their own inside the variant.
  if (c.peek_punct('=')) {
    const Builder::Checkpoint d = p.b.start();
    p.take(c, Role::Eq);
    if (!parse_expr(p, c, Role::Expr)) return false;
    p.b.finish(Kind::Discriminant, d, Role::Discriminant);
  }
  p.b.finish(Kind::Variant, cp, role);
  return true;
}

}  // namespace

namespace detail {

// `struct S<T>(T) where T: X;`, `struct S<T> where T: X { a: T }`, `struct U;`, and
// `union U { a: u8, b: u16 }`.
bool parse_struct_item(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  // Must be read before the take below moves past the keyword. Both keywords share one role and
  // one item kind.
  const bool is_union = c.peek_keyword("union");
  p.take(c, Role::StructToken);
  if (!expect_item_name(p, c, Role::Ident) || !parse_generics(p, c, Role::Generics)) return false;
  const std::uint32_t before_where = p.b.size();
  if (!parse_where_clause(p, c, Role::WhereClause)) return false;
  // parse_where_clause also succeeds when there is no clause, so growth of the builder is what
  // shows that one was pushed.
  const bool has_where = p.b.size() != before_where;
  bool has_fields = false;
  // Parentheses are refused after a where clause, since a tuple struct has its clause behind the
  // fields: `struct S<T> where T: X (T);` fails below, asking for a brace or semicolon.
  if (c.peek_open(Delimiter::Brace) ||
      (!is_union && !has_where && c.peek_open(Delimiter::Paren))) {
    const bool tuple = !c.peek_open(Delimiter::Brace);
    if (!parse_fields(p, c, Role::Fields)) return false;
    has_fields = true;
    // A braced body ends the item, so a `;` after it is left unread.
    if (!tuple) {
      p.b.finish(Kind::StructItem, head.start, head.role);
      return true;
    }
    if (!parse_where_clause(p, c, Role::WhereAfter)) return false;
  } else if (is_union) {
    return p.fail_expected(c, "`{`");
  }
  if (!c.peek_punct(';')) {
    return p.fail(
        c.expected(has_fields ? "`;`" : (has_where ? "`{` or `;`" : "`{`, `(` or `;`")));
  }
  p.take(c, Role::Semi);
  p.b.finish(Kind::StructItem, head.start, head.role);
  return true;
}

// `enum E<T> where T: X { A, B(T) = 1, C { x: u8 } }`
bool parse_enum_item(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  if (!p.expect_keyword(c, "enum", Role::EnumToken) || !expect_item_name(p, c, Role::Ident) ||
      !parse_generics(p, c, Role::Generics) || !parse_where_clause(p, c, Role::WhereClause)) {
    return false;
  }
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Brace, Role::Open);
  if (!g) return false;
  // A reference, not a copy, so the check after the loop sees how far the variants got.
  Cursor& in = g->inner;
  while (!in.at_end()) {
    if (!parse_variant(p, in, Role::Variants)) return false;
    if (!p.eat_punct(in, ',', Role::Sep)) break;
  }
  if (!in.at_end()) return p.fail_expected(in, "`,` or `}`");
  p.b.token(g->close, Role::Close);
  p.b.finish(Kind::EnumItem, head.start, head.role);
  return true;
}

}  // namespace detail
}  // namespace plovis::syntax
