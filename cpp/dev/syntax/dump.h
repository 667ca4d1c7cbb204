// A readable dump of a tree for golden tests: one line per node kind and per token, indented
// by depth. Spans print as `@handle`, `@call_site` or `@mixed_site`; a span that resolves
// elsewhere than it is located prints as `@location/resolution`.
#pragma once

#include <string>

#include "syntax/syntax.h"

namespace plovis::syntax {

std::string span_text(Span span);
std::string token_text(const Token& token);

#define PLOVIS_NODE(Family, Type, hook) std::string dump(const Type& node);
#define PLOVIS_FAMILY(Type, hook) std::string dump(const Type& node);
#include "syntax/node_kinds.def"

// The kind names, in table order, for coverage checks.
const std::vector<const char*>& node_kind_names();

}  // namespace plovis::syntax
