// Structs, unions and enums, with their named and tuple fields and enum variants.
#include "syntax/parse/items_internal.h"

namespace plovis::syntax {
namespace {

// `#[attr] pub x: u8` (named) or `#[attr] pub u8` (tuple).
Result<FieldDef> parse_field(Cursor& c, bool named) {
  FieldDef field;
  PLOVIS_TRY(field.attrs, parse_outer_attrs(c));
  PLOVIS_TRY(field.vis, parse_visibility(c));
  if (named) {
    if (c.peek_keyword("unsafe") && c.peek_ident(1)) field.unsafe_token = c.next();
    Token ident;
    PLOVIS_TRY(ident, detail::expect_item_name(c));
    field.ident = std::move(ident);
    Token colon;
    PLOVIS_TRY(colon, c.expect_punct(':'));
    field.colon = std::move(colon);
  }
  PLOVIS_TRY(field.ty, parse_type(c));
  return field;
}

Result<Punctuated<FieldDef>> parse_field_list(Cursor& in, bool named) {
  Punctuated<FieldDef> fields;
  while (!in.at_end()) {
    FieldDef field;
    PLOVIS_TRY(field, parse_field(in, named));
    fields.items.push_back(std::move(field));
    plovis::Optional<Token> comma = in.eat_punct(',');
    if (!comma) break;
    fields.puncts.push_back(std::move(*comma));
  }
  if (!in.at_end()) return in.expected(named ? "`,` or `}`" : "`,` or `)`");
  return fields;
}

// `{ x: u8, pub y: u8 }` or `(u8, pub u16)`.
Result<Fields> parse_fields(Cursor& c) {
  if (c.peek_open(Delimiter::Brace)) {
    PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
    NamedFields named;
    named.open = g.open;
    PLOVIS_TRY(named.fields, parse_field_list(g.inner, true));
    named.close = g.close;
    return Fields{std::move(named)};
  }
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Paren);
  TupleFields tuple;
  tuple.open = g.open;
  PLOVIS_TRY(tuple.fields, parse_field_list(g.inner, false));
  tuple.close = g.close;
  return Fields{std::move(tuple)};
}

// `#[attr] A`, `B(u8)`, `C { x: u8 }`, `D = 1`
Result<Variant> parse_variant(Cursor& c) {
  Variant v;
  PLOVIS_TRY(v.attrs, parse_outer_attrs(c));
  PLOVIS_TRY(v.vis, parse_visibility(c));
  PLOVIS_TRY(v.ident, detail::expect_item_name(c));
  if (c.peek_open(Delimiter::Brace) || c.peek_open(Delimiter::Paren)) {
    Fields fields;
    PLOVIS_TRY(fields, parse_fields(c));
    v.fields = std::move(fields);
  }
  if (plovis::Optional<Token> eq = c.eat_punct('=')) {
    Expr value;
    PLOVIS_TRY(value, parse_expr(c));
    v.discriminant = Discriminant{std::move(*eq), std::move(value)};
  }
  return v;
}

}  // namespace

namespace detail {

// `struct S<T>(T) where T: X;`, `struct S<T> where T: X { a: T }`, `struct U;`, and
// `union U { a: u8, b: u16 }`.
Result<Item> parse_struct_item(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  StructItem s;
  s.attrs = std::move(head.attrs);
  s.vis = std::move(head.vis);
  s.struct_token = c.next();
  PLOVIS_TRY(s.ident, detail::expect_item_name(c));
  PLOVIS_TRY(s.generics, parse_generics(c));
  PLOVIS_TRY(s.where_clause, parse_where_clause(c));
  const bool is_union = s.struct_token.is_ident("union");
  if (c.peek_open(Delimiter::Brace) ||
      (!is_union && !s.where_clause && c.peek_open(Delimiter::Paren))) {
    Fields fields;
    PLOVIS_TRY(fields, parse_fields(c));
    const bool tuple = plovis::holds_alternative<TupleFields>(fields.node);
    s.fields = std::move(fields);
    if (!tuple) return Item{std::move(s)};
    PLOVIS_TRY(s.where_after, parse_where_clause(c));
  } else if (is_union) {
    return c.expected("`{`");
  }
  if (!c.peek_punct(';')) {
    return c.expected(s.fields ? "`;`" : (s.where_clause ? "`{` or `;`" : "`{`, `(` or `;`"));
  }
  s.semi = c.next();
  return Item{std::move(s)};
}

// `enum E<T> where T: X { A, B(T) = 1, C { x: u8 } }`
Result<Item> parse_enum_item(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  EnumItem e;
  e.attrs = std::move(head.attrs);
  e.vis = std::move(head.vis);
  PLOVIS_TRY(e.enum_token, c.expect_keyword("enum"));
  PLOVIS_TRY(e.ident, detail::expect_item_name(c));
  PLOVIS_TRY(e.generics, parse_generics(c));
  PLOVIS_TRY(e.where_clause, parse_where_clause(c));
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
  e.open = g.open;
  Cursor& in = g.inner;
  while (!in.at_end()) {
    Variant v;
    PLOVIS_TRY(v, parse_variant(in));
    e.variants.items.push_back(std::move(v));
    plovis::Optional<Token> comma = in.eat_punct(',');
    if (!comma) break;
    e.variants.puncts.push_back(std::move(*comma));
  }
  if (!in.at_end()) return in.expected("`,` or `}`");
  e.close = g.close;
  return Item{std::move(e)};
}

}  // namespace detail
}  // namespace plovis::syntax
