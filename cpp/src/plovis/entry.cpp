// The attribute's whole pipeline: arguments, item, expansion, printing. Both streams are parsed
// whole, with the call site as the span of "end of input", and the first error becomes the
// only output: a `::core::compile_error!` in place of the item.
#include "plovis/entry.h"

#include <cstddef>

#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/parse.h"
#include "plovis/render_error.h"

namespace plovis {

std::vector<Token> run_attribute(const TokenBuffer& args, const TokenBuffer& item) {
  // The arguments come first: with both wrong, only the argument error is reported.
  syntax::ParseState args_state;
  syntax::Cursor args_cursor(args, args_state, Span::call_site());
  Result<args::Args> parsed_args = args::parse(args_cursor);
  if (!parsed_args.ok()) return render_error(parsed_args.error());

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
