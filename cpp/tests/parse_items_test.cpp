// The item parser on the uniform tree: a broad round-trip table of whole files, the lookahead
// that tells items from expressions, the file round-trip check, and the nesting limit (the
// golden file runs in parse_golden_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parse_harness.h"
#include "std_text.h"
#include "syntax/roundtrip.h"
#include "token/lexer.h"
#include "util/vec.h"

namespace plovis::syntax {
namespace {

using testing::ParseOutcome;
using testing::run_parse;

// Whole files that parse and print back token for token.
const char* const kFiles[] = {
    "fn f() {}",
    "pub(crate) const unsafe fn f<'a, T: 'a>(x: &'a T) -> &'a T where T: Sync { x }",
    "async fn f() -> u8 { 0 } pub async unsafe fn g() {}",
    "extern \"C\" fn f(x: i32, ...) -> i32; unsafe extern \"C\" fn g(fmt: *const u8, args: ...) {}",
    "extern fn f() {}",
    "trait T { fn f(self); fn g(mut self); fn h(&self); fn i(&mut self); fn j(&'a self); "
    "fn k(&'a mut self); fn l(self: Box<Self>); fn m(mut self: Pin<&mut Self>); "
    "fn n(#[attr] &self, #[cfg(x)] (a, b): (u8, u8), _: u8, [x, y]: [u8; 2], S { a, .. }: S); }",
    "fn f(&self::Path(x): &u8) {}",
    "struct U; struct T(u8, pub u16); struct S { a: u8, pub(crate) b: u16, }",
    "struct S<T> where T: X { a: T } struct R<T>(T) where T: X; struct Q<T> where T: X;",
    "pub union U { a: u8, b: f32 } fn union() {} union!{} mod union {}",
    "enum E { A, B(u8, u16), C { x: u8 }, D = 1, #[a] E = 1 << 2, }",
    "enum E<T> where T: X { pub A(T) } enum Never {}",
    "const N: u8 = 1; pub const _: () = (); trait T { const N: u8; const M: u8 = 1; }",
    "static X: u8 = 0; pub static mut Y: [u8; 2] = [0; 2];",
    "unsafe extern \"C\" { pub safe static A: u8; unsafe static B: u8; safe fn f(); "
    "pub unsafe fn g(x: i32, ...); type Opaque; static C: i32; }",
    "extern { fn f(); } extern \"system\" { #![allow(x)] }",
    "type A = u8; type B<T> = Vec<T>; pub type C = impl Iterator<Item = u8>;",
    "trait T { type A; type B: Clone + 'static; type C<'a>: Tr<'a> where Self: 'a; "
    "type D = u8; type E<T> where T: X = Vec<T>; }",
    "impl X for Y { type A<'a> = &'a u8 where Self: 'a; }",
    "mod m; pub mod n { #![allow(x)] fn f() {} mod inner { } } unsafe mod u {}",
    "use a; use a::b; use ::a::b; use a::{b, c::*, d as e, self, ::f}; use a::b as _;",
    "pub use super::*; use crate::{}; use self::a::{self as b, c::{d, e}}; use {a, b};",
    "extern crate alloc; extern crate std as s; pub extern crate self as me; extern crate a as _;",
    "trait T {} pub unsafe auto trait U {} trait V<T>: Sized + Clone where T: X { #![a] }",
    "trait A = B + C; pub trait D<T> = E<T> where T: F;",
    "impl S {} impl<T> S<T> {} impl dyn Tr {} impl<T: X> Tr for T where T: Y { #![a] fn f() {} }",
    "unsafe impl Send for S {} impl !Sync for S {} impl<T> !Tr for S<T> {} impl ! {}",
    "impl <T as Tr>::Out {} impl<'a> Tr<'a> for &'a u8 {} impl<const N: usize> Tr for [u8; N] {}",
    "impl<T> Fn<()> for S<T> {} impl<T> dyn Tr<T> + Send {} impl<> S {}",
    "macro_rules! m { () => {} } #[macro_export] macro_rules! n { ($x:expr) => { $x }; }",
    "m!(); m![a]; m! { } a::b::m! { x } ::a::m!();",
    "#![no_std] #![allow(dead_code)] #[derive(Debug)] struct S; /// doc\nfn f() {}",
    "fn f() { fn inner() {} struct S; impl S {} use a::b; macro_rules! m { () => {} } }",
    "default fn f() {} impl T for S { default fn f() {} default type A = u8; "
    "default const N: u8 = 1; }",
    "default impl<T> Tr for T {} default unsafe impl<T> Tr for T {}",
    "fn f() where for<'a> F: Fn(&'a u8) {} "
    "struct S<'a, T: ?Sized + 'a, const N: usize = 3>(&'a T);",
    "const fn f() {} const unsafe fn g() {} const extern \"C\" fn h() {}",
    "pub(in crate::a) struct S { pub(super) x: u8 } pub(self) fn f() {}",
    "enum E { A { #[a] pub x: u8, y: (u8, u8) }, B(#[a] u8, pub(crate) u8) }",
    "fn f(Self(x): Self, &(a, b): &(u8, u8), ref mut r: u8, box b: u8) {}",
    "fn try() {} mod try; struct dyn; use a::try::{async, await};",
    "",
};

// Through check_file_roundtrip.
TEST(Items, FilesRoundTrip) {
  // Each text is lexed directly, without the harness, so the `«..»` marks and the merged `$crate`
  // are not available in this table. The empty last entry checks that a file with no tokens is
  // accepted too.
  for (const char* text : kFiles) {
    Result<LexedFile> lexed = lex(text);
    // A text that does not lex ends the whole test, because the next line needs the value. A
    // failed round trip is only noted, so the remaining files are still tried.
    ASSERT_TRUE(lexed.ok()) << text;
    Result<RoundTripStats> rt = check_file_roundtrip(lexed.value().tokens);
    EXPECT_TRUE(rt.ok()) << text << "\n" << (rt.ok() ? "" : rt.error().message);
  }
}

// Statement parsers ask whether an item starts: keywords that also start expressions must
// not be taken for items.
TEST(Items, PeekItemStart) {
  // The pairs set the same keyword against different followers: `const fn f` starts an item and
  // `const { }` does not, and `union U {}` does while `union.x` does not. The marked groups show
  // that an invisible delimiter does not settle the question by itself: `«pub» fn f` is an item
  // start, `«x»` is not.
  const std::pair<const char*, bool> cases[] = {
      {"fn f", true},          {"pub x", true},           {"const X: u8", true},
      {"const _: u8", true},   {"const fn f", true},      {"const unsafe fn", true},
      {"unsafe fn f", true},   {"unsafe impl", true},     {"unsafe extern", true},
      {"async fn f", true},    {"async unsafe fn", true}, {"static X: u8", true},
      {"static mut X", true},  {"struct S", true},        {"union U {}", true},
      {"macro_rules! m", true}, {"default fn", true},     {"auto trait", true},
      {"extern crate a;", true}, {"impl S", true},        {"type A", true},
      {"use a;", true},        {"mod m;", true},          {"trait T", true},
      {"«pub» fn f", true},             {"«#[a] fn f() {}»", true},
      {"const { }", false},    {"unsafe { }", false},     {"async move { }", false},
      {"async { }", false},    {"async || x", false},     {"static || 1", false},
      {"static move || 1", false}, {"const || 1", false}, {"union.x", false},
      {"union", false},        {"default", false},        {"default.x", false},
      {"m!()", false},         {"x", false},              {"«x»", false},
      {"safe", false},         {"auto", false},           {"const async { }", false},
  };
  for (const auto& [text, expected] : cases) {
    testing::LexedInput in = testing::lex_input(text);
    // A fresh cursor for each case, so the answer depends only on the tokens at the start of the
    // text.
    Cursor c(in.buffer);
    EXPECT_EQ(peek_item_start(c), expected) << text;
  }
}

// Parse errors and unbalanced input come back as errors with their place.
TEST(Items, RoundTripReportsErrors) {
  // The first item is complete and the second stops after its keyword, so the error has to come
  // from the end of the input.
  Result<LexedFile> lexed = lex("fn f() {} struct");
  ASSERT_TRUE(lexed.ok());
  plovis::Vec<Token> tokens = lexed.value().tokens;
  Result<RoundTripStats> rt = check_file_roundtrip(tokens);
  ASSERT_FALSE(rt.ok());
  EXPECT_EQ(rt.error().message, "unexpected end of input, expected identifier");
  // The tokens are `fn`, `f`, `(`, `)`, `{`, `}` and `struct`, which puts the closing brace at
  // index 5. The unfinished `struct` is still there, yet the expected error is now the one about
  // delimiters, so imbalance must be reported ahead of the parse error.
  tokens.erase(tokens.begin() + 5);  // the closing brace of the body
  rt = check_file_roundtrip(tokens);
  ASSERT_FALSE(rt.ok());
  EXPECT_EQ(rt.error().message, "unbalanced or mismatched delimiters");
  Result<RoundTripStats> ok = check_file_roundtrip(lex("fn f() {} struct S;").value().tokens);
  ASSERT_TRUE(ok.ok());
  // Two items, and nine tokens: six for `fn f() {}` and three for `struct S;`.
  EXPECT_EQ(ok.value().items, 2u);
  EXPECT_EQ(ok.value().tokens, 9u);
}

// Dropping any one token (not a delimiter) from valid files gives a clean result, never a
// crash or a read past the end (run under the sanitizers to see the difference).
TEST(Items, SurvivesMissingTokens) {
  for (const char* text : kFiles) {
    Result<LexedFile> lexed = lex(text);
    ASSERT_TRUE(lexed.ok());
    const plovis::Vec<Token>& all = lexed.value().tokens;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Without a delimiter the input would merely be unbalanced, an error the test above already
      // covers. The other tokens leave the groups intact and so reach the grammar.
      if (all[i].is_open() || all[i].is_close()) continue;
      // Copied afresh for each index, so exactly one token is missing from the full file every
      // time.
      plovis::Vec<Token> tokens = all;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
      Result<RoundTripStats> rt = check_file_roundtrip(tokens);
      // Success is allowed, since some files stay valid with a token gone, such as a function that
      // loses its `pub`. Parse errors are fine as well. What must not happen is that a file is
      // accepted by the parser and then prints back differently, which is the error searched for
      // here.
      if (!rt.ok()) {
        EXPECT_EQ(Str(rt.error().message).find("round trip"), Str::npos)
            << text << ": " << rt.error().message;
      }
    }
  }
}

// Tests that the limit counts depth and not size: nested modules have to be refused with an error
// instead of exhausting the stack, while a long row of items has to pass.
TEST(Items, DeepNestingFailsCleanly) {
  // Far past what the default budget holds, however small the frames.
  std::string mods;
  for (int i = 0; i < 20000; ++i) mods += "mod m { ";
  // Every module is closed again, so the text is balanced and valid, and its depth is the only
  // reason left to refuse it.
  for (int i = 0; i < 20000; ++i) mods += "} ";
  ParseOutcome p = run_parse(mods, &parse_file);
  EXPECT_FALSE(p.ok);
  // Searched for as a part of the text, because the harness puts the place of the error in front
  // of the message.
  EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << p.error;
  // Many items side by side are a list.
  std::string flat;
  // Ten thousand complete functions at one level. If the parser went one call deeper for each
  // item, or did not give back what an item had used, this would run into the same limit.
  for (int i = 0; i < 10000; ++i) flat += "fn f() {} ";
  EXPECT_TRUE(run_parse(flat, &parse_file).ok);
}

}  // namespace
}  // namespace plovis::syntax
