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
//
// An expander that quotes the same text for many methods lexes it once with `Templates`: the
// first use adds the text's tokens at the call site, and every later use at the call site
// refers to those same tokens. Printing copies tokens, so a shared token prints exactly like a
// fresh one; nothing edits a token in place. Templates know a text by its address, which is
// why it has to be a literal: two literals of the same text are merely lexed twice.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "syntax/tree.h"
#include "token/token.h"
#include "util/hints.h"
#include "util/optional.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::syntax {

// Template texts lexed once, with their call-site tokens, for one tree.
class Templates {
 public:
  explicit Templates(Tree& tree) : tree_(tree) {}
  Templates(const Templates&) = delete;
  Templates& operator=(const Templates&) = delete;

  Tree& tree() const { return tree_; }
  // Appends the tokens of the literal `tmpl` at `span` as children with `role`: the shared
  // call-site tokens at the call site, copies at `span` anywhere else.
  void append(Str tmpl, Span span, Role role, Vec<Child>& out);
  // The shared call-site token of a literal that is one token (`<`, `core`).
  TokenId token(Str tmpl) { return ids_[entry(tmpl).first]; }

 private:
  struct Entry {
    const char* text = nullptr;
    std::uint32_t size = 0;
    std::uint32_t first = 0;  // in ids_
    std::uint32_t count = 0;
  };
  const Entry& entry(Str tmpl);
  // The entry of a text not lexed before, made.
  PLOVIS_COLD const Entry& added(Str tmpl);

  Tree& tree_;
  // Open addressing on the text's address; a power of two in size, never more than half full.
  Vec<Entry> table_;
  std::uint32_t used_ = 0;
  unsigned bits_ = 0;
  Vec<TokenId> ids_;
};

class Quote {
 public:
  // Every child gets `role`.
  Quote(Tree& tree, Span span, Role role = Role::Tokens) : tree_(tree), span_(span), role_(role) {}
  // Text goes through `templates`, which must be of the tree quoted into.
  Quote(Templates& templates, Span span, Role role = Role::Tokens)
      : tree_(templates.tree()), templates_(&templates), span_(span), role_(role) {}

  Quote& text(Str tmpl);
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
  Quote& children(const Vec<Child>& children);
  // Later text uses this span.
  Quote& span(Span span) {
    span_ = span;
    return *this;
  }
  // Room for `n` children in all, so that a long quote grows its list once.
  Quote& reserve(std::size_t n) {
    out_.reserve(n);
    return *this;
  }
  Vec<Child> take() { return std::move(out_); }

 private:
  Tree& tree_;
  Templates* templates_ = nullptr;
  Span span_;
  Role role_;
  Vec<Child> out_;
};

TokenId add_ident(Tree& tree, Str text, Span span);
TokenId add_punct(Tree& tree, char c, Span span, Spacing spacing = Spacing::Alone);

// `'name`: a joint `'` and the identifier, both at `span`.
NodeId make_lifetime(Tree& tree, Str name, Span span);

// `::a::b::c` (or `a::b::c`) of plain identifiers, every token at `span`: the paths the
// expander writes itself (`::core::marker::Send`). `last_arguments` goes on the last segment.
NodeId path_of_names(Tree& tree, bool leading_colon, std::initializer_list<Str> names,
                     Span span, Optional<NodeId> last_arguments = nullopt);

}  // namespace plovis::syntax
