// Types, generic arguments, generic parameters and where clauses.
#pragma once

#include "syntax/nodes_path.h"

namespace plovis::syntax {

// `[u8; 4]`
struct ArrayType {
  Token open;
  Box<Type> elem;
  Token semi;
  Box<Expr> len;
  Token close;
  PLOVIS_FIELDS(open, elem, semi, len, close)
};

// `x: u8` or `u8` in a function-pointer type.
struct BareFnArg {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> name;
  plovis::Optional<Token> colon;
  Box<Type> ty;
  PLOVIS_FIELDS(attrs, name, colon, ty)
};

// `...` or `args: ...`, last in a function-pointer type.
struct BareVariadic {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> name;
  plovis::Optional<Token> colon;
  Token3 dots;
  plovis::Optional<Token> comma;
  PLOVIS_FIELDS(attrs, name, colon, dots, comma)
};

// `for<'a> unsafe extern "C" fn(&'a u8, ...) -> u8`. The parts most function-pointer types
// lack are boxed, as are a qualified path's `<T as Tr>` and a `for<'a>` binder wherever they
// stand: nodes are as large as their largest alternative, and types are in nearly every node.
struct BareFnType {
  Box<BoundLifetimes> for_lifetimes;
  plovis::Optional<Token> unsafe_token;
  Box<Abi> abi;
  Token fn_token;
  Token open;
  Punctuated<BareFnArg> inputs;
  Box<BareVariadic> variadic;
  Token close;
  Box<ReturnType> output;
  PLOVIS_FIELDS(for_lifetimes, unsafe_token, abi, fn_token, open, inputs, variadic, close, output)
};

// A type in an invisible group, as a `$t:ty` fragment arrives: it stays one type whatever
// surrounds it.
struct GroupType {
  Token open;
  Box<Type> elem;
  Token close;
  PLOVIS_FIELDS(open, elem, close)
};

// `impl Iterator<Item = u8> + Send`
struct ImplTraitType {
  Token impl_token;
  Punctuated<TypeParamBound> bounds;
  PLOVIS_FIELDS(impl_token, bounds)
};

// `_`
struct InferType {
  Token underscore;
  PLOVIS_FIELDS(underscore)
};

// `!`
struct NeverType {
  Token bang;
  PLOVIS_FIELDS(bang)
};

// `(dyn A + B)`
struct ParenType {
  Token open;
  Box<Type> elem;
  Token close;
  PLOVIS_FIELDS(open, elem, close)
};

// `Vec<u8>`, `<T as Tr>::Out`, `Self`
struct PathType {
  Box<QSelf> qself;
  Path path;
  PLOVIS_FIELDS(qself, path)
};

// `*const T`, `*mut T`
struct PtrType {
  Token star;
  Token const_or_mut;
  Box<Type> elem;
  PLOVIS_FIELDS(star, const_or_mut, elem)
};

// `&'a mut T`. The lifetime is absent when elided. `&&T` is two references.
struct RefType {
  Token amp;
  plovis::Optional<Lifetime> lifetime;
  plovis::Optional<Token> mut_token;
  Box<Type> elem;
  PLOVIS_FIELDS(amp, lifetime, mut_token, elem)
};

// `[T]`
struct SliceType {
  Token open;
  Box<Type> elem;
  Token close;
  PLOVIS_FIELDS(open, elem, close)
};

// `dyn Tr + Send`, or the bare-trait form of old editions.
struct TraitObjectType {
  plovis::Optional<Token> dyn_token;
  Punctuated<TypeParamBound> bounds;
  PLOVIS_FIELDS(dyn_token, bounds)
};

// `(A, B)`, `()`, `(A,)`
struct TupleType {
  Token open;
  Punctuated<Type> elems;
  Token close;
  PLOVIS_FIELDS(open, elems, close)
};

struct Type {
  plovis::Variant<PathType, RefType, TupleType, ImplTraitType, TraitObjectType, ArrayType, SliceType,
               PtrType, BareFnType, ParenType, GroupType, InferType, NeverType, MacroCall>
      node;
  PLOVIS_FAMILY_FIELDS(Type)
};

// `3`, `{ N + 1 }`, `-1` as a generic argument.
struct ConstArg {
  Box<Expr> expr;
  PLOVIS_FIELDS(expr)
};

// `Item = u8`, `Item<'a> = &'a u8`
struct AssocTypeArg {
  Token ident;
  plovis::Optional<AngleBracketedArgs> generics;
  Token eq;
  Type ty;
  PLOVIS_FIELDS(ident, generics, eq, ty)
};

// `N = 3`
struct AssocConstArg {
  Token ident;
  plovis::Optional<AngleBracketedArgs> generics;
  Token eq;
  Box<Expr> value;
  PLOVIS_FIELDS(ident, generics, eq, value)
};

// `Item: Display + 'a`
struct ConstraintArg {
  Token ident;
  plovis::Optional<AngleBracketedArgs> generics;
  Token colon;
  Punctuated<TypeParamBound> bounds;
  PLOVIS_FIELDS(ident, generics, colon, bounds)
};

struct GenericArgument {
  plovis::Variant<Type, Lifetime, ConstArg, AssocTypeArg, AssocConstArg, ConstraintArg> node;
  PLOVIS_FAMILY_FIELDS(GenericArgument)
};

// `'a: 'b + 'c`
struct LifetimeParam {
  std::vector<Attribute> attrs;
  Lifetime lifetime;
  plovis::Optional<Token> colon;
  Punctuated<Lifetime> bounds;
  PLOVIS_FIELDS(attrs, lifetime, colon, bounds)
};

// `T: Clone + 'a = u8`
struct TypeParam {
  std::vector<Attribute> attrs;
  Token ident;
  plovis::Optional<Token> colon;
  Punctuated<TypeParamBound> bounds;
  plovis::Optional<Token> eq;
  plovis::Optional<Type> default_type;
  PLOVIS_FIELDS(attrs, ident, colon, bounds, eq, default_type)
};

// `const N: usize = 3`
struct ConstParam {
  std::vector<Attribute> attrs;
  Token const_token;
  Token ident;
  Token colon;
  Type ty;
  plovis::Optional<Token> eq;
  plovis::Optional<Box<Expr>> default_value;
  PLOVIS_FIELDS(attrs, const_token, ident, colon, ty, eq, default_value)
};

struct GenericParam {
  plovis::Variant<LifetimeParam, TypeParam, ConstParam> node;
  PLOVIS_FAMILY_FIELDS(GenericParam)
};

// `<'a, T: Clone, const N: usize>`; both brackets are absent when nothing was written. The
// where clause is not here but a field of the item or signature, where it is written.
struct Generics {
  plovis::Optional<Token> lt;
  Punctuated<GenericParam> params;
  plovis::Optional<Token> gt;
  PLOVIS_FIELDS(lt, params, gt)
};

// `'a: 'b + 'c`
struct LifetimePredicate {
  Lifetime lifetime;
  Token colon;
  Punctuated<Lifetime> bounds;
  PLOVIS_FIELDS(lifetime, colon, bounds)
};

// `for<'a> T: Fn(&'a u8) + 'static`
struct TypePredicate {
  Box<BoundLifetimes> for_lifetimes;
  Type bounded_ty;
  Token colon;
  Punctuated<TypeParamBound> bounds;
  PLOVIS_FIELDS(for_lifetimes, bounded_ty, colon, bounds)
};

struct WherePredicate {
  plovis::Variant<TypePredicate, LifetimePredicate> node;
  PLOVIS_FAMILY_FIELDS(WherePredicate)
};

// `where T: Clone, 'a: 'b`
struct WhereClause {
  Token where_token;
  Punctuated<WherePredicate> predicates;
  PLOVIS_FIELDS(where_token, predicates)
};

}  // namespace plovis::syntax
