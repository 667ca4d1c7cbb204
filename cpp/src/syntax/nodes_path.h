// Nodes shared by every part of the grammar: lifetimes, paths, attributes, visibilities, macro
// invocations and bounds. Every written token is a named field, in source order.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "util/optional.h"

#include "syntax/fields.h"
#include "token/token.h"
#include "util/box.h"
#include "util/variant.h"

namespace plovis::syntax {

struct Type;
struct Expr;
struct Pat;
struct Stmt;
struct Item;
struct UseTree;
struct GenericArgument;
struct GenericParam;

// `'a`: a joint `'` and an identifier, as the compiler delivers a lifetime.
struct Lifetime {
  Token apostrophe;
  Token ident;
  PLOVIS_FIELDS(apostrophe, ident)
  // The name without the apostrophe (`a` for `'a`).
  std::string_view name() const { return ident.text; }
};

// `-> T`
struct ReturnType {
  Token2 arrow;
  Box<Type> ty;
  PLOVIS_FIELDS(arrow, ty)
};

// `<T, 'a, Item = u8>`, with `::` before it in expression paths (`Vec::<u8>`).
struct AngleBracketedArgs {
  plovis::Optional<Token2> colon2;
  Token lt;
  Punctuated<GenericArgument> args;
  Token gt;
  PLOVIS_FIELDS(colon2, lt, args, gt)
};

// `(A, B) -> C` in `Fn(A, B) -> C`.
struct ParenthesizedArgs {
  Token open;
  Punctuated<Type> inputs;
  Token close;
  plovis::Optional<ReturnType> output;
  PLOVIS_FIELDS(open, inputs, close, output)
};

struct PathArguments {
  plovis::Variant<AngleBracketedArgs, ParenthesizedArgs> node;
  PLOVIS_FAMILY_FIELDS(PathArguments)
};

// `Vec<T>`: an identifier (keywords `self`, `Self`, `super`, `crate` included) and its
// arguments.
struct PathSegment {
  Token ident;
  // Boxed: most segments have no arguments, and PathArguments is several hundred bytes.
  Box<PathArguments> arguments;
  PLOVIS_FIELDS(ident, arguments)
};

// `::std::vec::Vec<T>`
struct Path {
  plovis::Optional<Token2> leading_colon;
  Punctuated<PathSegment, Token2> segments;
  PLOVIS_FIELDS(leading_colon, segments)

  // `::a::b::c` (or `a::b::c`) of plain identifiers, every token at `span`: the paths the
  // expander writes itself (`::core::marker::Send`).
  static Path of_names(bool leading_colon, std::initializer_list<std::string_view> names, Span span);

  // The identifier when the path is one segment without `::` or arguments, else null.
  const Token* single_ident() const {
    if (leading_colon || segments.items.size() != 1 || segments.items[0].arguments) return nullptr;
    return &segments.items[0].ident;
  }
  bool is_ident(std::string_view name) const {
    const Token* t = single_ident();
    return t != nullptr && t->text == name;
  }
};

// `<T as Trait>` in front of `::Out`; the `::` after `>` is the path's leading colon.
struct QSelf {
  Token lt;
  Box<Type> ty;
  plovis::Optional<Token> as_token;
  plovis::Optional<Path> trait_path;
  Token gt;
  PLOVIS_FIELDS(lt, ty, as_token, trait_path, gt)
};

// A path in an expression or pattern: `Self::new`, `<T as Tr>::f`, `None`.
struct PathExpr {
  Box<QSelf> qself;
  Path path;
  PLOVIS_FIELDS(qself, path)
};

// The inside of an attribute's brackets. The path is absent when the contents do not start
// with one (an invisible group from `$m:meta`); `args` holds everything after it as written.
struct Meta {
  plovis::Optional<Path> path;
  TokenStream args;
  PLOVIS_FIELDS(path, args)
};

// `#[inline]`, `#![allow(x)]`, `#[doc = "x"]`.
struct Attribute {
  Token pound;
  plovis::Optional<Token> bang;
  Token open;
  Meta meta;
  Token close;
  PLOVIS_FIELDS(pound, bang, open, meta, close)
  bool is_inner() const { return bang.has_value(); }
};

// `pub`, `pub(crate)`, `pub(in a::b)`, or nothing. An invisible group from `$v:vis` is kept
// around it (and may hold nothing).
struct Visibility {
  plovis::Optional<Token> group_open;
  plovis::Optional<Token> pub_token;
  plovis::Optional<TokenStream> restriction;
  plovis::Optional<Token> group_close;
  PLOVIS_FIELDS(group_open, pub_token, restriction, group_close)
  bool empty() const { return !group_open && !pub_token; }
};

// `vec![1, 2]`, `m! { }`, and in item position `macro_rules! name { }`.
struct MacroCall {
  Path path;
  Token bang;
  plovis::Optional<Token> ident;
  // One delimited group.
  TokenStream tokens;
  PLOVIS_FIELDS(path, bang, ident, tokens)
};

// `extern "C"`
struct Abi {
  Token extern_token;
  plovis::Optional<Token> name;
  PLOVIS_FIELDS(extern_token, name)
};

// `for<'a, 'b>`
struct BoundLifetimes {
  Token for_token;
  Token lt;
  Punctuated<GenericParam> lifetimes;
  Token gt;
  PLOVIS_FIELDS(for_token, lt, lifetimes, gt)
};

// `?Sized`, `for<'a> Fn(&'a u8)`, `~const Tr`, `(Tr)`. `open`/`close` are parentheses, or the
// delimiters of an invisible group from `$p:path`.
struct TraitBound {
  plovis::Optional<Token> open;
  Box<BoundLifetimes> for_lifetimes;
  // `?`, `~`, `const`, `async`, `!`, in written order.
  std::vector<Token> modifiers;
  Path path;
  plovis::Optional<Token> close;
  PLOVIS_FIELDS(open, for_lifetimes, modifiers, path, close)
};

// One parameter of `use<'a, T>`: a lifetime or an identifier.
struct CapturedParam {
  plovis::Optional<Lifetime> lifetime;
  plovis::Optional<Token> ident;
  PLOVIS_FIELDS(lifetime, ident)
};

// `use<'a, T>`
struct PreciseCapture {
  Token use_token;
  Token lt;
  Punctuated<CapturedParam> params;
  Token gt;
  PLOVIS_FIELDS(use_token, lt, params, gt)
};

struct TypeParamBound {
  plovis::Variant<TraitBound, Lifetime, PreciseCapture> node;
  PLOVIS_FAMILY_FIELDS(TypeParamBound)
};

}  // namespace plovis::syntax
