// Names for arguments whose pattern is not a plain identifier. The signature and the body
// rewriting both make the name from the same index and pattern, so the two occurrences agree;
// resolving at the mixed site keeps it apart from every name the user writes, while the
// location stays at the user's pattern for diagnostics.
#include <string>

#include "plovis/expand.h"
#include "syntax/print.h"

namespace plovis::expand {

Span first_span_of(const syntax::Pat& pattern) {
  std::vector<Token> tokens = syntax::to_tokens(pattern);
  if (tokens.empty()) return Span::call_site();
  const Token& first = tokens.front();
  // A pattern that opens with a group, `(a, b)`, is located at the whole group, as the
  // compiler places a group token tree.
  return first.is_open() ? first.group_span : first.span;
}

Token positional_arg(std::size_t index, const syntax::Pat& pattern) {
  return make_ident("__arg" + std::to_string(index),
                    first_span_of(pattern).resolved_at(Span::mixed_site()));
}

}  // namespace plovis::expand
