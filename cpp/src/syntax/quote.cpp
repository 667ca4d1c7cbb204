#include "syntax/quote.h"

namespace plovis::syntax {
namespace {

inline bool is_quote_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }
inline bool is_quote_delimiter(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']';
}

// Lexes `t`, adding its tokens to the tree at `span`, one after another: their ids are
// consecutive, from the id the tree gives its next token. Returns how many it added.
std::uint32_t lex(Tree& tree, Str t, Span span) {
  std::uint32_t count = 0;
  // Each token is made straight into add_token's parameter: a lambda taking it would move it
  // once more.
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (is_quote_space(c)) {
      ++i;
    } else if (c == '\'' && i + 1 < t.size() && is_ascii_ident_start(t[i + 1])) {
      tree.add_token(make_punct('\'', Spacing::Joint, span));
      ++count;
      std::size_t j = i + 1;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      tree.add_token(make_ident(t.substr(i + 1, j - i - 1), span));
      ++count;
      i = j;
    } else if (is_ascii_ident_start(c)) {
      std::size_t j = i;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      tree.add_token(make_ident(t.substr(i, j - i), span));
      ++count;
      i = j;
    } else if (const Delimiter d = delimiter_opened_by(c); d != Delimiter::None) {
      tree.add_token(make_open(d, span));
      ++count;
      ++i;
    } else if (const Delimiter d = delimiter_closed_by(c); d != Delimiter::None) {
      tree.add_token(make_close(d, span));
      ++count;
      ++i;
    } else {
      // A run of punctuation: each character but the last is joint to the next.
      std::size_t j = i;
      while (j < t.size() && !is_quote_space(t[j]) && !is_ascii_ident_continue(t[j]) &&
             !is_quote_delimiter(t[j]) && !(t[j] == '\'' && j > i)) {
        ++j;
      }
      for (std::size_t k = i; k < j; ++k) {
        const Spacing spacing = k + 1 < j ? Spacing::Joint : Spacing::Alone;
        tree.add_token(make_punct(t[k], spacing, span));
        ++count;
      }
      i = j;
    }
  }
  return count;
}

// The id the tree gives the next token it adds.
TokenId next_token_id(const Tree& tree) {
  return static_cast<TokenId>(tree.input().size() + tree.generated().size());
}

// Fibonacci hashing of the address: the top `bits` bits of its product with 2^64 / phi.
std::size_t slot(const char* text, unsigned bits) {
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text));
  return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace

const Templates::Entry& Templates::entry(Str tmpl) {
  // Nearly every call finds a text lexed before; the first use of each is a call of its own.
  if (!table_.empty()) {
    for (std::size_t i = slot(tmpl.data(), bits_); table_[i].text != nullptr;
         i = (i + 1) & (table_.size() - 1)) {
      if (table_[i].text == tmpl.data() && table_[i].size == tmpl.size()) return table_[i];
    }
  }
  return added(tmpl);
}

const Templates::Entry& Templates::added(Str tmpl) {
  if (2 * (used_ + 1) > table_.size()) {
    // An expansion uses a few dozen texts: the first table holds them all.
    bits_ = table_.empty() ? 7 : bits_ + 1;
    Vec<Entry> old(std::size_t{1} << bits_);
    old.swap(table_);
    for (const Entry& e : old) {
      if (e.text == nullptr) continue;
      std::size_t i = slot(e.text, bits_);
      while (table_[i].text != nullptr) i = (i + 1) & (table_.size() - 1);
      table_[i] = e;
    }
  }
  std::size_t i = slot(tmpl.data(), bits_);
  while (table_[i].text != nullptr) i = (i + 1) & (table_.size() - 1);
  Entry& e = table_[i];
  e.text = tmpl.data();
  e.size = static_cast<std::uint32_t>(tmpl.size());
  e.first = static_cast<std::uint32_t>(ids_.size());
  const TokenId first = next_token_id(tree_);
  const std::uint32_t count = lex(tree_, tmpl, Span::call_site());
  ids_.make_room(count);
  for (std::uint32_t k = 0; k < count; ++k) ids_.emplace_back_in_room(first + k);
  e.count = static_cast<std::uint32_t>(ids_.size()) - e.first;
  ++used_;
  return e;
}

void Templates::append(Str tmpl, Span span, Role role, Vec<Child>& out) {
  const Entry& e = entry(tmpl);
  out.make_room(e.count);
  if (span == Span::call_site()) {
    for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
      out.emplace_back_in_room(Child::token(ids_[i], role));
    }
    return;
  }
  for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
    // As the lexer makes it at `span`: a delimiter's group span is its own.
    Token token = tree_.token(ids_[i]);
    token.span = span;
    if (token.is_open() || token.is_close()) token.group_span = span;
    out.emplace_back_in_room(Child::token(tree_.add_token(std::move(token)), role));
  }
}

Quote& Quote::text(Str t) {
  if (templates_ != nullptr) {
    templates_->append(t, span_, role_, out_);
    return *this;
  }
  const TokenId first = next_token_id(tree_);
  const std::uint32_t count = lex(tree_, t, span_);
  out_.make_room(count);
  for (std::uint32_t k = 0; k < count; ++k) out_.emplace_back_in_room(Child::token(first + k, role_));
  return *this;
}

Quote& Quote::children(const Vec<Child>& children) {
  for (Child c : children) {
    // `c` is a copy, so the caller's list keeps its roles.
    c.role = role_;
    out_.push_back(c);
  }
  return *this;
}

TokenId add_ident(Tree& tree, Str text, Span span) {
  return tree.add_token(make_ident(text, span));
}

TokenId add_punct(Tree& tree, char c, Span span, Spacing spacing) {
  return tree.add_token(make_punct(c, spacing, span));
}

NodeId make_lifetime(Tree& tree, Str name, Span span) {
  const Child children[] = {
      Child::token(add_punct(tree, '\'', span, Spacing::Joint), Role::Apostrophe),
      Child::token(add_ident(tree, name, span), Role::Ident),
  };
  return tree.add_node(Kind::Lifetime, children, 2);
}

NodeId path_of_names(Tree& tree, bool leading_colon, std::initializer_list<Str> names,
                     Span span, Optional<NodeId> last_arguments) {
  Vec<Child> children;
  children.reserve(3 * names.size() + 2);
  auto colon2 = [&](Role role) {
    children.push_back(Child::token(add_punct(tree, ':', span, Spacing::Joint), role));
    children.push_back(Child::token(add_punct(tree, ':', span), role));
  };
  if (leading_colon) colon2(Role::LeadingColon);
  std::size_t i = 0;
  for (Str name : names) {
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
