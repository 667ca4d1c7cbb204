// Helpers shared by the files of the expansion driver and the body rewriting; not part of the
// interface other modules use.
#pragma once

#include <string_view>

#include "syntax/tree.h"

namespace plovis::expand::detail {

// `#[name]`, or `#[name args]` with `args` as written (a delimited group, or nothing), every
// token at the call site.
syntax::NodeId outer_attribute(syntax::Tree& tree, std::string_view name, std::string_view args = {});

// `#[must_use]`: a trait method's caller should not drop the future unawaited.
syntax::NodeId must_use_attribute(syntax::Tree& tree);

}  // namespace plovis::expand::detail
