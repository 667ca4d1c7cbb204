// Names for arguments whose pattern is not a plain identifier. The signature and the body
// rewriting both make the name from the same index and pattern, so the two occurrences agree;
// resolving at the mixed site keeps it apart from every name the user writes, while the
// location stays at the user's pattern for diagnostics.
#include "util/string.h"

#include "plovis/expand.h"
#include "syntax/walk.h"

namespace plovis::expand {

Span first_span_of(const syntax::Tree& tree, syntax::NodeId pattern) {
  const Optional<syntax::TokenId> id = syntax::first_token(tree, pattern);
  if (!id) return Span::call_site();
  const Token& first = tree.token(*id);
  // A pattern that opens with a group, `(a, b)`, is located at the whole group, as the
  // compiler places a group token tree.
  return first.is_open() ? first.group_span : first.span;
}

Token positional_arg(const syntax::Tree& tree, std::size_t index, syntax::NodeId pattern) {
  return make_ident(Numbered("__arg", index).view(),
                    first_span_of(tree, pattern).resolved_at(Span::mixed_site()));
}

}  // namespace plovis::expand
