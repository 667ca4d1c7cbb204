// The parse functions of the Rust grammar, one group per file (paths.cpp, types.cpp,
// generics.cpp, attrs.cpp, exprs.cpp, stmts.cpp, patterns.cpp, items.cpp). Each consumes what
// it parsed from the cursor and returns the node or the first error; a function named
// `parse_X` fails when no X is there, and never consumes anything on failure that a caller
// would want to retry (callers fork the cursor when they speculate).
#pragma once

#include "util/optional.h"
#include <vector>

#include "syntax/parse/cursor.h"
#include "syntax/syntax.h"

namespace plovis::syntax {

// ---- paths, types, generics, attributes (paths.cpp, types.cpp, generics.cpp, attrs.cpp)

// How generic arguments are written in a path: `Vec<T>` in types, `Vec::<T>` in expressions,
// none at all in `use`-like and visibility paths.
enum class PathStyle { Type, Expr, Mod };

// `'a`
Result<Lifetime> parse_lifetime(Cursor& c);
// `::a::b<T>::c`, segments may be `self`, `Self`, `super`, `crate`.
Result<Path> parse_path(Cursor& c, PathStyle style);
// A path with an optional qualified self: `<T as Tr>::f`, `Self::new`, `Vec::<u8>::new`.
Result<PathExpr> parse_qualified_path(Cursor& c, PathStyle style);
// `<T, 'a, Item = u8>`; with `turbofish`, the leading `::` is required.
Result<AngleBracketedArgs> parse_angle_bracketed_args(Cursor& c, bool turbofish);
// Any type, `dyn A + B` and `impl A + B` included.
Result<Type> parse_type(Cursor& c);
// A type that `+` may not follow: after `&`, `*const`, `as`, and as a `->` type in bounds.
Result<Type> parse_type_no_bounds(Cursor& c);
// `-> T` if present.
Result<plovis::Optional<ReturnType>> parse_return_type(Cursor& c);
// `A + B + 'a` (possibly empty); stops before `,`, `>`, `{`, `=`, `;`, `where` and the end.
Result<Punctuated<TypeParamBound>> parse_bounds(Cursor& c);
// `for<'a, 'b>` if present.
Result<plovis::Optional<BoundLifetimes>> parse_bound_lifetimes(Cursor& c);
// `<'a, T: Clone, const N: usize>`, or empty Generics when no `<` follows.
Result<Generics> parse_generics(Cursor& c);
// `where T: Clone, 'a: 'b` if present; stops before `{`, `;` and `=`.
Result<plovis::Optional<WhereClause>> parse_where_clause(Cursor& c);
// `extern "C"` if present.
Result<plovis::Optional<Abi>> parse_abi(Cursor& c);
// All `#[...]` at the front (doc comments arrive in this form).
Result<std::vector<Attribute>> parse_outer_attrs(Cursor& c);
// All `#![...]` at the front.
Result<std::vector<Attribute>> parse_inner_attrs(Cursor& c);
// `pub`, `pub(crate)`, `pub(in path)`, or the empty visibility.
Result<Visibility> parse_visibility(Cursor& c);
// The rest of a macro invocation once its path is read: `!`, and a delimited group. Item
// macros (`allow_ident`) may have an identifier between: `macro_rules! name { }`.
Result<MacroCall> parse_macro_call_rest(Cursor& c, Path path, bool allow_ident);

// ---- expressions and statements (exprs.cpp, stmts.cpp)

// Any expression, struct literals included.
Result<Expr> parse_expr(Cursor& c);
// The head of `if`, `while`, `match` and `for`, where `S { }` is not a struct literal.
Result<Expr> parse_expr_no_struct(Cursor& c);
// `{ #![attrs] stmts }`, and a `$b:block` fragment in an invisible group.
Result<Block> parse_block(Cursor& c);
// Everything left in the cursor as statements.
Result<std::vector<Stmt>> parse_stmts(Cursor& c);

// ---- patterns (patterns.cpp)

// A pattern with alternatives: `A | B`.
Result<Pat> parse_pat(Cursor& c);
// A pattern without top-level alternatives: function and closure parameters.
Result<Pat> parse_pat_no_top_alt(Cursor& c);

// ---- items (items.cpp and neighbours)

// Whether an item starts here, after any outer attributes (`fn`, `pub`, `struct`, `use`,
// `macro_rules!`, `unsafe fn`, `const X`, but not `const { }` or `unsafe { }`).
bool peek_item_start(const Cursor& c);
// One item with its outer attributes.
Result<Item> parse_item(Cursor& c);
// Items up to the end of the cursor.
Result<std::vector<Item>> parse_items(Cursor& c);
// `const async unsafe extern "C" fn name<T>(args) -> R where ...`
Result<Signature> parse_signature(Cursor& c);
// Outer attributes, visibility, `unsafe`, `auto`, `trait`, name, generics, supertraits, where
// clause and the braced body.
Result<TraitDef> parse_trait_def(Cursor& c);
// Outer attributes, `default`, `unsafe`, `impl`, generics, optional `!Trait for`, self type,
// where clause and the braced body.
Result<ImplBlock> parse_impl_block(Cursor& c);
// Inner attributes and items: a whole source file.
Result<File> parse_file(Cursor& c);

}  // namespace plovis::syntax
