// Internal entry points shared by paths.cpp, types.cpp, bounds.cpp, generics.cpp and
// attrs.cpp; the rest of the parser uses parse.h and parse_support.h. Functions that continue
// a node take the checkpoint from before its first child, which the caller already pushed.
#pragma once

#include "syntax/parse/parse.h"

namespace plovis::syntax::detail {

// A type; without `allow_plus` a `dyn`/`impl` type takes one bound and a path type never
// becomes a bare trait object, so `+` is left to the caller.
bool parse_type_with(Parser& p, Cursor& c, bool allow_plus, Role role);

// `<T as Tr>` (a QSelf, if written) and the path after it, pushed as the children of a
// PathExpr or a PathType, which the caller finishes.
bool parse_qualified_path_parts(Parser& p, Cursor& c, PathStyle style);

// Continues a path whose leading `::` and first segments were pushed since `start`:
// `::b::c<T>`. Finishes the Path node.
bool parse_path_rest(Parser& p, Cursor& c, PathStyle style, Builder::Checkpoint start,
                     Role role);

// What a type that starts with the Path pushed since `start` becomes: a macro type `m!(..)`,
// a bare trait object `Tr + Send` (with `allow_plus`), or a PathType. Finishes that node.
bool parse_path_type_rest(Parser& p, Cursor& c, Builder::Checkpoint start, bool allow_plus,
                          Role role);

// `-> T` with the type read without `+`, as in `Fn(u8) -> u8 + Send` and `fn() -> u8`.
bool parse_return_type_no_bounds(Parser& p, Cursor& c, Role role);

// One bound: a lifetime, `use<..>`, or a trait bound, parenthesized or in an invisible group.
bool parse_bound(Parser& p, Cursor& c, Role role);

// The binder (unless `have_binder`: the caller pushed it), modifiers and path of a trait
// bound, pushed as children of a TraitBound the caller finishes: `for<'a> Fn(&'a u8)` as a
// bare trait object.
bool parse_trait_bound_rest(Parser& p, Cursor& c, bool have_binder);

// One generic parameter with its attributes: `'a: 'b`, `T: Tr = u8`, `const N: usize = 3`.
bool parse_generic_param(Parser& p, Cursor& c, Role role);

// A constant written without an expression parser's help: a literal, `true`/`false`,
// `-literal`, a block, or an invisible group (an `$e:expr`). With `allow_path`, also a path
// (`N`), as in a const parameter's default.
bool parse_const_value(Parser& p, Cursor& c, bool allow_path, Role role);
// Whether parse_const_value(c, false) applies here.
bool peek_const_value(const Cursor& c);

// `T (, T)* ,?` up to the end of `c`, the contents of a group closed by `close` (for the
// error: "expected `,` or `)`"): each type with `role`, each comma with Sep.
bool parse_type_list(Parser& p, Cursor& c, Role role, char close);

}  // namespace plovis::syntax::detail
