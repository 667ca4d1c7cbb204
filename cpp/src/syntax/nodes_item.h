// Items: everything that can stand in a file, a module, a block, a trait, an impl or an
// extern block. One node kind serves each item wherever it stands (a trait method and a free
// function are both FnItem); the parser accepts each form where Rust's grammar has it.
#pragma once

#include "syntax/nodes_expr.h"

namespace plovis::syntax {

// `self`, `&self`, `&'a mut self`, `mut self`, `self: Box<Self>`, `mut self: Pin<&mut Self>`.
// `mut_token` is after `&` for a reference receiver and before `self` otherwise, which is the
// same place in source order.
struct Receiver {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> amp;
  plovis::Optional<Lifetime> lifetime;
  plovis::Optional<Token> mut_token;
  Token self_token;
  plovis::Optional<Token> colon;
  plovis::Optional<Type> ty;
  PLOVIS_FIELDS(attrs, amp, lifetime, mut_token, self_token, colon, ty)
  bool is_reference_shorthand() const { return amp.has_value(); }
};

// `#[cfg(x)] (a, b): (u8, u8)`
struct TypedArg {
  std::vector<Attribute> attrs;
  Pat pat;
  Token colon;
  Type ty;
  PLOVIS_FIELDS(attrs, pat, colon, ty)
};

// `...` or `args: ...` ending a foreign function's arguments.
struct VariadicArg {
  std::vector<Attribute> attrs;
  plovis::Optional<Pat> pat;
  plovis::Optional<Token> colon;
  Token3 dots;
  PLOVIS_FIELDS(attrs, pat, colon, dots)
};

struct FnArg {
  plovis::Variant<TypedArg, Receiver, VariadicArg> node;
  PLOVIS_FAMILY_FIELDS(FnArg)
};

// `const async unsafe extern "C" fn f<T>(x: T) -> T where T: Copy`. `safety` is `unsafe`, or
// `safe` in an extern block.
struct Signature {
  plovis::Optional<Token> const_token;
  plovis::Optional<Token> async_token;
  plovis::Optional<Token> safety;
  plovis::Optional<Abi> abi;
  Token fn_token;
  Token ident;
  Generics generics;
  Token open;
  Punctuated<FnArg> inputs;
  Token close;
  plovis::Optional<ReturnType> output;
  plovis::Optional<WhereClause> where_clause;
  PLOVIS_FIELDS(const_token, async_token, safety, abi, fn_token, ident, generics, open, inputs,
                close, output, where_clause)
  const Receiver* receiver() const {
    if (inputs.items.empty()) return nullptr;
    return plovis::get_if<Receiver>(&inputs.items.front().node);
  }
};

// `pub x: u8` in braces, `pub u8` in parentheses.
struct FieldDef {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> unsafe_token;
  plovis::Optional<Token> ident;
  plovis::Optional<Token> colon;
  Type ty;
  PLOVIS_FIELDS(attrs, vis, unsafe_token, ident, colon, ty)
};

// `{ x: u8, y: u8 }`
struct NamedFields {
  Token open;
  Punctuated<FieldDef> fields;
  Token close;
  PLOVIS_FIELDS(open, fields, close)
};

// `(u8, pub u16)`
struct TupleFields {
  Token open;
  Punctuated<FieldDef> fields;
  Token close;
  PLOVIS_FIELDS(open, fields, close)
};

struct Fields {
  plovis::Variant<NamedFields, TupleFields> node;
  PLOVIS_FAMILY_FIELDS(Fields)
};

// `= 1` after an enum variant.
struct Discriminant {
  Token eq;
  Box<Expr> expr;
  PLOVIS_FIELDS(eq, expr)
};

// `#[attr] A(u8) = 1`
struct Variant {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token ident;
  plovis::Optional<Fields> fields;
  plovis::Optional<Discriminant> discriminant;
  PLOVIS_FIELDS(attrs, vis, ident, fields, discriminant)
};

// `{ #![attr] items }` of an inline module.
struct ModBody {
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<Item> items;
  Token close;
  PLOVIS_FIELDS(open, inner_attrs, items, close)
};

// `std::` followed by the rest of a use tree.
struct UsePath {
  Token ident;
  Token2 colon2;
  Box<UseTree> tree;
  PLOVIS_FIELDS(ident, colon2, tree)
};

// `HashMap`, `self`
struct UseName {
  Token ident;
  PLOVIS_FIELDS(ident)
};

// `Result as IoResult`, `Write as _`
struct UseRename {
  Token ident;
  Token as_token;
  Token rename;
  PLOVIS_FIELDS(ident, as_token, rename)
};

// `*`
struct UseGlob {
  Token star;
  PLOVIS_FIELDS(star)
};

// `{a, b::c, ::d}`
struct UseGroup {
  Token open;
  Punctuated<UseTree> trees;
  Token close;
  PLOVIS_FIELDS(open, trees, close)
};

struct UseTree {
  plovis::Optional<Token2> leading_colon;
  plovis::Variant<UsePath, UseName, UseRename, UseGlob, UseGroup> node;
  PLOVIS_FAMILY_SPECIAL_MEMBERS(UseTree)
  static constexpr bool kIsFamily = true;
  template <typename Self, typename F>
  static void each_field(Self& s, F&& f) {
    f(s.leading_colon);
    s.node.visit([&f](auto& alternative) { f(alternative); });
  }
};

// `!Tr for` in `impl !Tr for S`.
struct ImplTraitPart {
  plovis::Optional<Token> bang;
  Type trait_type;
  Token for_token;
  PLOVIS_FIELDS(bang, trait_type, for_token)
};

// `pub const N: u8 = 1;`, `const N: u8;` in a trait or impl, `const _: () = ();`
struct ConstItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> default_token;
  Token const_token;
  Token ident;
  Generics generics;
  plovis::Optional<Token> colon;
  plovis::Optional<Type> ty;
  plovis::Optional<Token> eq;
  plovis::Optional<Expr> value;
  plovis::Optional<WhereClause> where_clause;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, default_token, const_token, ident, generics, colon, ty, eq, value,
                where_clause, semi)
};

// `enum E<T> where T: X { A, B(T) = 1 }`
struct EnumItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token enum_token;
  Token ident;
  Generics generics;
  plovis::Optional<WhereClause> where_clause;
  Token open;
  Punctuated<Variant> variants;
  Token close;
  PLOVIS_FIELDS(attrs, vis, enum_token, ident, generics, where_clause, open, variants, close)
};

// `extern crate alloc as a;`
struct ExternCrateItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token extern_token;
  Token crate_token;
  Token ident;
  plovis::Optional<Token> as_token;
  plovis::Optional<Token> rename;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, extern_token, crate_token, ident, as_token, rename, semi)
};

// `pub fn f() { }`; a method with or without a default body; `fn f();` in an extern block.
// Exactly one of `body` and `semi` is present.
struct FnItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> default_token;
  Signature sig;
  plovis::Optional<Block> body;
  plovis::Optional<Token> semi;
  PLOVIS_FIELDS(attrs, vis, default_token, sig, body, semi)
};

// `unsafe extern "C" { #![attr] fn f(); static X: u8; }`
struct ForeignModItem {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> unsafe_token;
  Abi abi;
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<Item> items;
  Token close;
  PLOVIS_FIELDS(attrs, unsafe_token, abi, open, inner_attrs, items, close)
};

// `default unsafe impl<T> !Tr for S<T> where T: X { #![attr] items }`. Without a trait part
// it is an inherent impl.
struct ImplBlock {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> default_token;
  plovis::Optional<Token> unsafe_token;
  Token impl_token;
  Generics generics;
  plovis::Optional<ImplTraitPart> trait_part;
  Type self_ty;
  plovis::Optional<WhereClause> where_clause;
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<Item> items;
  Token close;
  PLOVIS_FIELDS(attrs, default_token, unsafe_token, impl_token, generics, trait_part, self_ty,
                where_clause, open, inner_attrs, items, close)
};

// `macro_rules! m { () => {} }`, `m!();`, `m! { }`
struct MacroItem {
  std::vector<Attribute> attrs;
  MacroCall mac;
  plovis::Optional<Token> semi;
  PLOVIS_FIELDS(attrs, mac, semi)
};

// `pub mod m { }`, `mod m;`
struct ModItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> unsafe_token;
  Token mod_token;
  Token ident;
  plovis::Optional<ModBody> body;
  plovis::Optional<Token> semi;
  PLOVIS_FIELDS(attrs, vis, unsafe_token, mod_token, ident, body, semi)
};

// `static mut X: u8 = 0;`, `safe static X: u8;` in an extern block.
struct StaticItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> safety;
  Token static_token;
  plovis::Optional<Token> mut_token;
  Token ident;
  Token colon;
  Type ty;
  plovis::Optional<Token> eq;
  plovis::Optional<Expr> value;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, safety, static_token, mut_token, ident, colon, ty, eq, value, semi)
};

// `struct S<T>(T) where T: X;`, `struct S<T> where T: X { a: T }`, `struct U;`, and unions
// (`struct_token` is then `union`).
struct StructItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token struct_token;
  Token ident;
  Generics generics;
  plovis::Optional<WhereClause> where_clause;
  plovis::Optional<Fields> fields;
  plovis::Optional<WhereClause> where_after;
  plovis::Optional<Token> semi;
  PLOVIS_FIELDS(attrs, vis, struct_token, ident, generics, where_clause, fields, where_after, semi)
};

// `trait A<T> = B + C where T: X;`
struct TraitAliasItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token trait_token;
  Token ident;
  Generics generics;
  Token eq;
  Punctuated<TypeParamBound> bounds;
  plovis::Optional<WhereClause> where_clause;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, trait_token, ident, generics, eq, bounds, where_clause, semi)
};

// `pub unsafe auto trait T<U>: Super where U: X { #![attr] items }`
struct TraitDef {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> unsafe_token;
  plovis::Optional<Token> auto_token;
  Token trait_token;
  Token ident;
  Generics generics;
  plovis::Optional<Token> colon;
  Punctuated<TypeParamBound> supertraits;
  plovis::Optional<WhereClause> where_clause;
  Token open;
  std::vector<Attribute> inner_attrs;
  std::vector<Item> items;
  Token close;
  PLOVIS_FIELDS(attrs, vis, unsafe_token, auto_token, trait_token, ident, generics, colon,
                supertraits, where_clause, open, inner_attrs, items, close)
};

// `type Out<'a>: Tr + 'a where Self: 'a = u8;` (alias, associated type, foreign type).
struct TypeItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  plovis::Optional<Token> default_token;
  Token type_token;
  Token ident;
  Generics generics;
  plovis::Optional<Token> colon;
  Punctuated<TypeParamBound> bounds;
  plovis::Optional<WhereClause> where_clause;
  plovis::Optional<Token> eq;
  plovis::Optional<Type> ty;
  plovis::Optional<WhereClause> where_after;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, default_token, type_token, ident, generics, colon, bounds,
                where_clause, eq, ty, where_after, semi)
};

// `pub use std::{io, fmt::Write as _};`
struct UseItem {
  std::vector<Attribute> attrs;
  Visibility vis;
  Token use_token;
  UseTree tree;
  Token semi;
  PLOVIS_FIELDS(attrs, vis, use_token, tree, semi)
};

// Tokens kept as written where the grammar has no node for them (an invisible group from an
// `$i:item` fragment).
struct VerbatimItem {
  TokenStream tokens;
  PLOVIS_FIELDS(tokens)
};

struct Item {
  plovis::Variant<FnItem, ConstItem, TypeItem, MacroItem, StructItem, EnumItem, TraitDef, ImplBlock,
               ModItem, UseItem, StaticItem, ExternCrateItem, ForeignModItem, TraitAliasItem,
               VerbatimItem>
      node;
  PLOVIS_FAMILY_FIELDS(Item)
};

// A whole source file, as the command-line tool and the corpus check read one.
struct File {
  std::vector<Attribute> inner_attrs;
  std::vector<Item> items;
  PLOVIS_FIELDS(inner_attrs, items)
};

}  // namespace plovis::syntax
