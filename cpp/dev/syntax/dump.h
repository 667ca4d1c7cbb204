// A readable dump of a tree for golden tests: one line per node and per token, indented by
// depth, each child's line led by the role it fills in its parent (`Elem: PathType`,
// `Amp: Punct "&" @2`). Spans print as `@handle`, `@call_site` or `@mixed_site`; a span that resolves
// elsewhere than it is located prints as `@location/resolution`. A token tree child prints as
// its tokens, one a line.
#pragma once

#include <string>

#include "syntax/tree.h"

namespace plovis::syntax {

std::string span_text(Span span);
std::string token_text(const Token& token);

// Whether a dump shows each child's role: a tool that compares trees with those of a build
// from before roles were shown leaves them out.
enum class DumpRoles : bool { Show, Hide };

std::string dump(const Tree& tree, NodeId node, DumpRoles roles = DumpRoles::Show);
// One child, at depth 0, with its role.
std::string dump(const Tree& tree, const Child& child, DumpRoles roles = DumpRoles::Show);

}  // namespace plovis::syntax
