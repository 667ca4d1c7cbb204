// Placeholders for parse functions still being written; each is removed once it lands.
#include "syntax/parse/parse.h"

namespace plovis::syntax {
namespace {
SyntaxError pending(const Cursor& c) { return c.error("this syntax is not supported yet"); }
}  // namespace

Result<Expr> parse_expr(Cursor& c) { return pending(c); }
Result<Expr> parse_expr_no_struct(Cursor& c) { return pending(c); }
Result<Block> parse_block(Cursor& c) { return pending(c); }
Result<std::vector<Stmt>> parse_stmts(Cursor& c) { return pending(c); }

}  // namespace plovis::syntax
