// Items: the dispatch on an item's leading keywords, the small items (const, static, type,
// mod, extern crate, extern blocks, macro items), item lists and whole files. Functions, data
// types, traits, impls and `use` have their own files (items_fn.cpp, items_adt.cpp,
// items_trait.cpp, items_use.cpp). Every form is accepted wherever Rust's grammar has it: one
// parser serves files, modules, blocks, traits, impls and extern blocks.
#include "util/string.h"
#include "util/str.h"

#include "syntax/parse/items_internal.h"
#include "syntax/parse/keywords.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

using detail::ItemHead;
using detail::reject_visibility;

bool is_item_name_token(const Token* t) {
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
  Optional<Cursor::Group> g = fork.eat_group(Delimiter::None);
  if (!g || fork.at_end()) return false;
  return g->inner.at_end() || g->inner.peek_keyword("pub");
}

// Looks through invisible groups at the head in a loop, so no depth of them can exhaust the
// stack.
bool peek_item_start_at(Cursor c) {
  const Token* t = c.peek();
  while (t != nullptr && t->is_open(Delimiter::None)) {
    if (peek_visibility_group(c)) {
      c.eat_group(Delimiter::None);
    } else {
      // An `$i:item` fragment: its own attributes, then an item.
      Cursor inner = c.eat_group(Delimiter::None)->inner;
      while (inner.peek_punct('#') && inner.peek_open(Delimiter::Bracket, 1)) {
        inner.take_tree();
        inner.take_tree();
      }
      c = inner;
    }
    t = c.peek();
  }
  if (t == nullptr) return false;
  if (!t->is_ident()) return false;
  // Asked at every statement: one lookup answers for all but the words tested below, which
  // are all in the table, as reserved or contextual words.
  const std::uint8_t classes = keywords::classes_of(t->text.view());
  if ((classes & keywords::kItem) != 0) return true;
  if (classes == 0) return false;
  const Str kw = t->text;
  if (kw == "static") {
    const Token* n = c.peek(1);
    return c.peek_keyword("mut", 1) || (is_item_name_token(n) && n->text != "async");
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
  if (kw == "union") return is_item_name_token(c.peek(1));
  if (kw == "macro_rules") return c.peek_punct('!', 1) && c.peek_ident(2);
  return false;
}

// Outer attributes and an invisible group kept as written. The attributes were parsed (their
// errors come first) but are kept as their token trees, read again from `attrs`.
bool push_verbatim_item(Parser& p, Cursor attrs, Cursor& c, const ItemHead& head) {
  p.b.rollback(head.start);
  while (attrs.position() < c.position()) p.take_tree(attrs, Role::Tokens);
  p.take_tree(c, Role::Tokens);
  p.b.finish(Kind::VerbatimItem, head.start, head.role);
  return true;
}

bool reject_default(Parser& p, const ItemHead& head) {
  if (!head.default_token) return true;
  return p.fail(SyntaxError::at("`default` is only allowed on functions, constants, types and impls",
                                p.tree().token(*head.default_token).span));
}

// The `;` ending an item of `kind`, then the item node. `what` is what was expected instead.
bool finish_item_with_semi(Parser& p, Cursor& c, Kind kind, const ItemHead& head,
                           const char* what) {
  if (!c.peek_punct(';')) return p.fail_expected(c, what);
  p.take(c, Role::Semi);
  p.b.finish(kind, head.start, head.role);
  return true;
}

// `const N: u8 = 1;`, `const N: u8;` (in traits), `const _: () = ();`
bool parse_const_item(Parser& p, Cursor& c, const ItemHead& head) {
  p.take(c, Role::ConstToken);
  if (c.peek_keyword("_")) {
    p.take(c, Role::Ident);
  } else if (!detail::expect_item_name(p, c, Role::Ident)) {
    return false;
  }
  if (!parse_generics(p, c, Role::Generics)) return false;
  if (p.eat_punct(c, ':', Role::Colon) && !parse_type(p, c, Role::Ty)) return false;
  const bool eq = p.eat_punct(c, '=', Role::Eq);
  if (eq && !parse_expr(p, c, Role::Value)) return false;
  if (!parse_where_clause(p, c, Role::WhereClause)) return false;
  return finish_item_with_semi(p, c, Kind::ConstItem, head, eq ? "`;`" : "`=` or `;`");
}

// `static mut X: u8 = 0;`, `safe static X: u8;` (in extern blocks)
bool parse_static_item(Parser& p, Cursor& c, const ItemHead& head) {
  if (!p.eat_keyword(c, "unsafe", Role::Safety)) p.eat_keyword(c, "safe", Role::Safety);
  if (!p.expect_keyword(c, "static", Role::StaticToken)) return false;
  p.eat_keyword(c, "mut", Role::MutToken);
  if (!detail::expect_item_name(p, c, Role::Ident) || !p.expect_punct(c, ':', Role::Colon) ||
      !parse_type(p, c, Role::Ty)) {
    return false;
  }
  const bool eq = p.eat_punct(c, '=', Role::Eq);
  if (eq && !parse_expr(p, c, Role::Value)) return false;
  return finish_item_with_semi(p, c, Kind::StaticItem, head, eq ? "`;`" : "`=` or `;`");
}

// `type A<T> = B<T>;`, `type Out<'a>: Tr + 'a where Self: 'a;`, `type X = impl Tr;`
bool parse_type_item(Parser& p, Cursor& c, const ItemHead& head) {
  p.take(c, Role::TypeToken);
  if (!detail::expect_item_name(p, c, Role::Ident) || !parse_generics(p, c, Role::Generics)) {
    return false;
  }
  if (p.eat_punct(c, ':', Role::Colon) && !parse_bounds(p, c, Role::Bounds)) return false;
  if (!parse_where_clause(p, c, Role::WhereClause)) return false;
  const bool eq = p.eat_punct(c, '=', Role::Eq);
  if (eq && (!parse_type(p, c, Role::Ty) || !parse_where_clause(p, c, Role::WhereAfter))) {
    return false;
  }
  return finish_item_with_semi(p, c, Kind::TypeItem, head, eq ? "`;`" : "`=` or `;`");
}

// `mod m;`, `pub mod m { #![attr] items }`
bool parse_mod_item(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  p.eat_keyword(c, "unsafe", Role::UnsafeToken);
  if (!p.expect_keyword(c, "mod", Role::ModToken) ||
      !detail::expect_item_name(p, c, Role::Ident)) {
    return false;
  }
  if (!p.eat_punct(c, ';', Role::Semi)) {
    if (!c.peek_open(Delimiter::Brace)) return p.fail_expected(c, "`{` or `;`");
    const Builder::Checkpoint body = p.b.start();
    Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Brace, Role::Open);
    if (!g || !detail::parse_item_body(p, g->inner)) return false;
    p.b.token(g->close, Role::Close);
    p.b.finish(Kind::ModBody, body, Role::Body);
  }
  p.b.finish(Kind::ModItem, head.start, head.role);
  return true;
}

// `extern crate alloc;`, `extern crate self as name;`, `extern crate a as _;`
bool parse_extern_crate(Parser& p, Cursor& c, const ItemHead& head) {
  p.take(c, Role::ExternToken);
  p.take(c, Role::CrateToken);
  if (c.peek_keyword("self")) {
    p.take(c, Role::Ident);
  } else if (!detail::expect_item_name(p, c, Role::Ident)) {
    return false;
  }
  if (p.eat_keyword(c, "as", Role::AsToken)) {
    if (c.peek_keyword("_")) {
      p.take(c, Role::Rename);
    } else if (!detail::expect_item_name(p, c, Role::Rename)) {
      return false;
    }
  }
  if (!p.expect_punct(c, ';', Role::Semi)) return false;
  p.b.finish(Kind::ExternCrateItem, head.start, head.role);
  return true;
}

// `{ #![attr] items }` closing an extern block, a trait or an impl: Open, the body, Close.
bool parse_braced_item_body(Parser& p, Cursor& c) {
  Optional<Cursor::Group> g = p.expect_group(c, Delimiter::Brace, Role::Open);
  if (!g || !detail::parse_item_body(p, g->inner)) return false;
  p.b.token(g->close, Role::Close);
  return true;
}

// `unsafe extern "C" { #![attr] fn f(); safe static X: u8; type T; }`
bool parse_foreign_mod(Parser& p, Cursor& c, const ItemHead& head) {
  PLOVIS_NEST(p, c);
  if (!reject_visibility(p, head, "extern blocks")) return false;
  p.eat_keyword(c, "unsafe", Role::UnsafeToken);
  const std::uint32_t before = p.b.size();
  if (!parse_abi(p, c, Role::Abi)) return false;
  if (p.b.size() == before) return p.fail_expected(c, "`extern`");
  if (!c.peek_open(Delimiter::Brace)) return p.fail_expected(c, "`{`");
  if (!parse_braced_item_body(p, c)) return false;
  p.b.finish(Kind::ForeignModItem, head.start, head.role);
  return true;
}

// `macro_rules! m { }`, `m!(..);`, `a::m! { }`: a `;` follows unless the group is braced.
bool parse_macro_item(Parser& p, Cursor& c, const ItemHead& head) {
  if (!reject_visibility(p, head, "macro invocations")) return false;
  const bool rules = c.peek_keyword("macro_rules");
  const Builder::Checkpoint mac = p.b.start();
  if (!parse_path(p, c, PathStyle::Mod, Role::Path)) return false;
  if (!c.peek_punct('!')) return p.fail_expected(c, "`!` (a macro invocation) or an item");
  if (!parse_macro_call_rest(p, c, mac, rules, Role::Mac)) return false;
  // The macro's group is the MacroCall's last child.
  const Children parts = p.tree().children(p.b.last().ref);
  const bool braced = p.tree().token(parts[parts.size() - 1].ref).is_open(Delimiter::Brace);
  if (!braced && !p.expect_punct(c, ';', Role::Semi)) return false;
  p.b.finish(Kind::MacroItem, head.start, head.role);
  return true;
}

// Whether a word may start the path of a macro item: `m!`, `self::m!`, but not `_`.
bool may_start_macro_path(Str kw) {
  return (!is_reserved_keyword(kw) || kw == "self" || kw == "super" || kw == "crate") &&
         kw != "_";
}

// The keyword dispatch once attributes and visibility are read.
bool parse_item_rest(Parser& p, Cursor& c, ItemHead head) {
  if (peek_default_qualifier(c)) {
    head.default_token = c.position();
    p.take(c, Role::DefaultToken);
  }
  const Token* t = c.peek();
  if (t == nullptr || !t->is_ident()) {
    if (t != nullptr && c.peek_op("::")) return parse_macro_item(p, c, head);
    // Only a statement may be empty; rustc rejects a stray `;` among items too.
    if (t != nullptr && t->is_punct(';')) return p.fail(c.error("expected item, found `;`"));
    return p.fail_expected(c, "item");
  }
  const Str kw = t->text;
  if (peek_fn_start(c)) return detail::parse_fn_item(p, c, head);
  if (kw == "const") return parse_const_item(p, c, head);
  if (kw == "type") return parse_type_item(p, c, head);
  if (kw == "impl" || (kw == "unsafe" && c.peek_keyword("impl", 1))) {
    return detail::parse_impl_rest(p, c, head);
  }
  if (!reject_default(p, head)) return false;
  if (kw == "static" || ((kw == "unsafe" || kw == "safe") && c.peek_keyword("static", 1))) {
    return parse_static_item(p, c, head);
  }
  if (kw == "struct" || (kw == "union" && is_item_name_token(c.peek(1)))) {
    return detail::parse_struct_item(p, c, head);
  }
  if (kw == "enum") return detail::parse_enum_item(p, c, head);
  if (kw == "use") return detail::parse_use_item(p, c, head);
  if (kw == "mod" || (kw == "unsafe" && c.peek_keyword("mod", 1))) {
    return parse_mod_item(p, c, head);
  }
  if (kw == "extern" && c.peek_keyword("crate", 1)) return parse_extern_crate(p, c, head);
  if (kw == "extern" || (kw == "unsafe" && c.peek_keyword("extern", 1))) {
    return parse_foreign_mod(p, c, head);
  }
  if (kw == "trait" || (kw == "auto" && c.peek_keyword("trait", 1)) ||
      (kw == "unsafe" && (c.peek_keyword("trait", 1) || c.peek_keyword("auto", 1)))) {
    return detail::parse_trait_item(p, c, head);
  }
  if (may_start_macro_path(kw)) {
    // Only a path followed by `!` is a macro item; the path is read again by the item.
    const Parser::Saved s = p.save();
    Cursor fork = c;
    const bool macro = parse_path(p, fork, PathStyle::Mod, Role::Path) && fork.peek_punct('!');
    p.restore(s);
    if (macro) return parse_macro_item(p, c, head);
  }
  return p.fail_expected(c, "item");
}

}  // namespace

namespace detail {

bool expect_item_name(Parser& p, Cursor& c, Role role) {
  const Token* t = c.peek();
  if (t != nullptr && t->is_ident() && is_edition_keyword(t->text)) {
    p.take(c, role);
    return true;
  }
  return p.expect_ident(c, role);
}

bool reject_visibility(Parser& p, const ItemHead& head, const char* what) {
  if (head.vis == kNoVisibility) return true;
  const Children parts = p.tree().children(p.b.at(head.vis).ref);
  if (!parts.empty()) {
    // The first part is the `$v:vis` group's opening or the `pub`.
    return p.fail(SyntaxError::at(String("visibility is not allowed on ") + what,
                                  p.tree().token(parts[0].ref).span));
  }
  // Only a `default` can have been pushed after the visibility.
  Optional<Child> after;
  if (p.b.size() > head.vis + 1) after = p.b.pop();
  p.b.pop();
  if (after) p.b.push(*after);
  return true;
}

bool parse_item_body(Parser& p, Cursor& inner) {
  return parse_inner_attrs(p, inner, Role::InnerAttrs) && parse_items(p, inner, Role::Items);
}

}  // namespace detail

bool peek_item_start(const Cursor& c) { return peek_item_start_at(c); }

// One item with its outer attributes and visibility; an invisible group that is not a
// `$v:vis` fragment is kept whole as a VerbatimItem.
//   #[inline] pub(crate) fn f() {}
bool parse_item(Parser& p, Cursor& c, Role role) {
  PLOVIS_NEST(p, c);
  ItemHead head;
  head.start = p.b.start();
  head.role = role;
  const Cursor attrs = c;
  if (!parse_outer_attrs(p, c, Role::Attrs)) return false;
  if (c.peek_invisible() && !peek_visibility_group(c)) return push_verbatim_item(p, attrs, c, head);
  head.vis = p.b.size();
  if (!parse_visibility(p, c, Role::Vis)) return false;
  return parse_item_rest(p, c, head);
}

// Items up to the end of the cursor.
bool parse_items(Parser& p, Cursor& c, Role role) {
  while (!c.at_end()) {
    if (!parse_item(p, c, role)) return false;
  }
  return true;
}

// `#![attr] items`: a whole source file.
bool parse_file(Parser& p, Cursor& c, Role role) {
  const Builder::Checkpoint cp = p.b.start();
  if (!parse_inner_attrs(p, c, Role::InnerAttrs) || !parse_items(p, c, Role::Items)) return false;
  p.b.finish(Kind::File, cp, role);
  return true;
}

}  // namespace plovis::syntax
