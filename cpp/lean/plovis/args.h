// The attribute's argument: nothing, or `?Send`.
#pragma once

#include "syntax/parse/cursor.h"

namespace plovis::args {

struct Args {
  // `?Send` was written: no Send bound on the futures.
  bool maybe_send = false;
};

// An optional `?Send` and nothing else.
Result<Args> try_parse(syntax::Cursor& c);
// The one error for every other argument, at the call site.
SyntaxError error();
// `try_parse` over the whole argument stream; any failure or leftover gives `error()`.
Result<Args> parse(syntax::Cursor& c);

}  // namespace plovis::args
