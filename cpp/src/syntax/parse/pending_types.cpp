// Placeholders for parse functions still being written; each is removed once it lands.
#include "syntax/parse/parse.h"

namespace plovis::syntax {
namespace {
// Each parse function for types, paths, generics and attributes here fails with the error built
// from its cursor, whatever the input. The cursor is only read, so a failed call leaves it on the
// same token, and the SyntaxError converts implicitly to each Result type.
SyntaxError pending(const Cursor& c) { return c.error("this syntax is not supported yet"); }
}  // namespace

Result<Lifetime> parse_lifetime(Cursor& c) { return pending(c); }
Result<Path> parse_path(Cursor& c, PathStyle) { return pending(c); }
Result<PathExpr> parse_qualified_path(Cursor& c, PathStyle) { return pending(c); }
Result<AngleBracketedArgs> parse_angle_bracketed_args(Cursor& c, bool) { return pending(c); }
Result<Type> parse_type(Cursor& c) { return pending(c); }
Result<Type> parse_type_no_bounds(Cursor& c) { return pending(c); }
// Input without `->` gives the error too, not an empty optional, so a caller cannot use this to
// test for a return type.
Result<std::optional<ReturnType>> parse_return_type(Cursor& c) { return pending(c); }
Result<Punctuated<TypeParamBound>> parse_bounds(Cursor& c) { return pending(c); }
Result<std::optional<BoundLifetimes>> parse_bound_lifetimes(Cursor& c) { return pending(c); }
Result<Generics> parse_generics(Cursor& c) { return pending(c); }
Result<std::optional<WhereClause>> parse_where_clause(Cursor& c) { return pending(c); }
Result<std::optional<Abi>> parse_abi(Cursor& c) { return pending(c); }
// Fails even where no attribute is written, instead of giving an empty vector, so a caller that
// reads attributes first stops here.
Result<std::vector<Attribute>> parse_outer_attrs(Cursor& c) { return pending(c); }
Result<std::vector<Attribute>> parse_inner_attrs(Cursor& c) { return pending(c); }
Result<Visibility> parse_visibility(Cursor& c) { return pending(c); }
// The path is taken by value and dropped when the error returns.
Result<MacroCall> parse_macro_call_rest(Cursor& c, Path, bool) { return pending(c); }

}  // namespace plovis::syntax
