// The attribute's whole pipeline: arguments, item, expansion, printing. Both streams are parsed
// whole, with the call site as the span of "end of input", and the first error becomes the
// only output: a `::core::compile_error!` in place of the item.
#include "plovis/entry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/parse.h"
#include "plovis/render_error.h"

namespace plovis {
namespace {

// A `$lt:lifetime` fragment of a macro_rules macro reaches the attribute as an invisible group
// around `'a`. A lifetime is one unit wherever it stands, so nothing can depend on the group:
// it is dropped, and the parser sees the bare lifetime with its own spans and origins.
bool is_lifetime_group(const TokenBuffer& item, std::uint32_t i) {
  return item[i].is_open(Delimiter::None) && item.match(i) == i + 3 && item[i + 1].is_punct('\'') &&
         item[i + 1].joint() && item[i + 2].is_ident();
}

// The item without such groups, or nothing when it has none.
Optional<TokenBuffer> without_lifetime_groups(const TokenBuffer& item) {
  std::uint32_t first = 0;
  while (first < item.size() && !is_lifetime_group(item, first)) ++first;
  if (first == item.size()) return std::nullopt;
  std::vector<Token> tokens(item.tokens().begin(), item.tokens().begin() + first);
  tokens.reserve(item.size());
  for (std::uint32_t i = first; i < item.size(); ++i) {
    if (is_lifetime_group(item, i)) {
      tokens.push_back(item[i + 1]);
      tokens.push_back(item[i + 2]);
      i += 3;
    } else {
      tokens.push_back(item[i]);
    }
  }
  return TokenBuffer::build(std::move(tokens));
}

}  // namespace

std::vector<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& original_item) {
  // The arguments come first: with both wrong, only the argument error is reported.
  syntax::ParseState args_state;
  syntax::Cursor args_cursor(args, args_state, Span::call_site());
  Result<args::Args> parsed_args = args::parse(args_cursor);
  if (!parsed_args.ok()) return render_error(parsed_args.error());

  // Balanced before, balanced after: the build cannot fail, but falls back to the item as is.
  const Optional<TokenBuffer> flattened = without_lifetime_groups(original_item);
  const TokenBuffer& item = flattened ? *flattened : original_item;
  syntax::ParseState item_state;
  syntax::Cursor item_cursor(item, item_state, Span::call_site());
  Result<parse::Item> parsed_item = parse::parse_item(item_cursor);
  if (!parsed_item.ok()) return render_error(parsed_item.error());
  if (Status end = item_cursor.expect_end(); !end.ok()) return render_error(end.error());

  parse::Item& node = parsed_item.value();
  expand::expand(node, parsed_args.value().maybe_send);
  std::vector<Token> out;
  // The expansion of a typical trait or impl is about three times its size; growing the
  // vector step by step would move every token several times.
  out.reserve(4 * std::size_t{item.size()} + 64);
  parse::print(node, out);
  return out;
}

}  // namespace plovis
