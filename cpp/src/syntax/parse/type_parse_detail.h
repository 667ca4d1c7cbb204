// Internal entry points shared by paths.cpp, types.cpp, bounds.cpp, generics.cpp and
// attrs.cpp; the rest of the parser uses parse.h and parse_support.h.
#pragma once

#include "util/optional.h"
#include <string>

#include "syntax/parse/parse.h"

// Declares `name` with the value of a Result expression, or returns its error:
//   PLOVIS_BIND(group, c.expect_group(Delimiter::Paren));
#define PLOVIS_BIND(name, expr)                                          \
  auto name##_result_ = (expr);                                          \
  if (!name##_result_.ok()) return std::move(name##_result_).error();    \
  auto name = std::move(name##_result_).value()

namespace plovis::syntax::detail {

// A type; without `allow_plus` a `dyn`/`impl` type takes one bound and a path type never
// becomes a bare trait object, so `+` is left to the caller.
Result<Type> parse_type_with(Cursor& c, bool allow_plus);

// Continues a path after its first segments: `::b::c<T>`.
Result<Path> parse_path_rest(Cursor& c, PathStyle style, Path path);

// What a type that starts with `path` becomes: a macro type `m!(..)`, a bare trait object
// `Tr + Send` (with `allow_plus`), or a PathType.
Result<Type> parse_path_type_rest(Cursor& c, Path path, bool allow_plus);

// `-> T` with the type read without `+`, as in `Fn(u8) -> u8 + Send` and `fn() -> u8`.
Result<plovis::Optional<ReturnType>> parse_return_type_no_bounds(Cursor& c);

// One bound: a lifetime, `use<..>`, or a trait bound, parenthesized or in an invisible group.
Result<TypeParamBound> parse_bound(Cursor& c);

// A trait bound whose `for<..>` was already read: `for<'a> Fn(&'a u8)` as a bare trait object.
Result<TraitBound> parse_trait_bound_rest(Cursor& c, plovis::Optional<BoundLifetimes> binder);

// One generic parameter with its attributes: `'a: 'b`, `T: Tr = u8`, `const N: usize = 3`.
Result<GenericParam> parse_generic_param(Cursor& c);

// A constant written without an expression parser's help: a literal, `true`/`false`,
// `-literal`, a block, or an invisible group (an `$e:expr`). With `allow_path`, also a path
// (`N`), as in a const parameter's default.
Result<Expr> parse_const_value(Cursor& c, bool allow_path);
// Whether parse_const_value(c, false) applies here.
bool peek_const_value(const Cursor& c);

// Parses `item (, item)* ,?` up to the end of `c`, the contents of a group closed by
// `close` (for the error: "expected `,` or `)`").
template <typename T, typename F>
Result<Punctuated<T>> parse_comma_list(Cursor& c, F&& parse_item, char close) {
  Punctuated<T> list;
  while (!c.at_end()) {
    Result<T> item = parse_item(c);
    if (!item.ok()) return std::move(item).error();
    list.items.push_back(std::move(item).value());
    if (c.at_end()) break;
    plovis::Optional<Token> comma = c.eat_punct(',');
    if (!comma) return c.expected(std::string("`,` or `") + close + "`");
    list.puncts.push_back(std::move(*comma));
  }
  return list;
}

}  // namespace plovis::syntax::detail
