// Building generated code on the tree: a small quasi-quotation and the few node builders the
// expander needs. `Quote` collects children from template text, existing tokens and nodes;
// every token the template adds is a generated token carrying the one span the quote was made
// with. Template text is split into identifiers, lifetimes (`'plovis`), delimiters and runs of
// punctuation (`::`, `->`, `=`), which are glued by jointness as the compiler does; whitespace
// only separates. A delimiter opened in one piece of text may be closed in a later one, so
// interpolations can sit inside groups. Existing tokens and nodes are referred to, never copied.
//
//   Quote q(tree, span);
//   q.text("let __ret:").node(ret).text("=");
//
// The text is always a literal in our own source, never user input.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "syntax/tree.h"
#include "token/token.h"
#include "util/optional.h"

namespace plovis::syntax {

class Quote {
 public:
  // Every child gets `role`.
  Quote(Tree& tree, Span span, Role role = Role::Tokens) : tree_(tree), span_(span), role_(role) {}

  Quote& text(std::string_view tmpl);
  // An existing token, as it is.
  Quote& token(TokenId id) {
    out_.push_back(Child::token(id, role_));
    return *this;
  }
  Quote& node(NodeId n) {
    out_.push_back(Child::node(n, role_));
    return *this;
  }
  // Existing children, under the quote's role.
  Quote& children(const std::vector<Child>& children);
  // Later text uses this span.
  Quote& span(Span span) {
    span_ = span;
    return *this;
  }
  std::vector<Child> take() { return std::move(out_); }

 private:
  void add(Token token) { out_.push_back(Child::token(tree_.add_token(std::move(token)), role_)); }

  Tree& tree_;
  Span span_;
  Role role_;
  std::vector<Child> out_;
};

TokenId add_ident(Tree& tree, std::string_view text, Span span);
TokenId add_punct(Tree& tree, char c, Span span, Spacing spacing = Spacing::Alone);

// `'name`: a joint `'` and the identifier, both at `span`.
NodeId make_lifetime(Tree& tree, std::string_view name, Span span);

// `::a::b::c` (or `a::b::c`) of plain identifiers, every token at `span`: the paths the
// expander writes itself (`::core::marker::Send`). `last_arguments` goes on the last segment.
NodeId path_of_names(Tree& tree, bool leading_colon, std::initializer_list<std::string_view> names,
                     Span span, Optional<NodeId> last_arguments = std::nullopt);

}  // namespace plovis::syntax
