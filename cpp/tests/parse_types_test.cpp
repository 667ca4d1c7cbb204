// The parser of paths, types, generic arguments and parameters, bounds, where clauses,
// attributes, visibilities and ABIs on the uniform tree: round trips over a broad table of
// inputs, the nesting limit and the lookahead helpers (the golden files run in
// parse_golden_test.cpp).
//
// Inputs are Rust text lexed by the text lexer, with `«..»` for an invisible group (as a `$t:ty`
// fragment arrives) and `$crate` as one identifier (as the compiler hands it to a macro). Each
// case names its entry point.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "parse_harness.h"
#include "std_text.h"
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"

namespace plovis::syntax {
namespace {

using testing::ParseOutcome;
using testing::ParseFn;

// Runs the parser's entry points over tables of Rust text and checks the outcome of each parse. A
// row's tag is looked up in one map of functions, the function found there parses the row's text,
// and the outcome is judged by its success flag, its error text and its dumped tree. Lambdas fix
// the extra arguments of some parsers, such as the path style, so that they all share one
// signature. A new tag must be entered in this map before a row can use it. The budget and
// lookahead tests bypass the map and call the harness or the helpers directly.
const std::map<std::string, ParseFn>& entries() {
  // A function-local static is built on the first call and lives to the end of the program, so the
  // iterators and references that callers take from it stay valid.
  static const std::map<std::string, ParseFn> table = {
      {"type", &parse_type},
      {"type_nb", &parse_type_no_bounds},
      {"path_type", [](Parser& p, Cursor& c, Role r) { return parse_path(p, c, PathStyle::Type, r); }},
      {"path_expr", [](Parser& p, Cursor& c, Role r) { return parse_path(p, c, PathStyle::Expr, r); }},
      {"path_mod", [](Parser& p, Cursor& c, Role r) { return parse_path(p, c, PathStyle::Mod, r); }},
      {"qpath_type",
       [](Parser& p, Cursor& c, Role r) { return parse_qualified_path(p, c, PathStyle::Type, r); }},
      {"qpath_expr",
       [](Parser& p, Cursor& c, Role r) { return parse_qualified_path(p, c, PathStyle::Expr, r); }},
      {"args", [](Parser& p, Cursor& c, Role r) { return parse_angle_bracketed_args(p, c, false, r); }},
      {"turbofish",
       [](Parser& p, Cursor& c, Role r) { return parse_angle_bracketed_args(p, c, true, r); }},
      {"ret", &parse_return_type},
      {"bounds", &parse_bounds},
      {"binder", &parse_bound_lifetimes},
      {"generics", &parse_generics},
      {"where", &parse_where_clause},
      {"abi", &parse_abi},
      {"outer_attrs", &parse_outer_attrs},
      {"inner_attrs", &parse_inner_attrs},
      {"vis", &parse_visibility},
      {"lifetime", &parse_lifetime},
      {"macro",
       [](Parser& p, Cursor& c, Role r) {
         // The checkpoint has to be taken before the path is parsed. A node finished from it takes
         // in everything pushed since, so the path becomes a child of the macro call; a checkpoint
         // taken after the path would leave the path outside as a sibling.
         const Builder::Checkpoint start = p.b.start();
         // The path gets its own role inside the call, while the caller's role `r` goes to the
         // call as a whole. If the path fails, `&&` stops there and the failure is returned
         // without looking for the `!`.
         return parse_path(p, c, PathStyle::Mod, Role::Path) &&
                parse_macro_call_rest(p, c, start, true, r);
       }},
  };
  return table;
}

// Parses `input` with the entry point `tag`; the tree must print back exactly the tokens it
// consumed.
ParseOutcome run_tagged(const std::string& tag, const std::string& input) {
  auto it = entries().find(tag);
  // A mistyped tag must stop here, because reading `it->second` from the end iterator is
  // undefined. ADD_FAILURE fails the test without ending it, so the rows after the bad one still
  // run.
  if (it == entries().end()) {
    ADD_FAILURE() << "unknown entry point `" << tag << "`";
    return {};
  }
  ParseOutcome p = testing::run_parse(input, it->second, true, testing::EndText::AtEnd);
  // The harness reports a printing mismatch inside the dumped tree, so the check is a search for
  // its marker text. It has to be an EXPECT: the ASSERT macros return without a value, which does
  // not compile in a function that returns an outcome. The check applies to failed parses too,
  // since the nesting test also comes through here.
  EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << tag << ": " << input << "\n"
                                                                 << p.tree;
  return p;
}

// Plain pointers to string literals keep the table free of any construction at startup. The tag
// must be a key of entries(), and the input must be text that the entry point reads to its end.
struct Case {
  const char* tag;
  const char* input;
};

// Each parses whole and prints back token for token (run_tagged checks the printing).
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

TEST(Types, RoundTrips) {
  for (const Case& rt : kRoundTrips) {
    // The printing is already checked inside this call; what is left for the loop is that the
    // parse succeeded and that it went far enough.
    ParseOutcome p = run_tagged(rt.tag, rt.input);
    EXPECT_TRUE(p.ok) << rt.tag << ": " << rt.input << ": " << p.error;
    // Success alone does not show that the whole input was read. A parser that stopped after `Vec`
    // in `Vec<T>` would succeed and print `Vec` back faithfully, and only the leftover tokens,
    // listed under `rest:`, would give it away.
    EXPECT_EQ(p.tree.find("rest:"), std::string::npos) << rt.tag << ": " << rt.input << "\n"
                                                       << p.tree;
  }
}

// Nesting past the stack budget fails with the nesting error in every recursive form; nesting
// well within it parses (and quickly: generic arguments are read once, never re-read).
TEST(Types, NestingLimit) {
  using testing::repeat;
  // The depth has to exceed the budget for every form below, including the one that uses the least
  // stack per level. If the default budget is ever raised a great deal, this number has to grow
  // with it.
  const int deep = 100000;
  // Every opener has its closer, so an unbalanced text cannot be the cause of a failure. With two
  // levels instead of 100000, the last row would read `<<T>::A>::A` and the `dyn Fn(` row `dyn
  // Fn(dyn Fn(u8))`.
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
    ParseOutcome p = run_tagged("type", input);
    // Only the start of the input goes into the message, since these texts are huge: the `Vec<`
    // row alone has 4 * 100000 + 2 + 100000 = 500002 characters.
    EXPECT_FALSE(p.ok) << input.substr(0, 40);
    // The wording matters as much as the failure, because an ordinary syntax error would also
    // leave `ok` false and would hide a form that is rejected for the wrong reason.
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << p.error;
  }
  // Forty levels are few for the stack but many for a parser that repeats work. If each level read
  // its inner argument twice, the innermost one would be read 2^40 times, about a million million,
  // and the test would hang instead of failing an expectation.
  const int fine = 40;
  // In the `A<B, ` row the nested argument comes second, as in `A<B, A<B, u8>>`, so the descent
  // also happens after a sibling argument and a comma.
  const std::string ok_inputs[] = {
      repeat("&", fine) + "u8",
      repeat("Vec<", fine) + "u8" + repeat(">", fine),
      repeat("A<B, ", fine) + "u8" + repeat(">", fine),
      repeat("(", fine) + "u8" + repeat(")", fine),
  };
  for (const std::string& input : ok_inputs) {
    ParseOutcome p = run_tagged("type", input);
    // The input can be shown whole here, as the longest has 5 * 40 + 2 + 40 = 242 characters.
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
  }
}

// The limit is the budget the parser is given: nesting that parses within the default one is
// the nesting error within a budget far too small for it.
TEST(Types, NestingFollowsTheGivenBudget) {
  // Both runs use this same text, so the budget is the only thing that can make their results
  // differ.
  const std::string input = testing::repeat("Vec<", 40) + "u8" + testing::repeat(">", 40);
  // ParseRun is used directly because run_tagged has no parameter for a budget. This run must
  // succeed, or the failure of the next one would prove nothing about the limit.
  testing::ParseRun roomy(input, &parse_type, true);
  EXPECT_TRUE(roomy.ok) << roomy.error_message();
  // The last argument replaces the default budget for this run alone.
  testing::ParseRun tight(input, &parse_type, true, 1024);
  EXPECT_FALSE(tight.ok);
  EXPECT_NE(tight.error_message().find("nested too deeply"), std::string::npos)
      << tight.error_message();
}

// The lookahead helpers agree with what the parse functions accept.
TEST(Types, LookaheadHelpers) {
  // The flags are the expected answers of the four helpers, in the order in which the loop below
  // asks them. The row for `fn`, with only the second flag set, says that the word can start a
  // type but not a path, a bound or a macro's `!`.
  struct Peek {
    const char* input;
    bool path, type, bound, macro_bang;
  };
  // Several rows come in pairs that differ by what follows the first token. `try` starts a path
  // only with a `!` after it, `'a` starts a type only with a `+` after it, and `!` counts as a
  // macro's bang before `(` but not as part of `!=`. `<T>::A` starts a type but not a path, as
  // qualified paths have their own parse function.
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
    // The lexed input is a named local so that its buffer outlives the cursor made from it.
    testing::LexedInput lexed = testing::lex_input(pk.input, true);
    // One cursor serves all four questions, so the expected answers hold only if no helper moves
    // it; otherwise the next would be asked about a later token.
    Cursor c(lexed.buffer);
    EXPECT_EQ(peek_path_start(c), pk.path) << pk.input;
    EXPECT_EQ(peek_type_start(c), pk.type) << pk.input;
    EXPECT_EQ(peek_bound_start(c), pk.bound) << pk.input;
    // The helper looks for the `!` at the cursor itself, not after a path: `try!(x)` gives false
    // because the cursor still stands on `try`, while `!(x)` gives true.
    EXPECT_EQ(peek_macro_bang(c), pk.macro_bang) << pk.input;
  }
}

}  // namespace
}  // namespace plovis::syntax
