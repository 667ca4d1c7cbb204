// Small lookahead helpers over the shared token rules of paths, types, bounds and attributes,
// for every part of the parser. None of them consumes anything; each answers from the tokens
// at the cursor, so callers can decide which parse function to call.
#pragma once

#include <cstdint>

#include "syntax/parse/cursor.h"
#include "util/str.h"

namespace plovis::syntax {

// `self`, `Self`, `super`, `crate` and `$crate` (as the compiler hands a macro's `$crate`):
// keywords that may stand as path segments.
bool is_path_keyword(Str text);

// Words that were identifiers in Rust 2015 and are keywords later (`async`, `await`, `dyn`,
// `try`). Old code still uses them as names (`try!(x)`), so a path may contain them where a
// keyword reading is impossible.
bool is_edition_keyword(Str text);

// Whether `t` may be a path segment: an identifier that is not a reserved keyword (raw
// identifiers included), or one of the path keywords. `_` is not.
bool is_path_segment_ident(const Token& t);

// A multi-character operator whose first character is the n-th token tree ahead: `::` at
// n = 1 in `a::b`. Each character but the last must be joint, as in Cursor::peek_op.
bool peek_op_at(const Cursor& c, std::uint32_t n, Str op);

// Whether a plain path starts here, as parse_path reads it: `a`, `::a`, `self::a`, `Self`,
// `$crate::a`, `r#type`. An edition keyword counts only when `::` or `!` follows
// (`try!(x)`, `async::x`). Not `<T>::f`: see peek_qualified_path_start.
bool peek_path_start(const Cursor& c);

// Whether parse_qualified_path can start here: a path, or `<` for `<T as Tr>::f`.
bool peek_qualified_path_start(const Cursor& c);

// Whether a macro invocation continues after a path: `!` followed by a delimited group, as in
// `vec![1]`; `!=` never is. With `allow_ident`, also `! name {` as in `macro_rules! m { }`.
bool peek_macro_bang(const Cursor& c, bool allow_ident = false);

// Whether a type can start here (what parse_type would not reject at once).
bool peek_type_start(const Cursor& c);

// Whether a type parameter bound can start here: `'a`, `?Sized`, `~const Tr`, `for<'a> Fn()`,
// `(Tr)`, `use<'a>`, a path, or an invisible group.
bool peek_bound_start(const Cursor& c);

// `#[` (an outer attribute) and `#![` (an inner one).
bool peek_outer_attr(const Cursor& c);
bool peek_inner_attr(const Cursor& c);

}  // namespace plovis::syntax
