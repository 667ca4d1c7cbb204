#include "syntax/quote.h"

namespace plovis::syntax {
namespace {

bool is_quote_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }
bool is_quote_delimiter(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']';
}

}  // namespace

Quote& Quote::text(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (is_quote_space(c)) {
      ++i;
    } else if (c == '\'' && i + 1 < t.size() && is_ascii_ident_start(t[i + 1])) {
      add(make_punct('\'', Spacing::Joint, span_));
      std::size_t j = i + 1;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      add(make_ident(t.substr(i + 1, j - i - 1), span_));
      i = j;
    } else if (is_ascii_ident_start(c)) {
      std::size_t j = i;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      add(make_ident(t.substr(i, j - i), span_));
      i = j;
    } else if (const Delimiter d = delimiter_opened_by(c); d != Delimiter::None) {
      add(make_open(d, span_));
      ++i;
    } else if (const Delimiter d = delimiter_closed_by(c); d != Delimiter::None) {
      add(make_close(d, span_));
      ++i;
    } else {
      // A run of punctuation: each character but the last is joint to the next.
      std::size_t j = i;
      while (j < t.size() && !is_quote_space(t[j]) && !is_ascii_ident_continue(t[j]) &&
             !is_quote_delimiter(t[j]) && !(t[j] == '\'' && j > i)) {
        ++j;
      }
      for (std::size_t k = i; k < j; ++k) {
        add(make_punct(t[k], k + 1 < j ? Spacing::Joint : Spacing::Alone, span_));
      }
      i = j;
    }
  }
  return *this;
}

Quote& Quote::children(const std::vector<Child>& children) {
  for (Child c : children) {
    c.role = role_;
    out_.push_back(c);
  }
  return *this;
}

TokenId add_ident(Tree& tree, std::string_view text, Span span) {
  return tree.add_token(make_ident(text, span));
}

TokenId add_punct(Tree& tree, char c, Span span, Spacing spacing) {
  return tree.add_token(make_punct(c, spacing, span));
}

NodeId make_lifetime(Tree& tree, std::string_view name, Span span) {
  const Child children[] = {
      Child::token(add_punct(tree, '\'', span, Spacing::Joint), Role::Apostrophe),
      Child::token(add_ident(tree, name, span), Role::Ident),
  };
  return tree.add_node(Kind::Lifetime, children, 2);
}

NodeId path_of_names(Tree& tree, bool leading_colon, std::initializer_list<std::string_view> names,
                     Span span, Optional<NodeId> last_arguments) {
  std::vector<Child> children;
  children.reserve(3 * names.size() + 2);
  auto colon2 = [&](Role role) {
    children.push_back(Child::token(add_punct(tree, ':', span, Spacing::Joint), role));
    children.push_back(Child::token(add_punct(tree, ':', span), role));
  };
  if (leading_colon) colon2(Role::LeadingColon);
  std::size_t i = 0;
  for (std::string_view name : names) {
    if (i != 0) colon2(Role::Sep);
    Child segment[2] = {Child::token(add_ident(tree, name, span), Role::Ident), {}};
    std::uint32_t count = 1;
    if (++i == names.size() && last_arguments) {
      segment[1] = Child::node(*last_arguments, Role::Arguments);
      count = 2;
    }
    children.push_back(Child::node(tree.add_node(Kind::PathSegment, segment, count), Role::Segments));
  }
  return tree.add_node(Kind::Path, children);
}

}  // namespace plovis::syntax
