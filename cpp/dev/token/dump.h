// A readable dump of tokens, one per line, for golden tests and the tools:
//   Ident `foo` @2 3:5
//   Punct `-` Joint @3 3:9
//   Open ( @4 @5 3:11      (group span, then the delimiter's span)
//   Close ) @4 @6 3:12
//   Literal `"x"` @7 3:13
// Spans print as `@handle`, or `@call_site` / `@mixed_site`; a span whose location and
// resolution differ prints as `@loc/res`. Positions come from a source map when given.
#pragma once

#include <string>

#include "token/source_map.h"
#include "token/token.h"
#include "util/vec.h"

namespace plovis {

std::string dump_span(Span span);
std::string dump_tokens(const Vec<Token>& tokens, const SourceMap* map = nullptr);

}  // namespace plovis
