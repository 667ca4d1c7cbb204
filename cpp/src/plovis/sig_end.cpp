// Where a rewritten signature ends, for the compiler. Its span is the span from its first
// token to its last, and the compiler reports a method's lints and signature errors there
// (`too_many_lines`, E0185, E0186). The first token, `fn`, takes the written `async`'s span;
// the last would be a generated one (a predicate of the where clause, or the boxed future's
// `>`), whose call-site hygiene differs from the user's tokens, and a span joined across two
// hygiene contexts falls back to the macro's call site: the `#[plovis]` line. So the signature
// ends in a token of the user's span: a trailing `,` after the generated predicates, or, with
// no where clause at all, an empty `where`. Neither names anything, so neither resolves any
// differently for it. A generated `where` before predicates moves to the end as well.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/walk.h"
#include "util/pod_array.h"

namespace plovis::expand {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;

Optional<Span> written_end(const Tree& t, NodeId sig) {
  PodArray<const Token*> tokens;
  syntax::print(t, sig, tokens);
  for (std::size_t i = tokens.size(); i > 0; --i) {
    const Token& last = *tokens[i - 1];
    // The close of an invisible group from a macro fragment has no place of its own.
    if (last.is_close() && last.delimiter == Delimiter::None) continue;
    return last.span;
  }
  return nullopt;
}

void end_at_written(Tree& t, Vec<Child>& sig_children, bool added_predicates, Span end) {
  const std::size_t at = syntax::find_role(sig_children, Role::WhereClause);
  if (at == syntax::kNoChild) {
    const Child where = Child::token(syntax::add_ident(t, "where", end), Role::WhereToken);
    sig_children.push_back(Child::node(t.add_node(Kind::WhereClause, &where, 1), Role::WhereClause));
    return;
  }
  // The user's own where clause, untouched, already ends in the user's token.
  if (!added_predicates) return;
  const NodeId where = sig_children[at].ref;
  const Child comma = Child::token(syntax::add_punct(t, ',', end), Role::Sep);
  t.insert_children(where, static_cast<std::uint32_t>(t.children(where).size()), &comma, 1);
  // A generated `where`, a keyword that resolves nothing, at the end too: the where clause's
  // span is then the signature's end ("this `where` clause might not match").
  const Child keyword = t.children(where)[0];
  if (keyword.role == Role::WhereToken && !t.is_input_token(keyword.ref)) {
    t.set_child(where, 0, Child::token(syntax::add_ident(t, "where", end), Role::WhereToken));
  }
}

}  // namespace plovis::expand
