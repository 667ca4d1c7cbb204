// The parser of paths, types, generic arguments and parameters, bounds, where clauses,
// attributes, visibilities and ABIs: golden tree dumps and errors (cpp/testdata/parse), round
// trips over a broad table of inputs, and the nesting limit.
//
// Inputs are Rust text lexed by the text lexer, with two additions a text cannot spell: `«..»`
// is an invisible group (as a `$t:ty` fragment arrives) and `$crate` is one identifier (as the
// compiler hands it to a macro). Each case names its entry point before a colon:
// `=== type: reference with lifetime`.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "golden.h"
#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/print.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token_buffer.h"

namespace plovis::syntax {
namespace {

struct Lexed {
  TokenBuffer buffer;
  SourceMap map;
};

// Lexes `text`, turning `«`/`»` into invisible group delimiters and `$` `crate` into `$crate`.
Lexed lex_input(std::string text) {
  std::set<std::uint32_t> invisible;
  for (const char* mark : {"\xC2\xAB", "\xC2\xBB"}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      bool open = mark[1] == '\xAB';
      // Two bytes for two bytes, so every other offset stays where it was.
      text.replace(at, 2, open ? "( " : " )");
      invisible.insert(static_cast<std::uint32_t>(open ? at : at + 1));
    }
  }
  Lexed out;
  Result<std::vector<Token>> tokens = lex(text, out.map);
  EXPECT_TRUE(tokens.ok()) << text << ": " << (tokens.ok() ? "" : tokens.error().message);
  std::vector<Token> merged;
  if (tokens.ok()) {
    for (Token& t : tokens.value()) {
      if (t.is_open() || t.is_close()) {
        plovis::Optional<Position> p = out.map.position(t.span);
        if (p && invisible.count(p->offset) != 0) t.delimiter = Delimiter::None;
      }
      if (t.is_ident("crate") && !merged.empty() && merged.back().is_punct('$')) {
        Span dollar = merged.back().span;
        merged.back() = t;
        merged.back().text = "$crate";
        merged.back().span = dollar;
        continue;
      }
      merged.push_back(std::move(t));
    }
  }
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(std::move(merged));
  EXPECT_TRUE(buffer.has_value()) << text;
  if (buffer) out.buffer = std::move(*buffer);
  return out;
}

std::string where(const SyntaxError& e, const SourceMap& map) {
  if (e.start == Span::call_site()) return "at end";
  plovis::Optional<Position> p = map.position(e.start);
  if (!p) return span_text(e.start);
  return std::to_string(p->line) + ":" + std::to_string(p->column);
}

std::string dump_list_tokens(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) out += token_text(t) + "\n";
  return out;
}

// What a parse produced: a dump and the printed tokens, or an error.
struct Parsed {
  bool ok = false;
  std::string tree;
  std::vector<Token> printed;
  std::string error;
};

template <typename T>
void dump_value(const T& node, Parsed& out) {
  out.tree += dump(node);
  print(node, out.printed);
}
template <typename T>
void dump_value(const plovis::Optional<T>& node, Parsed& out) {
  if (node) {
    dump_value(*node, out);
  } else {
    out.tree += "(none)\n";
  }
}
template <typename T>
void dump_value(const std::vector<T>& nodes, Parsed& out) {
  if (nodes.empty()) out.tree += "(none)\n";
  for (const T& n : nodes) dump_value(n, out);
}
template <typename T>
void dump_value(const Punctuated<T>& list, Parsed& out) {
  if (list.empty()) out.tree += "(none)\n";
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    dump_value(list.items[i], out);
    if (i < list.puncts.size()) {
      out.tree += token_text(list.puncts[i]) + "\n";
      out.printed.push_back(list.puncts[i]);
    }
  }
}

// Runs one parse function: fills `out` on success, returns the error otherwise.
using Entry = std::function<plovis::Optional<SyntaxError>(Cursor&, Parsed&)>;

template <typename F>
Entry entry(F parse) {
  return [parse](Cursor& c, Parsed& out) -> plovis::Optional<SyntaxError> {
    auto r = parse(c);
    if (!r.ok()) return std::move(r).error();
    dump_value(r.value(), out);
    out.ok = true;
    return std::nullopt;
  };
}

const std::map<std::string, Entry>& entries() {
  static const std::map<std::string, Entry> table = {
      {"type", entry([](Cursor& c) { return parse_type(c); })},
      {"type_nb", entry([](Cursor& c) { return parse_type_no_bounds(c); })},
      {"path_type", entry([](Cursor& c) { return parse_path(c, PathStyle::Type); })},
      {"path_expr", entry([](Cursor& c) { return parse_path(c, PathStyle::Expr); })},
      {"path_mod", entry([](Cursor& c) { return parse_path(c, PathStyle::Mod); })},
      {"qpath_type", entry([](Cursor& c) { return parse_qualified_path(c, PathStyle::Type); })},
      {"qpath_expr", entry([](Cursor& c) { return parse_qualified_path(c, PathStyle::Expr); })},
      {"args", entry([](Cursor& c) { return parse_angle_bracketed_args(c, false); })},
      {"turbofish", entry([](Cursor& c) { return parse_angle_bracketed_args(c, true); })},
      {"ret", entry([](Cursor& c) { return parse_return_type(c); })},
      {"bounds", entry([](Cursor& c) { return parse_bounds(c); })},
      {"binder", entry([](Cursor& c) { return parse_bound_lifetimes(c); })},
      {"generics", entry([](Cursor& c) { return parse_generics(c); })},
      {"where", entry([](Cursor& c) { return parse_where_clause(c); })},
      {"abi", entry([](Cursor& c) { return parse_abi(c); })},
      {"outer_attrs", entry([](Cursor& c) { return parse_outer_attrs(c); })},
      {"inner_attrs", entry([](Cursor& c) { return parse_inner_attrs(c); })},
      {"vis", entry([](Cursor& c) { return parse_visibility(c); })},
      {"lifetime", entry([](Cursor& c) { return parse_lifetime(c); })},
      {"macro", entry([](Cursor& c) -> Result<MacroCall> {
         Result<Path> path = parse_path(c, PathStyle::Mod);
         if (!path.ok()) return std::move(path).error();
         return parse_macro_call_rest(c, std::move(path).value(), true);
       })},
  };
  return table;
}

// Parses `input` with the entry point `tag`. Tokens the parse left are listed after the tree
// (`rest:`), and the printed tree must give back exactly the tokens it consumed.
Parsed run_parse(const std::string& tag, const std::string& input) {
  Parsed out;
  auto it = entries().find(tag);
  if (it == entries().end()) {
    ADD_FAILURE() << "unknown entry point `" << tag << "`";
    return out;
  }
  Lexed lexed = lex_input(input);
  ParseState state;
  Cursor c(lexed.buffer, state);
  plovis::Optional<SyntaxError> error = it->second(c, out);
  EXPECT_EQ(state.chain_bytes, 0u) << input;
  if (error) {
    out.error = where(*error, lexed.map) + ": " + error->message;
    return out;
  }
  std::vector<Token> consumed(lexed.buffer.tokens().begin(),
                              lexed.buffer.tokens().begin() + c.position());
  EXPECT_EQ(out.printed.size(), consumed.size())
      << tag << ": " << input << "\nprinted:\n" << dump_list_tokens(out.printed);
  for (std::size_t i = 0; i < consumed.size() && i < out.printed.size(); ++i) {
    EXPECT_TRUE(same_token(consumed[i], out.printed[i]))
        << tag << ": " << input << ": token " << i << " printed as " << token_text(out.printed[i])
        << ", read as " << token_text(consumed[i]);
  }
  if (!c.at_end()) {
    std::vector<Token> rest(lexed.buffer.tokens().begin() + c.position(),
                            lexed.buffer.tokens().end());
    out.tree += "rest: " + tokens_to_source(rest) + "\n";
  }
  return out;
}

// The entry point named before the colon of a case name.
std::string tag_of(const std::string& name) { return name.substr(0, name.find(':')); }

void check_file(const std::string& path, bool must_fail) {
  testing::check_golden_file(path, [must_fail, path](const testing::GoldenCase& gc) {
    Parsed p = run_parse(tag_of(gc.name), gc.input);
    std::map<std::string, std::string> sections;
    if (p.ok) sections["tree"] = p.tree;
    if (!p.ok) sections["error"] = p.error;
    EXPECT_EQ(p.ok, !must_fail) << path << ": case '" << gc.name << "'"
                                << (p.ok ? "" : ": " + p.error);
    return sections;
  });
}

TEST(ParseTypes, GoldenTypes) { check_file("parse/types.txt", false); }
TEST(ParseTypes, GoldenPaths) { check_file("parse/paths.txt", false); }
TEST(ParseTypes, GoldenGenerics) { check_file("parse/generics.txt", false); }
TEST(ParseTypes, GoldenAttrs) { check_file("parse/attrs.txt", false); }
TEST(ParseTypes, GoldenErrors) { check_file("parse/fail_types.txt", true); }


struct Case {
  const char* tag;
  const char* input;
};

// Each parses whole and prints back token for token (run_parse checks the printing).
const Case kRoundTrips[] = {
    {"type", "u8"},
    {"type", "Self"},
    {"type", "self::A"},
    {"type", "super::super::A"},
    {"type", "crate::a::B<'static>"},
    {"type", "$crate::Foo"},
    {"type", "r#type::r#match"},
    {"type", "std::collections::HashMap<String, Vec<Option<&'a [u8]>>>"},
    {"type", "Vec<Vec<Vec<u8>>>"},
    {"type", "Vec::<u8>"},
    {"type", "&'_ str"},
    {"type", "&'static mut &&mut T"},
    {"type", "*const [u8; 3]"},
    {"type", "*mut *const ()"},
    {"type", "[[u8; 4]; N]"},
    {"type", "[u8; N + 1]"},
    {"type", "[u8; { N }]"},
    {"type", "[u8; size_of::<T>()]"},
    {"type", "(u8, (u16, (u32,)), [(); 0])"},
    {"type", "(dyn Fn() + Send + 'static)"},
    {"type", "!"},
    {"type", "Result<!, E>"},
    {"type", "_"},
    {"type", "Vec<_>"},
    {"type", "impl Fn(&str) -> Result<(), E> + Send"},
    {"type", "impl ?Sized + Tr"},
    {"type", "impl Iterator<Item: Clone + 'a>"},
    {"type", "impl for<'a> Fn(&'a u8) -> &'a u8"},
    {"type", "impl use<> + Sized"},
    {"type", "impl Sized + use<'a, Self, T>"},
    {"type", "impl ~const Tr + const Tr + async Fn()"},
    {"type", "dyn for<'a> Tr<'a> + Send"},
    {"type", "dyn (Tr) + (?Sized)"},
    {"type", "dyn ::std::error::Error"},
    {"type", "Box<dyn Error + Send + Sync + 'static>"},
    {"type", "Box<Fn(u8) -> u8 + Send>"},
    {"type", "Box<(Tr + 'a)>"},
    {"type", "Box<FnMut() -> Box<dyn Iterator<Item = u8>> + 'a>"},
    {"type", "&(Any + Send)"},
    {"type", "fn()"},
    {"type", "fn(u8) -> fn(u16) -> u32"},
    {"type", "unsafe fn(*mut u8)"},
    {"type", "extern \"C\" fn(i32, ...) -> i32"},
    {"type", "unsafe extern \"system\" fn(_: u8, r#in: u16,)"},
    {"type", "for<'a, 'b> fn(&'a u8, &'b u8) -> &'a u8"},
    {"type", "fn(#[cfg(x)] a: u8, #[attr] ...)"},
    {"type", "fn() -> !"},
    {"type", "Option<fn() -> u8>"},
    {"type", "<T as Trait>::Assoc"},
    {"type", "<T>::Assoc"},
    {"type", "<<T as A>::B as C>::D"},
    {"type", "<Vec<u8> as IntoIterator>::IntoIter"},
    {"type", "<F as FnOnce(u8) -> u8>::Output"},
    {"type", "<T as Tr<'a, U>>::Out<'b, V>"},
    {"type", "Foo<<T as Tr>::X>"},
    {"type", "T::Assoc::Deeper"},
    {"type", "Self::Item<'a>"},
    {"type", "Foo<'a, 'b, T, 3, { N * 2 }, -1, 'c', b'x', \"s\", false>"},
    {"type", "Foo<{ N }, {3}>"},
    {"type", "Foo<Item = u8, Item<'a> = &'a u8, Item: Clone, N = 3, M = { 1 + 2 }>"},
    {"type", "Foo<T = Vec<u8>>"},
    {"type", "Fn() -> u8"},
    {"type", "FnOnce(u8, u16,) -> (u8, u16)"},
    {"type", "m!()"},
    {"type", "m![a; b]"},
    {"type", "a::m! { x }"},
    {"type", "Vec<m!(u8)>"},
    {"type", "«u8»"},
    {"type", "&«u8»"},
    {"type", "Vec<«u8»>"},
    {"type", "«Vec<«u8»>»"},
    {"type", "[«u8»; «N»]"},
    {"type", "dyn «Tr» + «Send»"},
    {"type", "Box<dyn Fn(&mut Formatter<'_>) -> fmt::Result + Send + Sync + 'static>"},
    {"type", "Pin<Box<dyn Future<Output = Result<T, E>> + Send + 'async_trait>>"},
    {"type_nb", "&dyn Tr"},
    {"type_nb", "impl Tr"},
    {"type_nb", "dyn Fn(u8) -> u8"},
    {"type_nb", "(dyn A + B)"},
    {"path_expr", "a::b::c"},
    {"path_expr", "::a"},
    {"path_expr", "Vec::<Vec<u8>>::with_capacity"},
    {"path_expr", "f::<'a, T, 3>"},
    {"path_expr", "size_of::<T>"},
    {"path_expr", "Self"},
    {"path_expr", "super::f"},
    {"path_type", "Vec<T>"},
    {"path_type", "Vec::<T>"},
    {"path_type", "Fn(u8)"},
    {"path_mod", "std::io"},
    {"path_mod", "crate::a::b"},
    {"qpath_expr", "<T as Default>::default"},
    {"qpath_expr", "<T>::f::<u8>"},
    {"qpath_expr", "<Vec<u8>>::new"},
    {"qpath_expr", "<Self as Tr<T>>::CONST"},
    {"qpath_expr", "<[T; N] as Tr>::f"},
    {"qpath_expr", "<dyn Tr + Send as Tr2>::f"},
    {"qpath_expr", "<&'a T>::f"},
    {"qpath_type", "<T as Tr>::A<B>::C"},
    {"args", "<T, U,>"},
    {"args", "<'a>"},
    {"args", "<Item = impl Tr>"},
    {"args", "<N = { N }, T = u8>"},
    {"args", "<Item<T> = u8>"},
    {"args", "<Item<'a, T>: Tr + 'a>"},
    {"args", "<Output: ?Sized>"},
    {"turbofish", "::<>"},
    {"ret", "-> u8"},
    {"ret", "-> impl Iterator<Item = u8> + '_"},
    {"ret", "-> dyn Tr + Send"},
    {"ret", "-> Result<(), Box<dyn Error>>"},
    {"bounds", "Clone"},
    {"bounds", "'a"},
    {"bounds", "'a + 'b +"},
    {"bounds", "Tr<u8> + Tr2<Item = u8> + ?Sized"},
    {"bounds", "for<'a> Fn(&'a u8) -> &'a u8 + Send"},
    {"bounds", "(for<'a> Fn(&'a u8))"},
    {"bounds", "~const PartialEq"},
    {"bounds", "use<'a, T>"},
    {"bounds", "«Tr»"},
    {"bounds", "«::std::fmt::Debug» + 'a"},
    {"bounds", "Iterator<Item: Clone>"},
    {"bounds", "Fn() -> impl Tr"},
    {"binder", "for<>"},
    {"binder", "for<'a,>"},
    {"binder", "for<'a, T>"},
    {"generics", "<>"},
    {"generics", "<'a>"},
    {"generics", "<'a, 'b: 'a,>"},
    {"generics", "<'a:>"},
    {"generics", "<T>"},
    {"generics", "<T: ?Sized>"},
    {"generics", "<T: Tr<'a> + 'a, U = T>"},
    {"generics", "<T: Iterator<Item = Vec<u8>>>"},
    {"generics", "<T: Fn() -> Vec<u8>>"},
    {"generics", "<T = Vec<Vec<u8>>>"},
    {"generics", "<const N: usize>"},
    {"generics", "<const N: usize = 3>"},
    {"generics", "<const N: usize = { 3 + 4 }>"},
    {"generics", "<const N: bool = true>"},
    {"generics", "<const N: usize = M>"},
    {"generics", "<#[cfg(a)] 'a, #[cfg(b)] T, #[cfg(c)] const N: u8>"},
    {"generics", "<T: for<'a> Fn(&'a u8)>"},
    {"generics", "<T: ~const Tr + const Tr>"},
    {"where", "where"},
    {"where", "where T: Clone"},
    {"where", "where T: Clone,"},
    {"where", "where T:"},
    {"where", "where 'a: 'b + 'c,"},
    {"where", "where 'a:"},
    {"where", "where for<'a> &'a T: IntoIterator<Item = &'a u8>"},
    {"where", "where <T as Tr>::A: Clone, Vec<T>: Debug"},
    {"where", "where Self: Sized + 'static, [T; N]: Default, (A, B): Tr, fn(u8): Tr"},
    {"where", "where T::Item: Tr, F: FnMut(u8) -> u8 + Send"},
    {"where", "where «T»: «Tr»"},
    {"abi", "extern"},
    {"abi", "extern \"C\""},
    {"abi", "extern \"C-unwind\""},
    {"abi", "extern r\"C\""},
    {"outer_attrs", "#[a]"},
    {"outer_attrs", "#[a::b(c = \"d\", e)]"},
    {"outer_attrs", "#[doc = \"text\"] #[doc(hidden)]"},
    {"outer_attrs", "#[derive(Debug, Clone)] #[serde(rename_all = \"camelCase\")]"},
    {"outer_attrs", "#[cfg(all(unix, not(target_os = \"linux\")))]"},
    {"outer_attrs", "#[unsafe(export_name = \"x\")]"},
    {"outer_attrs", "#[r#try]"},
    {"outer_attrs", "#[«a = 1»]"},
    {"outer_attrs", "#[]"},
    {"outer_attrs", "#[path::to<T>]"},
    {"inner_attrs", "#![no_std]"},
    {"inner_attrs", "#![cfg_attr(docsrs, feature(doc_cfg))] #![deny(missing_docs)]"},
    {"vis", "pub"},
    {"vis", "pub(crate)"},
    {"vis", "pub(self)"},
    {"vis", "pub(super)"},
    {"vis", "pub(in super::super)"},
    {"vis", "pub(in ::a::b)"},
    {"vis", "«pub»"},
    {"vis", "«pub(in crate::a)»"},
    {"vis", "«»"},
    {"vis", "«crate»"},
    {"lifetime", "'a"},
    {"lifetime", "'_"},
    {"lifetime", "'r#fn"},
    {"macro", "m!()"},
    {"macro", "a::b![x]"},
    {"macro", "macro_rules! name { ($x:expr) => { $x } }"},
    {"macro", "m! {}"},
};

TEST(ParseTypes, RoundTrips) {
  for (const Case& rt : kRoundTrips) {
    Parsed p = run_parse(rt.tag, rt.input);
    EXPECT_TRUE(p.ok) << rt.tag << ": " << rt.input << ": " << p.error;
    EXPECT_EQ(p.tree.find("rest:"), std::string::npos) << rt.tag << ": " << rt.input << "\n"
                                                       << p.tree;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Nesting past the stack budget fails with the nesting error in every recursive form; nesting
// well within it parses (and quickly: generic arguments are read once, never re-read).
TEST(ParseTypes, NestingLimit) {
  const int deep = 100000;
  const std::string inputs[] = {
      // References, generic arguments, parentheses, slices, Fn sugar with bounds, invisible
      // groups and qualified selves.
      repeat("&", deep) + "u8",
      repeat("Vec<", deep) + "u8" + repeat(">", deep),
      repeat("(", deep) + "u8" + repeat(")", deep),
      repeat("[", deep) + "u8" + repeat("]", deep),
      repeat("dyn Fn(", deep) + "u8" + repeat(")", deep),
      repeat("\xC2\xAB", deep) + "u8" + repeat("\xC2\xBB", deep),
      repeat("<", deep) + "T" + repeat(">::A", deep),
  };
  for (const std::string& input : inputs) {
    Parsed p = run_parse("type", input);
    EXPECT_FALSE(p.ok) << input;
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << p.error;
  }
  const int fine = 40;
  const std::string ok_inputs[] = {
      repeat("&", fine) + "u8",
      repeat("Vec<", fine) + "u8" + repeat(">", fine),
      repeat("A<B, ", fine) + "u8" + repeat(">", fine),
      repeat("(", fine) + "u8" + repeat(")", fine),
  };
  for (const std::string& input : ok_inputs) {
    Parsed p = run_parse("type", input);
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
  }
}

// The lookahead helpers agree with what the parse functions accept.
TEST(ParseTypes, LookaheadHelpers) {
  struct Peek {
    const char* input;
    bool path, type, bound, macro_bang;
  };
  const Peek cases[] = {
      {"a", true, true, true, false},
      {"::a", true, true, true, false},
      {"self", true, true, true, false},
      {"r#fn", true, true, true, false},
      {"try!(x)", true, true, true, false},
      {"try", false, false, false, false},
      {"fn", false, true, false, false},
      {"_", false, true, false, false},
      {"&T", false, true, false, false},
      {"<T>::A", false, true, false, false},
      {"'a + T", false, true, true, false},
      {"'a", false, false, true, false},
      {"?Sized", false, true, true, false},
      {"{ }", false, false, false, false},
      {"!(x)", false, true, true, true},
      {"!= x", false, true, true, false},
      {"(u8)", false, true, true, false},
      {"use<'a>", false, false, true, false},
  };
  for (const Peek& pk : cases) {
    Lexed lexed = lex_input(pk.input);
    ParseState state;
    Cursor c(lexed.buffer, state);
    EXPECT_EQ(peek_path_start(c), pk.path) << pk.input;
    EXPECT_EQ(peek_type_start(c), pk.type) << pk.input;
    EXPECT_EQ(peek_bound_start(c), pk.bound) << pk.input;
    EXPECT_EQ(peek_macro_bang(c), pk.macro_bang) << pk.input;
  }
}

}  // namespace
}  // namespace plovis::syntax
