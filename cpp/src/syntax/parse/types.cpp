// Types: paths (with generics and a qualified self), references, pointers, slices, arrays,
// tuples, `!`, `_`, `impl`/`dyn` trait types, bare trait objects of old editions, function
// pointers, macro types and invisible groups. Every nested type goes through parse_type_with,
// whose PLOVIS_NEST bounds the recursion.
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/parse/type_parse_detail.h"

namespace plovis::syntax {
namespace {

using detail::parse_comma_list;
using detail::parse_type_with;

SyntaxError ambiguous_plus(const Cursor& c, const Token& keyword) {
  return c.error("ambiguous `+` in a type: put the `" + keyword.text +
                 "` type in parentheses, as in `&(" + keyword.text + " A + B)`");
}

// The bounds of `impl`/`dyn`: at least one; only one where `+` may not follow the type.
Result<Punctuated<TypeParamBound>> parse_trait_type_bounds(Cursor& c, const Token& keyword,
                                                           bool allow_plus) {
  if (!peek_bound_start(c)) return c.expected("trait bound");
  if (allow_plus) return parse_bounds(c);
  Punctuated<TypeParamBound> bounds;
  PLOVIS_BIND(bound, detail::parse_bound(c));
  bounds.items.push_back(std::move(bound));
  if (c.peek_punct('+')) return ambiguous_plus(c, keyword);
  return bounds;
}

// A bare trait object whose first bound was read: `Tr + Send`, `for<'a> Fn(&'a u8) + Send`.
Result<Type> bare_trait_object(Cursor& c, TypeParamBound first, bool allow_plus) {
  TraitObjectType obj;
  obj.bounds.items.push_back(std::move(first));
  if (allow_plus) {
    if (plovis::Optional<Token> plus = c.eat_punct('+')) {
      obj.bounds.puncts.push_back(std::move(*plus));
      PLOVIS_BIND(rest, parse_bounds(c));
      for (std::size_t i = 0; i < rest.items.size(); ++i) {
        obj.bounds.items.push_back(std::move(rest.items[i]));
        if (i < rest.puncts.size()) obj.bounds.puncts.push_back(std::move(rest.puncts[i]));
      }
    }
  }
  return Type{std::move(obj)};
}

// `(A, B)`, `()`, `(A,)`, `(dyn A + B)`
Result<Type> parse_paren_or_tuple_type(Cursor& c) {
  Cursor::Group g = *c.eat_group(Delimiter::Paren);
  if (g.inner.at_end()) return Type{TupleType{std::move(g.open), {}, std::move(g.close)}};
  PLOVIS_BIND(first, parse_type(g.inner));
  if (g.inner.at_end()) {
    return Type{ParenType{std::move(g.open), std::move(first), std::move(g.close)}};
  }
  TupleType tuple;
  tuple.open = std::move(g.open);
  tuple.elems.items.push_back(std::move(first));
  plovis::Optional<Token> comma = g.inner.eat_punct(',');
  if (!comma) return g.inner.expected("`,` or `)`");
  tuple.elems.puncts.push_back(std::move(*comma));
  PLOVIS_BIND(rest, parse_comma_list<Type>(g.inner, parse_type, ')'));
  for (std::size_t i = 0; i < rest.items.size(); ++i) {
    tuple.elems.items.push_back(std::move(rest.items[i]));
    if (i < rest.puncts.size()) tuple.elems.puncts.push_back(std::move(rest.puncts[i]));
  }
  tuple.close = std::move(g.close);
  return Type{std::move(tuple)};
}

// `[T]`, `[T; N]`
Result<Type> parse_slice_or_array(Cursor& c) {
  Cursor::Group g = *c.eat_group(Delimiter::Bracket);
  PLOVIS_BIND(elem, parse_type(g.inner));
  if (plovis::Optional<Token> semi = g.inner.eat_punct(';')) {
    PLOVIS_BIND(len, parse_expr(g.inner));
    PLOVIS_CHECK(g.inner.expect_end());
    return Type{ArrayType{std::move(g.open), std::move(elem), std::move(*semi), std::move(len),
                          std::move(g.close)}};
  }
  if (!g.inner.at_end()) return g.inner.expected("`;` or `]`");
  return Type{SliceType{std::move(g.open), std::move(elem), std::move(g.close)}};
}

// `&'a mut T`; `&&T` arrives as two `&` tokens and is two references.
Result<Type> parse_ref(Cursor& c) {
  RefType r;
  r.amp = c.next();
  if (c.peek_lifetime()) PLOVIS_TRY(r.lifetime, parse_lifetime(c));
  r.mut_token = c.eat_keyword("mut");
  PLOVIS_TRY(r.elem, parse_type_with(c, false));
  return Type{std::move(r)};
}

// `*const T`, `*mut T`
Result<Type> parse_ptr(Cursor& c) {
  PtrType p;
  p.star = c.next();
  if (!c.peek_keyword("const") && !c.peek_keyword("mut")) {
    return c.expected("`const` or `mut` after `*` in a pointer type");
  }
  p.const_or_mut = c.next();
  PLOVIS_TRY(p.elem, parse_type_with(c, false));
  return Type{std::move(p)};
}

// The arguments of a function pointer: `(u8, name: u8, #[attr] _: u8, ...)`.
Status parse_bare_fn_args(Cursor::Group& g, BareFnType& f) {
  Cursor& in = g.inner;
  while (!in.at_end()) {
    PLOVIS_BIND(attrs, parse_outer_attrs(in));
    plovis::Optional<Token> name;
    plovis::Optional<Token> colon;
    const Token* t = in.peek();
    if (t != nullptr && t->is_ident() && (t->text == "_" || !is_reserved_keyword(t->text)) &&
        in.peek_punct(':', 1) && !peek_op_at(in, 1, "::")) {
      name = in.next();
      colon = in.next();
    }
    if (plovis::Optional<Token3> dots = in.eat_op3("...")) {
      f.variadic = BareVariadic{std::move(attrs), std::move(name), std::move(colon),
                                std::move(*dots), in.eat_punct(',')};
      if (!in.at_end()) return in.error("`...` must be the last argument of a function type");
      break;
    }
    BareFnArg arg{std::move(attrs), std::move(name), std::move(colon), {}};
    PLOVIS_TRY(arg.ty, parse_type(in));
    f.inputs.items.push_back(std::move(arg));
    if (in.at_end()) break;
    plovis::Optional<Token> comma = in.eat_punct(',');
    if (!comma) return in.expected("`,` or `)`");
    f.inputs.puncts.push_back(std::move(*comma));
  }
  return ok_status();
}

// `for<'a> unsafe extern "C" fn(&'a u8, ...) -> u8`, once any `for<..>` was read.
Result<Type> parse_bare_fn(Cursor& c, plovis::Optional<BoundLifetimes> binder) {
  BareFnType f;
  f.for_lifetimes = std::move(binder);
  f.unsafe_token = c.eat_keyword("unsafe");
  PLOVIS_TRY(f.abi, parse_abi(c));
  PLOVIS_TRY(f.fn_token, c.expect_keyword("fn"));
  PLOVIS_BIND(g, c.expect_group(Delimiter::Paren));
  f.open = std::move(g.open);
  PLOVIS_CHECK(parse_bare_fn_args(g, f));
  f.close = std::move(g.close);
  PLOVIS_TRY(f.output, detail::parse_return_type_no_bounds(c));
  return Type{std::move(f)};
}

// A type in an invisible group (`$t:ty`): the group holds exactly one type.
Result<Type> parse_group_type(Cursor& c) {
  Cursor::Group g = *c.eat_group(Delimiter::None);
  PLOVIS_BIND(elem, parse_type(g.inner));
  PLOVIS_CHECK(g.inner.expect_end());
  return Type{GroupType{std::move(g.open), std::move(elem), std::move(g.close)}};
}

bool starts_bare_fn(const Cursor& c) {
  return c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern");
}

}  // namespace

namespace detail {

// Every form of type; see the callers for what `allow_plus` changes.
Result<Type> parse_type_with(Cursor& c, bool allow_plus) {
  PLOVIS_NEST(c);
  const Token* t = c.peek();
  if (t == nullptr) return c.expected("type");
  if (t->is_open(Delimiter::None)) return parse_group_type(c);
  if (t->is_open(Delimiter::Paren)) return parse_paren_or_tuple_type(c);
  if (t->is_open(Delimiter::Bracket)) return parse_slice_or_array(c);
  if (t->is_punct('!')) return Type{NeverType{c.next()}};
  if (t->is_punct('&')) return parse_ref(c);
  if (t->is_punct('*')) return parse_ptr(c);
  if (t->is_punct('<')) {
    PLOVIS_BIND(qpath, parse_qualified_path(c, PathStyle::Type));
    return Type{PathType{std::move(qpath.qself), std::move(qpath.path)}};
  }
  // `?Sized + Tr` and `'a + Tr`: trait objects of old editions that start with a bound.
  if (allow_plus && (t->is_punct('?') || (c.peek_lifetime() && c.peek_punct('+', 2)))) {
    PLOVIS_BIND(bounds, parse_bounds(c));
    return Type{TraitObjectType{std::nullopt, std::move(bounds)}};
  }
  if (t->is_ident("_")) return Type{InferType{c.next()}};
  if (t->is_ident("impl")) {
    ImplTraitType impl;
    impl.impl_token = c.next();
    PLOVIS_TRY(impl.bounds, parse_trait_type_bounds(c, impl.impl_token, allow_plus));
    return Type{std::move(impl)};
  }
  // `dyn::x` is a path of Rust 2015.
  if (t->is_ident("dyn") && !peek_op_at(c, 1, "::")) {
    TraitObjectType obj;
    obj.dyn_token = c.next();
    PLOVIS_TRY(obj.bounds, parse_trait_type_bounds(c, *obj.dyn_token, allow_plus));
    return Type{std::move(obj)};
  }
  if (t->is_ident("for")) {
    PLOVIS_BIND(binder, parse_bound_lifetimes(c));
    if (!binder) return c.expected("`<` after `for`");
    if (starts_bare_fn(c)) return parse_bare_fn(c, std::move(binder));
    PLOVIS_BIND(bound, parse_trait_bound_rest(c, std::move(binder)));
    return bare_trait_object(c, TypeParamBound{std::move(bound)}, allow_plus);
  }
  if (starts_bare_fn(c)) return parse_bare_fn(c, std::nullopt);
  if (peek_path_start(c)) {
    PLOVIS_BIND(path, parse_path(c, PathStyle::Type));
    return parse_path_type_rest(c, std::move(path), allow_plus);
  }
  return c.expected("type");
}

Result<Type> parse_path_type_rest(Cursor& c, Path path, bool allow_plus) {
  if (peek_macro_bang(c)) {
    PLOVIS_BIND(mac, parse_macro_call_rest(c, std::move(path), false));
    return Type{std::move(mac)};
  }
  if (allow_plus && c.peek_punct('+')) {
    TraitBound first;
    first.path = std::move(path);
    return bare_trait_object(c, TypeParamBound{std::move(first)}, true);
  }
  return Type{PathType{std::nullopt, std::move(path)}};
}

Result<plovis::Optional<ReturnType>> parse_return_type_no_bounds(Cursor& c) {
  plovis::Optional<Token2> arrow = c.eat_op2("->");
  if (!arrow) return plovis::Optional<ReturnType>();
  PLOVIS_BIND(ty, parse_type_with(c, false));
  return plovis::Optional<ReturnType>(ReturnType{std::move(*arrow), std::move(ty)});
}

}  // namespace detail

// Any type, `+` included: `Vec<u8>`, `&'a mut [T]`, `impl Tr + Send`, `dyn Fn(u8) -> u8`.
Result<Type> parse_type(Cursor& c) { return parse_type_with(c, true); }

// A type that `+` may not follow: `u8` in `x as u8 + 1`; `&dyn A + B` is an error here.
Result<Type> parse_type_no_bounds(Cursor& c) { return parse_type_with(c, false); }

// `-> impl Iterator<Item = u8> + '_`, or nothing.
Result<plovis::Optional<ReturnType>> parse_return_type(Cursor& c) {
  plovis::Optional<Token2> arrow = c.eat_op2("->");
  if (!arrow) return plovis::Optional<ReturnType>();
  PLOVIS_BIND(ty, parse_type(c));
  return plovis::Optional<ReturnType>(ReturnType{std::move(*arrow), std::move(ty)});
}

}  // namespace plovis::syntax
