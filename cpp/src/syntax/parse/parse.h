// The parse functions of the Rust grammar, one group per file (paths.cpp, types.cpp,
// generics.cpp, attrs.cpp, exprs*.cpp, stmts.cpp, patterns.cpp, items*.cpp). Each pushes what
// it parsed as children with the given role (see parser.h): a node of the kind it names, or
// for the functions of an optional or repeated part, nothing, one or several children.
//
// The tree is the one node_kinds.def lists, with each node's children in source order and
// with a role per place (roles.def): a list's items take the list's role and its separators
// `Sep`; a part that is absent has no child, except the always-present nodes (`Generics`,
// `Visibility`), which are there even when empty.
#pragma once

#include "syntax/parse/cursor.h"
#include "syntax/parse/parser.h"

namespace plovis::syntax {

// ---- paths, types, generics, attributes (paths.cpp, types.cpp, generics.cpp, attrs.cpp)

// How generic arguments are written in a path: `Vec<T>` in types, `Vec::<T>` in expressions,
// none at all in `use`-like and visibility paths.
enum class PathStyle { Type, Expr, Mod };

// `'a`: a Lifetime node.
bool parse_lifetime(Parser& p, Cursor& c, Role role);
// `::a::b<T>::c`, segments may be `self`, `Self`, `super`, `crate`: a Path node.
bool parse_path(Parser& p, Cursor& c, PathStyle style, Role role);
// A path with an optional qualified self: `<T as Tr>::f`, `Self::new`, `Vec::<u8>::new`: a
// PathExpr node.
bool parse_qualified_path(Parser& p, Cursor& c, PathStyle style, Role role);
// `<T, 'a, Item = u8>`; with `turbofish`, the leading `::` is required.
bool parse_angle_bracketed_args(Parser& p, Cursor& c, bool turbofish, Role role);
// Any type, `dyn A + B` and `impl A + B` included.
bool parse_type(Parser& p, Cursor& c, Role role);
// A type that `+` may not follow: after `&`, `*const`, `as`, and as a `->` type in bounds.
bool parse_type_no_bounds(Parser& p, Cursor& c, Role role);
// `-> T` if present: a ReturnType node, or nothing.
bool parse_return_type(Parser& p, Cursor& c, Role role);
// `A + B + 'a` (possibly empty): each bound with `role`, each `+` with Sep. Stops before `,`,
// `>`, `{`, `=`, `;`, `where` and the end.
bool parse_bounds(Parser& p, Cursor& c, Role role);
// `for<'a, 'b>` if present: a BoundLifetimes node, or nothing.
bool parse_bound_lifetimes(Parser& p, Cursor& c, Role role);
// `<'a, T: Clone, const N: usize>`: a Generics node, empty when no `<` follows.
bool parse_generics(Parser& p, Cursor& c, Role role);
// `where T: Clone, 'a: 'b` if present: a WhereClause node, or nothing. Stops before `{`, `;`
// and `=`.
bool parse_where_clause(Parser& p, Cursor& c, Role role);
// `extern "C"` if present: an Abi node, or nothing.
bool parse_abi(Parser& p, Cursor& c, Role role);
// All `#[...]` at the front (doc comments arrive in this form): an Attribute node each.
bool parse_outer_attrs(Parser& p, Cursor& c, Role role);
// All `#![...]` at the front.
bool parse_inner_attrs(Parser& p, Cursor& c, Role role);
// `pub`, `pub(crate)`, `pub(in path)`, or the empty visibility: a Visibility node.
bool parse_visibility(Parser& p, Cursor& c, Role role);
// The rest of a macro invocation whose path the caller pushed since `start` (with role
// Path): `!`, and a delimited group. Item macros (`allow_ident`) may have an identifier
// between: `macro_rules! name { }`. Finishes the MacroCall node from `start`.
bool parse_macro_call_rest(Parser& p, Cursor& c, Builder::Checkpoint start, bool allow_ident,
                           Role role);

// ---- expressions and statements (exprs*.cpp, stmts.cpp)

// Any expression, struct literals included.
bool parse_expr(Parser& p, Cursor& c, Role role);
// The head of `if`, `while`, `match` and `for`, where `S { }` is not a struct literal.
bool parse_expr_no_struct(Parser& p, Cursor& c, Role role);
// `{ #![attrs] stmts }`, and a `$b:block` fragment in an invisible group: a Block node.
bool parse_block(Parser& p, Cursor& c, Role role);
// Everything left in the cursor as statements, each with `role`.
bool parse_stmts(Parser& p, Cursor& c, Role role);

// ---- patterns (patterns.cpp)

// A pattern with alternatives: `A | B`.
bool parse_pat(Parser& p, Cursor& c, Role role);
// A pattern without top-level alternatives: function and closure parameters.
bool parse_pat_no_top_alt(Parser& p, Cursor& c, Role role);

// ---- items (items*.cpp)

// Whether an item starts here, after any outer attributes (`fn`, `pub`, `struct`, `use`,
// `macro_rules!`, `unsafe fn`, `const X`, but not `const { }` or `unsafe { }`).
bool peek_item_start(const Cursor& c);
// One item with its outer attributes.
bool parse_item(Parser& p, Cursor& c, Role role);
// Items up to the end of the cursor, each with `role`.
bool parse_items(Parser& p, Cursor& c, Role role);
// `const async unsafe extern "C" fn name<T>(args) -> R where ...`: a Signature node.
bool parse_signature(Parser& p, Cursor& c, Role role);
// Outer attributes, visibility, `unsafe`, `auto`, `trait`, name, generics, supertraits, where
// clause and the braced body: a TraitDef node.
bool parse_trait_def(Parser& p, Cursor& c, Role role);
// Outer attributes, `default`, `unsafe`, `impl`, generics, optional `!Trait for`, self type,
// where clause and the braced body: an ImplBlock node.
bool parse_impl_block(Parser& p, Cursor& c, Role role);
// Inner attributes and items: a whole source file, a File node.
bool parse_file(Parser& p, Cursor& c, Role role);

}  // namespace plovis::syntax
