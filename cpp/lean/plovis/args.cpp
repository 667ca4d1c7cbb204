// The attribute's argument list. Only two spellings are accepted, `#[plovis]` and
// `#[plovis(?Send)]`; every other form gets one message at the attribute, because pointing at
// a token inside a two-token grammar helps nobody more than naming both accepted forms.
#include "plovis/args.h"

namespace plovis::args {
namespace {

// `Send`, compared by text: a raw `r#Send` is another identifier and does not match.
Status parse_send_keyword(syntax::Cursor& c) {
  if (!c.peek_keyword("Send")) return c.expected("`Send`");
  c.next();
  return ok_status();
}

}  // namespace

// `?Send`, or nothing at all (then nothing is consumed).
Result<Args> try_parse(syntax::Cursor& c) {
  if (c.peek_punct('?')) {
    c.next();
    PLOVIS_CHECK(parse_send_keyword(c));
    return Args{true};
  }
  return Args{false};
}

SyntaxError error() {
  return SyntaxError::at("expected #[plovis] or #[plovis(?Send)]", Span::call_site());
}

Result<Args> parse(syntax::Cursor& c) {
  Result<Args> args = try_parse(c);
  // The keyword's own message and any leftover token are both replaced by the one error.
  if (!args.ok() || !c.at_end()) return error();
  return args;
}

}  // namespace plovis::args
