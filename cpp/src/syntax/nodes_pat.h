// Patterns. Paths used as patterns (`None`, `Self::A`) are PathExpr nodes, as in expressions.
#pragma once

#include "syntax/nodes_type.h"

namespace plovis::syntax {

// `@ 1..=9`
struct SubPat {
  Token at;
  Box<Pat> pat;
  PLOVIS_FIELDS(at, pat)
};

// `ref mut x @ 1..=9`
struct IdentPat {
  plovis::Optional<Token> ref_token;
  plovis::Optional<Token> mut_token;
  Token ident;
  plovis::Optional<SubPat> subpat;
  PLOVIS_FIELDS(ref_token, mut_token, ident, subpat)
};

// `1`, `-1`, `b'a'`, `"s"`, `true`
struct LitPat {
  plovis::Optional<Token> minus;
  Token lit;
  PLOVIS_FIELDS(minus, lit)
};

// `0..=9`, `'a'..='z'`, `X..`, `..=Y`, and the old `0...9`.
struct RangePat {
  plovis::Optional<Box<Pat>> start;
  Operator op;
  plovis::Optional<Box<Pat>> end;
  PLOVIS_FIELDS(start, op, end)
};

// `&x`, `&mut x`. `&&x` is two reference patterns.
struct RefPat {
  Token amp;
  plovis::Optional<Token> mut_token;
  Box<Pat> pat;
  PLOVIS_FIELDS(amp, mut_token, pat)
};

// `..` in a tuple or slice pattern.
struct RestPat {
  Token2 dots;
  PLOVIS_FIELDS(dots)
};

// `[first, .., last]`
struct SlicePat {
  Token open;
  Punctuated<Pat> elems;
  Token close;
  PLOVIS_FIELDS(open, elems, close)
};

// `x: Some(y)`, `0: a`, or the shorthand `ref mut x` (no member, no colon).
struct FieldPat {
  std::vector<Attribute> attrs;
  plovis::Optional<Token> member;
  plovis::Optional<Token> colon;
  Box<Pat> pat;
  PLOVIS_FIELDS(attrs, member, colon, pat)
};

// `..` at the end of a struct pattern.
struct StructPatRest {
  std::vector<Attribute> attrs;
  Token2 dots;
  PLOVIS_FIELDS(attrs, dots)
};

// `Point { x, y: 0, .. }`
struct StructPat {
  Box<QSelf> qself;
  Path path;
  Token open;
  Punctuated<FieldPat> fields;
  plovis::Optional<StructPatRest> rest;
  Token close;
  PLOVIS_FIELDS(qself, path, open, fields, rest, close)
};

// `Some(x)`, `Self(a, b)`
struct TupleStructPat {
  Box<QSelf> qself;
  Path path;
  Token open;
  Punctuated<Pat> elems;
  Token close;
  PLOVIS_FIELDS(qself, path, open, elems, close)
};

// `(a, b)`, `()`, `(a,)`
struct TuplePat {
  Token open;
  Punctuated<Pat> elems;
  Token close;
  PLOVIS_FIELDS(open, elems, close)
};

// `(a | b)`
struct ParenPat {
  Token open;
  Box<Pat> pat;
  Token close;
  PLOVIS_FIELDS(open, pat, close)
};

// `A | B`, `| A | B`
struct OrPat {
  plovis::Optional<Token> leading_vert;
  Punctuated<Pat> cases;
  PLOVIS_FIELDS(leading_vert, cases)
};

// `_`
struct WildPat {
  Token underscore;
  PLOVIS_FIELDS(underscore)
};

// A pattern in an invisible group, as a `$p:pat` fragment arrives.
struct GroupPat {
  Token open;
  Box<Pat> pat;
  Token close;
  PLOVIS_FIELDS(open, pat, close)
};

// An expression standing as a pattern: `const { 3 }`.
struct ExprPat {
  Box<Expr> expr;
  PLOVIS_FIELDS(expr)
};

// `box x`
struct BoxPat {
  Token box_token;
  Box<Pat> pat;
  PLOVIS_FIELDS(box_token, pat)
};

struct Pat {
  plovis::Variant<IdentPat, WildPat, PathExpr, TuplePat, TupleStructPat, StructPat, RefPat, LitPat,
               RangePat, SlicePat, RestPat, OrPat, ParenPat, GroupPat, MacroCall, ExprPat, BoxPat>
      node;
  PLOVIS_FAMILY_FIELDS(Pat)
};

}  // namespace plovis::syntax
