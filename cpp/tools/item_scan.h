// Finds the items of a token stream that carry a `#[plovis]`, `#[plovis(...)]` or
// `#[plovis::plovis...]` attribute, at any depth, by looking at tokens only. An item is the
// attribute with the outer attributes around it, then everything up to and including the
// first brace group at the same level, or up to a `;`. The input of a macro invocation
// (`m! { ... }`, `macro_rules! m { ... }`) is not looked into: the compiler hands an attribute
// only what the macro expands to, and the input may be a template (`$name`, `#name`) rather
// than Rust.
#pragma once

#include <cstddef>
#include "util/optional.h"

#include "token/token.h"
#include "token/token_buffer.h"

namespace plovis::tools {

struct PlovisItem {
  // [begin, end) is the whole item, outer attributes included.
  std::size_t begin = 0;
  std::size_t end = 0;
  // [attr_begin, attr_end) is the plovis attribute, from `#` to `]`.
  std::size_t attr_begin = 0;
  std::size_t attr_end = 0;
  // [args_begin, args_end) are the attribute's argument tokens, inside its parentheses.
  std::size_t args_begin = 0;
  std::size_t args_end = 0;
};

namespace detail {

inline bool is_path_sep(const TokenBuffer& t, std::size_t i, std::size_t end) {
  return i + 1 < end && t[i].is_punct(':') && t[i].joint() && t[i + 1].is_punct(':');
}

// Whether `[i]` (an Open bracket) holds the plovis attribute; sets the argument range.
inline bool plovis_attr_contents(const TokenBuffer& t, std::uint32_t open, PlovisItem& item) {
  const std::size_t close = t.match(open);
  std::size_t i = open + 1;
  if (is_path_sep(t, i, close)) i += 2;
  if (i >= close || !t[i].is_ident("plovis")) return false;
  ++i;
  if (is_path_sep(t, i, close)) {
    if (i + 2 >= close || !t[i + 2].is_ident("plovis")) return false;
    i += 3;
  }
  if (i == close) {
    item.args_begin = item.args_end = i;
    return true;
  }
  if (t[i].is_open(Delimiter::Paren) && t.match(static_cast<std::uint32_t>(i)) + 1 == close) {
    item.args_begin = i + 1;
    item.args_end = close - 1;
    return true;
  }
  return false;
}

// `#` at `i` followed by a bracket group: an outer attribute.
inline bool outer_attr_at(const TokenBuffer& t, std::size_t i) {
  return i + 1 < t.size() && t[i].is_punct('#') && t[i + 1].is_open(Delimiter::Bracket);
}

}  // namespace detail

// When a macro invocation starts at `i` (`path!(...)`, `path![...]`, `path!{...}`, or
// `macro_rules! name {...}`), the index one past its input group; else 0.
inline std::size_t macro_input_end(const TokenBuffer& t, std::size_t i) {
  if (i + 2 >= t.size() || !t[i].is_ident() || !t[i + 1].is_punct('!')) return 0;
  std::size_t group = i + 2;
  if (t[group].is_ident() && t[i].is_ident("macro_rules")) ++group;
  if (group >= t.size()) return 0;
  const Token& open = t[group];
  if (!open.is_open() || open.delimiter == Delimiter::None) return 0;
  return t.match(static_cast<std::uint32_t>(group)) + 1;
}

// The plovis item whose attribute starts at `i`, if there is one. `floor` is the first token
// that may belong to it (the end of the previous item found).
inline plovis::Optional<PlovisItem> plovis_item_at(const TokenBuffer& t, std::size_t i, std::size_t floor) {
  if (!detail::outer_attr_at(t, i)) return plovis::nullopt;
  PlovisItem item;
  const std::uint32_t open = static_cast<std::uint32_t>(i + 1);
  if (!detail::plovis_attr_contents(t, open, item)) return plovis::nullopt;
  item.attr_begin = i;
  item.attr_end = t.match(open) + 1;

  // Outer attributes written before it belong to the item, as the compiler passes them.
  item.begin = i;
  while (item.begin >= floor + 2 && t[item.begin - 1].is_close() &&
         t[item.begin - 1].delimiter == Delimiter::Bracket) {
    std::uint32_t attr_open = t.match(static_cast<std::uint32_t>(item.begin - 1));
    if (attr_open < floor + 1 || !t[attr_open - 1].is_punct('#')) break;
    item.begin = attr_open - 1;
  }

  std::size_t k = item.attr_end;
  while (k < t.size()) {
    const Token& tok = t[k];
    if (tok.is_close()) break;
    if (tok.is_open()) {
      std::size_t close = t.match(static_cast<std::uint32_t>(k));
      k = close + 1;
      if (tok.delimiter == Delimiter::Brace) break;
      continue;
    }
    ++k;
    if (tok.is_punct(';')) break;
  }
  item.end = k;
  return item;
}

}  // namespace plovis::tools
