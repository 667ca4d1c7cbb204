// Items: the dispatch on an item's leading keywords, the small items (const, static, type,
// mod, extern crate, extern blocks, macro items), item lists and whole files. Functions, data
// types, traits, impls and `use` have their own files (items_fn.cpp, items_adt.cpp,
// items_trait.cpp, items_use.cpp). Every form is accepted wherever Rust's grammar has it: one
// parser serves files, modules, blocks, traits, impls and extern blocks.
#include "syntax/parse/items_internal.h"
#include "syntax/parse/parse_support.h"
#include "syntax/print.h"

namespace plovis::syntax {
namespace {

using detail::ItemHead;
using detail::reject_visibility;

bool is_name(const Token* t) {
  return t != nullptr && t->is_ident() && t->text != "_" && !is_reserved_keyword(t->text);
}

// `const`, `async`, `unsafe`/`safe` and `extern "abi"` in this order, then `fn`.
bool peek_fn_start(const Cursor& c) {
  std::uint32_t n = 0;
  if (c.peek_keyword("const", n)) ++n;
  if (c.peek_keyword("async", n)) ++n;
  if (c.peek_keyword("unsafe", n) || c.peek_keyword("safe", n)) ++n;
  if (c.peek_keyword("extern", n)) {
    ++n;
    if (c.peek_literal(n)) ++n;
  }
  return c.peek_keyword("fn", n);
}

// `default` is a qualifier (not an identifier) when an item keyword follows it.
bool peek_default_qualifier(const Cursor& c) {
  if (!c.peek_keyword("default")) return false;
  for (const char* kw : {"fn", "impl", "unsafe", "const", "type", "async", "extern", "safe"}) {
    if (c.peek_keyword(kw, 1)) return true;
  }
  return false;
}

// An empty invisible group or one starting with `pub`, followed by more tokens: a `$v:vis`
// fragment in front of an item.
bool peek_visibility_group(const Cursor& c) {
  Cursor fork = c;
  plovis::Optional<Cursor::Group> g = fork.eat_group(Delimiter::None);
  if (!g || fork.at_end()) return false;
  return g->inner.at_end() || g->inner.peek_keyword("pub");
}

// Recurses once per invisible group at the head, within the parse's stack.
bool peek_item_start_at(const Cursor& c) {
  const char here = 0;
  if (c.state().stack.exhausted(&here, c.state().chain_bytes)) return false;
  const Token* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_open(Delimiter::None)) {
    if (peek_visibility_group(c)) {
      Cursor fork = c;
      fork.eat_group(Delimiter::None);
      return peek_item_start_at(fork);
    }
    // An `$i:item` fragment: its own attributes, then an item.
    Cursor fork = c;
    Cursor inner = fork.eat_group(Delimiter::None)->inner;
    std::vector<Token> scratch;
    while (inner.peek_punct('#') && inner.peek_open(Delimiter::Bracket, 1)) {
      inner.take_tree(scratch);
      inner.take_tree(scratch);
    }
    return peek_item_start_at(inner);
  }
  if (!t->is_ident()) return false;
  const std::string_view kw = t->text;
  if (kw == "pub" || kw == "fn" || kw == "struct" || kw == "enum" || kw == "type" || kw == "mod" ||
      kw == "use" || kw == "trait" || kw == "impl" || kw == "extern") {
    return true;
  }
  if (kw == "static") {
    const Token* n = c.peek(1);
    return c.peek_keyword("mut", 1) || (is_name(n) && n->text != "async");
  }
  if (kw == "const") {
    if (c.peek_open(Delimiter::Brace, 1) || c.peek_punct('|', 1) || c.peek_keyword("move", 1)) {
      return false;
    }
    if (c.peek_keyword("async", 1)) return peek_fn_start(c);
    return c.peek_ident(1);
  }
  if (kw == "async" || kw == "safe") {
    return peek_fn_start(c) || (kw == "safe" && c.peek_keyword("static", 1));
  }
  if (kw == "unsafe") {
    for (const char* next : {"fn", "impl", "trait", "extern", "auto", "mod", "static"}) {
      if (c.peek_keyword(next, 1)) return true;
    }
    return false;
  }
  if (kw == "default") return peek_default_qualifier(c);
  if (kw == "auto") return c.peek_keyword("trait", 1);
  if (kw == "union") return is_name(c.peek(1));
  if (kw == "macro_rules") return c.peek_punct('!', 1) && c.peek_ident(2);
  return false;
}

// Outer attributes and an invisible group kept as written.
Item verbatim_item(std::vector<Attribute> attrs, Cursor& c) {
  VerbatimItem v;
  for (const Attribute& a : attrs) print(a, v.tokens.tokens);
  c.take_tree(v.tokens.tokens);
  return Item{std::move(v)};
}

Status reject_default(const ItemHead& head) {
  if (!head.default_token) return ok_status();
  return SyntaxError::at("`default` is only allowed on functions, constants, types and impls",
                         head.default_token->span);
}

// `const N: u8 = 1;`, `const N: u8;` (in traits), `const _: () = ();`
Result<Item> parse_const_item(Cursor& c, ItemHead head) {
  ConstItem item;
  item.attrs = std::move(head.attrs);
  item.vis = std::move(head.vis);
  item.default_token = std::move(head.default_token);
  item.const_token = c.next();
  if (c.peek_keyword("_")) {
    item.ident = c.next();
  } else {
    PLOVIS_TRY(item.ident, detail::expect_item_name(c));
  }
  PLOVIS_TRY(item.generics, parse_generics(c));
  item.colon = c.eat_punct(':');
  if (item.colon) {
    Type ty;
    PLOVIS_TRY(ty, parse_type(c));
    item.ty = std::move(ty);
  }
  item.eq = c.eat_punct('=');
  if (item.eq) {
    Expr value;
    PLOVIS_TRY(value, parse_expr(c));
    item.value = std::move(value);
  }
  PLOVIS_TRY(item.where_clause, parse_where_clause(c));
  if (!c.peek_punct(';')) return c.expected(item.eq ? "`;`" : "`=` or `;`");
  item.semi = c.next();
  return Item{std::move(item)};
}

// `static mut X: u8 = 0;`, `safe static X: u8;` (in extern blocks)
Result<Item> parse_static_item(Cursor& c, ItemHead head) {
  StaticItem item;
  item.attrs = std::move(head.attrs);
  item.vis = std::move(head.vis);
  item.safety = c.eat_keyword("unsafe");
  if (!item.safety) item.safety = c.eat_keyword("safe");
  PLOVIS_TRY(item.static_token, c.expect_keyword("static"));
  item.mut_token = c.eat_keyword("mut");
  PLOVIS_TRY(item.ident, detail::expect_item_name(c));
  PLOVIS_TRY(item.colon, c.expect_punct(':'));
  PLOVIS_TRY(item.ty, parse_type(c));
  item.eq = c.eat_punct('=');
  if (item.eq) {
    Expr value;
    PLOVIS_TRY(value, parse_expr(c));
    item.value = std::move(value);
  }
  if (!c.peek_punct(';')) return c.expected(item.eq ? "`;`" : "`=` or `;`");
  item.semi = c.next();
  return Item{std::move(item)};
}

// `type A<T> = B<T>;`, `type Out<'a>: Tr + 'a where Self: 'a;`, `type X = impl Tr;`
Result<Item> parse_type_item(Cursor& c, ItemHead head) {
  TypeItem item;
  item.attrs = std::move(head.attrs);
  item.vis = std::move(head.vis);
  item.default_token = std::move(head.default_token);
  item.type_token = c.next();
  PLOVIS_TRY(item.ident, detail::expect_item_name(c));
  PLOVIS_TRY(item.generics, parse_generics(c));
  item.colon = c.eat_punct(':');
  if (item.colon) {
    PLOVIS_TRY(item.bounds, parse_bounds(c));
  }
  PLOVIS_TRY(item.where_clause, parse_where_clause(c));
  item.eq = c.eat_punct('=');
  if (item.eq) {
    Type ty;
    PLOVIS_TRY(ty, parse_type(c));
    item.ty = std::move(ty);
    PLOVIS_TRY(item.where_after, parse_where_clause(c));
  }
  if (!c.peek_punct(';')) return c.expected(item.eq ? "`;`" : "`=` or `;`");
  item.semi = c.next();
  return Item{std::move(item)};
}

// `mod m;`, `pub mod m { #![attr] items }`
Result<Item> parse_mod_item(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  ModItem item;
  item.attrs = std::move(head.attrs);
  item.vis = std::move(head.vis);
  item.unsafe_token = c.eat_keyword("unsafe");
  PLOVIS_TRY(item.mod_token, c.expect_keyword("mod"));
  PLOVIS_TRY(item.ident, detail::expect_item_name(c));
  if (plovis::Optional<Token> semi = c.eat_punct(';')) {
    item.semi = std::move(semi);
    return Item{std::move(item)};
  }
  if (!c.peek_open(Delimiter::Brace)) return c.expected("`{` or `;`");
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
  ModBody body;
  body.open = g.open;
  PLOVIS_CHECK(detail::parse_item_body(g.inner, body.inner_attrs, body.items));
  body.close = g.close;
  item.body = std::move(body);
  return Item{std::move(item)};
}

// `extern crate alloc;`, `extern crate self as name;`, `extern crate a as _;`
Result<Item> parse_extern_crate(Cursor& c, ItemHead head) {
  ExternCrateItem item;
  item.attrs = std::move(head.attrs);
  item.vis = std::move(head.vis);
  item.extern_token = c.next();
  item.crate_token = c.next();
  if (c.peek_keyword("self")) {
    item.ident = c.next();
  } else {
    PLOVIS_TRY(item.ident, detail::expect_item_name(c));
  }
  item.as_token = c.eat_keyword("as");
  if (item.as_token) {
    if (c.peek_keyword("_")) {
      item.rename = c.next();
    } else {
      Token rename;
      PLOVIS_TRY(rename, detail::expect_item_name(c));
      item.rename = std::move(rename);
    }
  }
  PLOVIS_TRY(item.semi, c.expect_punct(';'));
  return Item{std::move(item)};
}

// `unsafe extern "C" { #![attr] fn f(); safe static X: u8; type T; }`
Result<Item> parse_foreign_mod(Cursor& c, ItemHead head) {
  PLOVIS_NEST(c);
  PLOVIS_CHECK(reject_visibility(head.vis, "extern blocks"));
  ForeignModItem item;
  item.attrs = std::move(head.attrs);
  item.unsafe_token = c.eat_keyword("unsafe");
  plovis::Optional<Abi> abi;
  PLOVIS_TRY(abi, parse_abi(c));
  if (!abi) return c.expected("`extern`");
  item.abi = std::move(*abi);
  if (!c.peek_open(Delimiter::Brace)) return c.expected("`{`");
  PLOVIS_EXPECT_GROUP(g, c, Delimiter::Brace);
  item.open = g.open;
  PLOVIS_CHECK(detail::parse_item_body(g.inner, item.inner_attrs, item.items));
  item.close = g.close;
  return Item{std::move(item)};
}

// `macro_rules! m { }`, `m!(..);`, `a::m! { }`: a `;` follows unless the group is braced.
Result<Item> parse_macro_item(Cursor& c, ItemHead head) {
  PLOVIS_CHECK(reject_visibility(head.vis, "macro invocations"));
  MacroItem item;
  item.attrs = std::move(head.attrs);
  const bool rules = c.peek_keyword("macro_rules");
  Path path;
  PLOVIS_TRY(path, parse_path(c, PathStyle::Mod));
  if (!c.peek_punct('!')) return c.expected("`!` (a macro invocation) or an item");
  PLOVIS_TRY(item.mac, parse_macro_call_rest(c, std::move(path), rules));
  const std::vector<Token>& tokens = item.mac.tokens.tokens;
  const bool braced = !tokens.empty() && tokens.front().is_open(Delimiter::Brace);
  if (!braced) {
    Token semi;
    PLOVIS_TRY(semi, c.expect_punct(';'));
    item.semi = std::move(semi);
  }
  return Item{std::move(item)};
}

// The keyword dispatch once attributes and visibility are read.
Result<Item> parse_item_rest(Cursor& c, ItemHead head) {
  if (peek_default_qualifier(c)) head.default_token = c.next();
  const Token* t = c.peek();
  if (t == nullptr || !t->is_ident()) {
    if (t != nullptr && c.peek_op("::")) return parse_macro_item(c, std::move(head));
    // Only a statement may be empty; rustc rejects a stray `;` among items too.
    if (t != nullptr && t->is_punct(';')) return c.error("expected item, found `;`");
    return c.expected("item");
  }
  const std::string_view kw = t->text;
  if (peek_fn_start(c)) return detail::parse_fn_item(c, std::move(head));
  if (kw == "const") return parse_const_item(c, std::move(head));
  if (kw == "type") return parse_type_item(c, std::move(head));
  if (kw == "impl" || (kw == "unsafe" && c.peek_keyword("impl", 1))) {
    ImplBlock impl;
    PLOVIS_TRY(impl, detail::parse_impl_rest(c, std::move(head)));
    return Item{std::move(impl)};
  }
  PLOVIS_CHECK(reject_default(head));
  if (kw == "static" || ((kw == "unsafe" || kw == "safe") && c.peek_keyword("static", 1))) {
    return parse_static_item(c, std::move(head));
  }
  if (kw == "struct" || (kw == "union" && is_name(c.peek(1)))) {
    return detail::parse_struct_item(c, std::move(head));
  }
  if (kw == "enum") return detail::parse_enum_item(c, std::move(head));
  if (kw == "use") return detail::parse_use_item(c, std::move(head));
  if (kw == "mod" || (kw == "unsafe" && c.peek_keyword("mod", 1))) {
    return parse_mod_item(c, std::move(head));
  }
  if (kw == "extern" && c.peek_keyword("crate", 1)) return parse_extern_crate(c, std::move(head));
  if (kw == "extern" || (kw == "unsafe" && c.peek_keyword("extern", 1))) {
    return parse_foreign_mod(c, std::move(head));
  }
  if (kw == "trait" || (kw == "auto" && c.peek_keyword("trait", 1)) ||
      (kw == "unsafe" && (c.peek_keyword("trait", 1) || c.peek_keyword("auto", 1)))) {
    return detail::parse_trait_item(c, std::move(head));
  }
  if ((!is_reserved_keyword(kw) || kw == "self" || kw == "super" || kw == "crate") && kw != "_") {
    Cursor fork = c;
    if (parse_path(fork, PathStyle::Mod).ok() && fork.peek_punct('!')) {
      return parse_macro_item(c, std::move(head));
    }
  }
  return c.expected("item");
}

}  // namespace

namespace detail {

Result<Token> expect_item_name(Cursor& c) {
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && is_edition_keyword(t->text)) return c.next();
  return c.expect_ident();
}

Status reject_visibility(const Visibility& vis, const char* what) {
  if (vis.empty()) return ok_status();
  Span span = vis.group_open ? vis.group_open->span : vis.pub_token->span;
  return SyntaxError::at(std::string("visibility is not allowed on ") + what, span);
}

Status parse_item_body(Cursor& inner, std::vector<Attribute>& inner_attrs,
                       std::vector<Item>& items) {
  PLOVIS_TRY(inner_attrs, parse_inner_attrs(inner));
  PLOVIS_TRY(items, parse_items(inner));
  return ok_status();
}

}  // namespace detail

bool peek_item_start(const Cursor& c) { return peek_item_start_at(c); }

// One item with its outer attributes and visibility; an invisible group that is not a
// `$v:vis` fragment is kept whole as a VerbatimItem.
//   #[inline] pub(crate) fn f() {}
Result<Item> parse_item(Cursor& c) {
  PLOVIS_NEST(c);
  ItemHead head;
  PLOVIS_TRY(head.attrs, parse_outer_attrs(c));
  if (c.peek_invisible() && !peek_visibility_group(c))
    return verbatim_item(std::move(head.attrs), c);
  PLOVIS_TRY(head.vis, parse_visibility(c));
  return parse_item_rest(c, std::move(head));
}

// Items up to the end of the cursor.
Result<std::vector<Item>> parse_items(Cursor& c) {
  std::vector<Item> items;
  while (!c.at_end()) {
    Item item;
    PLOVIS_TRY(item, parse_item(c));
    items.push_back(std::move(item));
  }
  return items;
}

// `#![attr] items`: a whole source file.
Result<File> parse_file(Cursor& c) {
  File file;
  PLOVIS_TRY(file.inner_attrs, parse_inner_attrs(c));
  PLOVIS_TRY(file.items, parse_items(c));
  return file;
}

}  // namespace plovis::syntax
