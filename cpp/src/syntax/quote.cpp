#include "syntax/quote.h"

#include <algorithm>
#include <iterator>

namespace plovis::syntax {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }
bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']';
}

}  // namespace

Quote& Quote::text(std::string_view t) {
  // A template has fewer tokens than characters: one reservation instead of growing step by
  // step, still doubling so that many short texts stay linear.
  if (out_.capacity() - out_.size() < t.size()) {
    out_.reserve(std::max(out_.size() + t.size(), 2 * out_.capacity()));
  }
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (is_space(c)) {
      ++i;
    } else if (c == '\'' && i + 1 < t.size() && is_ascii_ident_start(t[i + 1])) {
      out_.push_back(make_punct('\'', Spacing::Joint, span_));
      std::size_t j = i + 1;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      out_.push_back(make_ident(t.substr(i + 1, j - i - 1), span_));
      i = j;
    } else if (is_ascii_ident_start(c)) {
      std::size_t j = i;
      while (j < t.size() && is_ascii_ident_continue(t[j])) ++j;
      out_.push_back(make_ident(t.substr(i, j - i), span_));
      i = j;
    } else if (const Delimiter d = delimiter_opened_by(c); d != Delimiter::None) {
      open_.push_back(d);
      out_.push_back(make_open(d, span_));
      ++i;
    } else if (const Delimiter d = delimiter_closed_by(c); d != Delimiter::None) {
      if (!open_.empty()) open_.pop_back();
      out_.push_back(make_close(d, span_));
      ++i;
    } else {
      // A run of punctuation: each character but the last is joint to the next.
      std::size_t j = i;
      while (j < t.size() && !is_space(t[j]) && !is_ascii_ident_continue(t[j]) && !is_delimiter(t[j]) &&
             !(t[j] == '\'' && j > i)) {
        ++j;
      }
      for (std::size_t k = i; k < j; ++k) {
        out_.push_back(make_punct(t[k], k + 1 < j ? Spacing::Joint : Spacing::Alone, span_));
      }
      i = j;
    }
  }
  return *this;
}

Quote& Quote::tokens(const std::vector<Token>& tokens) {
  out_.insert(out_.end(), tokens.begin(), tokens.end());
  return *this;
}

Quote& Quote::tokens(std::vector<Token>&& tokens) {
  out_.insert(out_.end(), std::make_move_iterator(tokens.begin()),
              std::make_move_iterator(tokens.end()));
  return *this;
}

Quote& Quote::token(const Token& token) {
  out_.push_back(token);
  return *this;
}

}  // namespace plovis::syntax
