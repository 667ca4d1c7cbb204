// The attribute's whole pipeline: arguments, item, expansion, printing. Both streams are parsed
// whole, with the call site as the span of "end of input", and the first error becomes the
// only output: a `::core::compile_error!` in place of the item.
#include "plovis/entry.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/internal_error.h"
#include "plovis/parse.h"
#include "plovis/render_error.h"
#include "syntax/print.h"
#include "util/vec.h"

namespace plovis {
namespace {

// Macro fragments reach the attribute inside invisible groups. Two kinds carry nothing that a
// parse could depend on, and the grammar expects neither, so they are dropped before parsing:
// an empty group (an empty `$v:vis`, before `impl` say), and a group around a lifetime (a
// `$lt:lifetime`), which is one unit wherever it stands. The tokens inside keep their spans
// and origins.
// The length of such a group at `i`, Open and Close included, or 0.
std::uint32_t needless_group_size(const TokenBuffer& item, std::uint32_t i) {
  if (!item[i].is_open(Delimiter::None)) return 0;
  const std::uint32_t close = item.match(i);
  if (close == i + 1) return 2;
  if (close == i + 3 && item[i + 1].is_punct('\'') && item[i + 1].joint() && item[i + 2].is_ident()) {
    return 4;
  }
  return 0;
}

// The item without such groups, or nothing when it has none.
Optional<TokenBuffer> without_needless_groups(const TokenBuffer& item) {
  // Nearly every item has no invisible group at all: the test for one is made here, inline.
  std::uint32_t first = 0;
  while (first < item.size() &&
         (!item[first].is_open(Delimiter::None) || needless_group_size(item, first) == 0)) {
    ++first;
  }
  if (first == item.size()) return nullopt;
  Vec<Token> tokens(item.tokens().begin(), item.tokens().begin() + first);
  tokens.reserve(item.size());
  for (std::uint32_t i = first; i < item.size(); ++i) {
    if (const std::uint32_t size = needless_group_size(item, i); size != 0) {
      tokens.insert(tokens.end(), item.tokens().begin() + i + 1, item.tokens().begin() + i + size - 1);
      i += size - 1;
    } else {
      tokens.push_back(item[i]);
    }
  }
  return TokenBuffer::build(std::move(tokens));
}

}  // namespace

namespace {

// Everything but the printing, into `s`.
void expand_into(const TokenBuffer& args, const TokenBuffer& original_item, StackBudget stack,
                 Expansion::State& s) {
  // The arguments come first: with both wrong, only the argument error is reported.
  syntax::Cursor args_cursor(args, Span::call_site());
  Result<args::Args> parsed_args = args::parse(args_cursor);
  if (!parsed_args.ok()) {
    s.error = render_error(parsed_args.error());
    return;
  }

  // Balanced before, balanced after: the build cannot fail, but falls back to the item as is.
  s.flattened = without_needless_groups(original_item);
  const TokenBuffer& item = s.flattened ? *s.flattened : original_item;
  // Made in place and dropped again unless the expansion succeeds.
  syntax::Tree& tree = s.tree.emplace(item);
  // About as many nodes as tokens, and a few children each; one reservation saves the growth.
  // A trait of declarations takes the most per token: 6.7 children (the benchmark's, where an
  // impl takes 4.4).
  tree.reserve(2 * item.size() + 64, 7 * item.size() + 256);
  syntax::Parser p(tree, stack);
  syntax::Cursor item_cursor(item, Span::call_site());
  syntax::NodeId node = 0;
  if (!parse::parse_item(p, item_cursor, node) || !p.expect_end(item_cursor)) {
    s.error = p.error() ? render_error(*p.error())
                        : internal_error_tokens("a parse failed without an error");
    s.tree.reset();
    return;
  }

  const Status expanded = expand::expand(tree, node, parsed_args.value().maybe_send, stack);
  if (!expanded.ok()) {
    s.error = render_error(expanded.error());
    s.tree.reset();
    return;
  }
  s.node = node;
}

// The expansion of a typical impl is about three times its size, of a trait of declarations
// four and a half; growing the answer step by step would move every token several times.
std::size_t expected_size(const Expansion::State& s) {
  return 5 * std::size_t{s.tree->input().size()} + 64;
}

}  // namespace

Vec<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& original_item,
                         StackBudget stack) {
  Expansion::State s;
  expand_into(args, original_item, stack, s);
  if (!s.tree) return std::move(s.error);
  Vec<Token> out;
  out.reserve(expected_size(s));
  syntax::print(*s.tree, s.node, out);
  return out;
}

Expansion::Expansion(const TokenBuffer& args, const TokenBuffer& item, StackBudget stack) {
  expand_into(args, item, stack, state_);
  if (!state_.tree) {
    tokens_.reserve(state_.error.size());
    for (const Token& t : state_.error) tokens_.push_back(&t);
    return;
  }
  tokens_.reserve(expected_size(state_));
  syntax::print(*state_.tree, state_.node, tokens_);
}

Vec<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item) {
  const char here = 0;
  return run_attribute(args, item, StackBudget(&here, syntax::kDefaultStackBytes));
}

}  // namespace plovis
