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

Result<Receiver> parse_receiver(Cursor& c, std::vector<Attribute> attrs) {
  Receiver r;
  r.attrs = std::move(attrs);
  r.amp = c.eat_punct('&');
  if (r.amp && c.peek_lifetime()) {
    Lifetime lt;
    PLOVIS_TRY(lt, parse_lifetime(c));
    r.lifetime = std::move(lt);
  }
  r.mut_token = c.eat_keyword("mut");
  PLOVIS_TRY(r.self_token, c.expect_keyword("self"));
  if (!r.amp && c.peek_punct(':')) {
    r.colon = c.next();
    Type ty;
    PLOVIS_TRY(ty, parse_type(c));
    r.ty = std::move(ty);
  }
  return r;
}

// One argument with its attributes: a receiver, `pat: Type`, `...` or `pat: ...`.
Result<FnArg> parse_fn_arg(Cursor& c) {
  std::vector<Attribute> attrs;
  PLOVIS_TRY(attrs, parse_outer_attrs(c));
  if (peek_receiver(c)) {
    Receiver r;
    PLOVIS_TRY(r, parse_receiver(c, std::move(attrs)));
    return FnArg{std::move(r)};
  }
  if (plovis::Optional<Token3> dots = c.eat_op3("...")) {
    VariadicArg v;
    v.attrs = std::move(attrs);
    v.dots = std::move(*dots);
    return FnArg{std::move(v)};
  }
  Pat pat;
  PLOVIS_TRY(pat, parse_pat_no_top_alt(c));
  if (!c.peek_punct(':')) {
    return c.expected(
        "`:` and the argument's type (anonymous arguments of the 2015 edition are not "
        "supported: write `_: Type`)");
  }
  Token colon = c.next();
  if (plovis::Optional<Token3> dots = c.eat_op3("...")) {
    VariadicArg v;
    v.attrs = std::move(attrs);
    v.pat = std::move(pat);
    v.colon = std::move(colon);
    v.dots = std::move(*dots);
    return FnArg{std::move(v)};
  }
  TypedArg arg;
  arg.attrs = std::move(attrs);
  arg.pat = std::move(pat);
  arg.colon = std::move(colon);
  PLOVIS_TRY(arg.ty, parse_type(c));
  return FnArg{std::move(arg)};
}

Result<Punctuated<FnArg>> parse_fn_args(Cursor& in) {
  Punctuated<FnArg> args;
  while (!in.at_end()) {
    FnArg arg;
    PLOVIS_TRY(arg, parse_fn_arg(in));
    args.items.push_back(std::move(arg));
    plovis::Optional<Token> comma = in.eat_punct(',');
    if (!comma) break;
    args.puncts.push_back(std::move(*comma));
  }
  if (!in.at_end()) return in.expected("`,` or `)`");
  return args;
}

}  // namespace

// `const async unsafe extern "C" fn name<T>(self, x: T, ...) -> R where T: Copy`; `safe`
// stands for `unsafe` in extern blocks.
Result<Signature> parse_signature(Cursor& c) {
  PLOVIS_NEST(c);
  Signature sig;
  sig.const_token = c.eat_keyword("const");
  sig.async_token = c.eat_keyword("async");
  sig.safety = c.eat_keyword("unsafe");
  if (!sig.safety) sig.safety = c.eat_keyword("safe");
  if (c.peek_keyword("extern")) {
    PLOVIS_TRY(sig.abi, parse_abi(c));
  }
  PLOVIS_TRY(sig.fn_token, c.expect_keyword("fn"));
  PLOVIS_TRY(sig.ident, detail::expect_item_name(c));
  PLOVIS_TRY(sig.generics, parse_generics(c));
  PLOVIS_EXPECT_GROUP(args, c, Delimiter::Paren);
  sig.open = args.open;
  PLOVIS_TRY(sig.inputs, parse_fn_args(args.inner));
  sig.close = args.close;
  PLOVIS_TRY(sig.output, parse_return_type(c));
  PLOVIS_TRY(sig.where_clause, parse_where_clause(c));
  return sig;
}

namespace detail {

// `pub default async fn f() { }`, `fn f();`
Result<Item> parse_fn_item(Cursor& c, ItemHead head) {
  FnItem fn;
  fn.attrs = std::move(head.attrs);
  fn.vis = std::move(head.vis);
  fn.default_token = std::move(head.default_token);
  PLOVIS_TRY(fn.sig, parse_signature(c));
  if (plovis::Optional<Token> semi = c.eat_punct(';')) {
    fn.semi = std::move(semi);
  } else if (c.peek_open(Delimiter::Brace) || c.peek_invisible()) {
    Block body;
    PLOVIS_TRY(body, parse_block(c));
    fn.body = std::move(body);
  } else {
    return c.expected("`{` or `;`");
  }
  return Item{std::move(fn)};
}

}  // namespace detail
}  // namespace plovis::syntax
