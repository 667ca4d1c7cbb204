// Function signatures and their arguments: qualifiers, receivers, typed arguments and C
// variadics; and function items, with a body or, in traits and extern blocks, a `;`.
#include "syntax/parse/items_internal.h"

namespace plovis::syntax {
namespace {

// Whether a receiver starts here: `self`, `mut self`, `&self`, `&mut self`, `&'a self`,
// `&'a mut self` (but not the path `self::x`).
bool peek_receiver(const Cursor& c) {
  std::uint32_t n = 0;
  if (c.peek_punct('&')) {
    n = 1;
    if (c.peek_lifetime(n)) n += 2;
  }
  if (c.peek_keyword("mut", n)) ++n;
  if (!c.peek_keyword("self", n)) return false;
  const Token* after = c.peek(n + 1);
  return after == nullptr || !(after->is_punct(':') && after->joint() && c.peek_punct(':', n + 2));
}

// The receiver after its attributes: `&'a mut self`, `mut self: Box<Self>`.
bool parse_receiver(Parser& p, Cursor& c) {
  const bool amp = p.eat_punct(c, '&', Role::Amp);
  if (amp && c.peek_lifetime() && !parse_lifetime(p, c, Role::Lifetime)) return false;
  p.eat_keyword(c, "mut", Role::MutToken);
  if (!p.expect_keyword(c, "self", Role::SelfToken)) return false;
  if (!amp && p.eat_punct(c, ':', Role::Colon) && !parse_type(p, c, Role::Ty)) return false;
  return true;
}

// One argument with its attributes: a receiver, `pat: Type`, `...` or `pat: ...`.
bool parse_fn_arg(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  if (peek_receiver(c)) {
    if (!parse_receiver(p, c)) return false;
    p.b.finish(Kind::Receiver, cp, role);
    return true;
  }
  if (p.eat_op(c, "...", Role::Dots)) {
    p.b.finish(Kind::VariadicArg, cp, role);
    return true;
  }
  if (!parse_pat_no_top_alt(p, c, Role::Pat)) return false;
  if (!c.peek_punct(':')) {
    return p.fail_expected(c, 
        "`:` and the argument's type (anonymous arguments of the 2015 edition are not "
        "supported: write `_: Type`)");
  }
  p.take(c, Role::Colon);
  if (p.eat_op(c, "...", Role::Dots)) {
    p.b.finish(Kind::VariadicArg, cp, role);
    return true;
  }
  if (!parse_type(p, c, Role::Ty)) return false;
  p.b.finish(Kind::TypedArg, cp, role);
  return true;
}

bool parse_fn_args(Parser& p, Cursor& in) {
  while (!in.at_end()) {
    if (!parse_fn_arg(p, in, Role::Inputs)) return false;
    if (!p.eat_punct(in, ',', Role::Sep)) break;
  }
  if (!in.at_end()) return p.fail_expected(in, "`,` or `)`");
  return true;
}

}  // namespace

// `const async unsafe extern "C" fn name<T>(self, x: T, ...) -> R where T: Copy`; `safe`
// stands for `unsafe` in extern blocks.
bool parse_signature(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  const Builder::Checkpoint cp = p.b.start();
  p.eat_keyword(c, "const", Role::ConstToken);
  p.eat_keyword(c, "async", Role::AsyncToken);
  if (!p.eat_keyword(c, "unsafe", Role::Safety)) p.eat_keyword(c, "safe", Role::Safety);
  if (c.peek_keyword("extern") && !parse_abi(p, c, Role::Abi)) return false;
  if (!p.expect_keyword(c, "fn", Role::FnToken) || !detail::expect_item_name(p, c, Role::Ident) ||
      !parse_generics(p, c, Role::Generics)) {
    return false;
  }
  Optional<Cursor::Group> args = p.expect_group(c, Delimiter::Paren, Role::Open);
  if (!args || !parse_fn_args(p, args->inner)) return false;
  p.b.token(args->close, Role::Close);
  if (!parse_return_type(p, c, Role::Output) || !parse_where_clause(p, c, Role::WhereClause)) {
    return false;
  }
  p.b.finish(Kind::Signature, cp, role);
  return true;
}

namespace detail {

// `pub default async fn f() { }`, `fn f();`
bool parse_fn_item(Parser& p, Cursor& c, const ItemHead& head) {
  if (!parse_signature(p, c, Role::Sig)) return false;
  if (!p.eat_punct(c, ';', Role::Semi)) {
    if (!c.peek_open(Delimiter::Brace) && !c.peek_invisible()) {
      return p.fail_expected(c, "`{` or `;`");
    }
    if (!parse_block(p, c, Role::Body)) return false;
  }
  p.b.finish(Kind::FnItem, head.start, head.role);
  return true;
}

}  // namespace detail
}  // namespace plovis::syntax
