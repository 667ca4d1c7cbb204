// The string literal a doc comment's text becomes in the `#[doc = ...]` attribute that the
// compiler hands a macro in its place.
#pragma once

#include <string>
#include <string_view>

namespace plovis {

// `text` quoted as the compiler quotes doc comment text: a plain string literal.
std::string doc_string_literal(std::string_view text);

}  // namespace plovis
