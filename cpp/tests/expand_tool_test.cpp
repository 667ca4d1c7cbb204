// The pieces of plovis-expand that do not depend on what the core answers: finding plovis
// items by their tokens, recognising an error answer, and mapping answer spans back to the
// file through the wire format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../tools/compile_error.h"
#include "../tools/core_call.h"
#include "../tools/expand_file.h"
#include "../tools/item_scan.h"
#include "plovis/render_error.h"
#include "std_text.h"
#include "token/lexer.h"
#include "token/text.h"
#include "util/vec.h"

namespace plovis::tools {
namespace {

TokenBuffer buffer(std::string_view source) {
  auto r = lex(source);
  EXPECT_TRUE(r.ok()) << source;
  auto b = TokenBuffer::build(r.ok() ? r.value().tokens : plovis::Vec<Token>{});
  return b ? *b : TokenBuffer();
}

std::string text(const TokenBuffer& t, std::size_t begin, std::size_t end) {
  return tokens_to_source(plovis::Vec<Token>(t.tokens().begin() + begin, t.tokens().begin() + end));
}

struct Found {
  std::string item;
  std::string args;
};

plovis::Vec<Found> scan(const TokenBuffer& t) {
  plovis::Vec<Found> found;
  std::size_t floor = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (const std::size_t end = macro_input_end(t, i); end != 0) {
      i = end - 1;
      continue;
    }
    if (auto item = plovis_item_at(t, i, floor)) {
      found.push_back({text(t, item->begin, item->end), text(t, item->args_begin, item->args_end)});
      floor = item->end;
      i = item->end - 1;
    }
  }
  return found;
}

TEST(ItemScan, FindsPlovisItemsAtAnyDepth) {
  struct Case {
    const char* source;
    plovis::Vec<std::pair<std::string, std::string>> items;  // item text, argument text
  };
  const Case cases[] = {
      {"#[plovis] trait T { fn f(); } fn g() {}", {{"# [ plovis ] trait T { fn f ( ) ; }", ""}}},
      {"mod m { mod n { #[plovis(?Send)] impl T for S {} } }",
       {{"# [ plovis ( ? Send ) ] impl T for S { }", "? Send"}}},
      {"#[plovis::plovis] trait T where Self: Sized {}",
       {{"# [ plovis :: plovis ] trait T where Self : Sized { }", ""}}},
      // Attributes before and after belong to the item, as the compiler passes them.
      {"x; /// doc\n#[a] #[plovis] #[b(c)] trait T: Fn() -> [u8; 2] {}",
       {{"# [ doc = \" doc\" ] # [ a ] # [ plovis ] # [ b ( c ) ] trait T : Fn ( ) -> [ u8 ; 2 ] { }", ""}}},
      {"#[plovis] type X = u8; #[plovis] trait T {}",
       {{"# [ plovis ] type X = u8 ;", ""}, {"# [ plovis ] trait T { }", ""}}},
      // Neither another attribute with a longer name nor an inner attribute is the macro.
      {"#[plovis_x] trait T {} #![plovis] #[not::plovis] trait U {}", {}},
      // A macro's input is a template the compiler never hands the attribute; what follows
      // the macro, and `!` in a negative impl or `!=`, are not macro input.
      {"macro_rules! m { ($t:ident) => { #[plovis] trait $t {} }; } "
       "quote! { #[plovis] trait #name {} } vec![#[plovis] x]; "
       "impl !Send for S {} fn f() { a != b; #[plovis] impl T for U {} }",
       {{"# [ plovis ] impl T for U { }", ""}}},
      {"mod m { m!(); #[plovis] trait T {} }", {{"# [ plovis ] trait T { }", ""}}},
  };
  for (const Case& c : cases) {
    plovis::Vec<Found> found = scan(buffer(c.source));
    ASSERT_EQ(found.size(), c.items.size()) << c.source;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].item, c.items[i].first) << c.source;
      EXPECT_EQ(found[i].args, c.items[i].second) << c.source;
    }
  }
}

// A whole file as plovis-expand expands it: templates in macro input are left exactly as
// written (they are not Rust the parser could read), the item beside them is expanded.
TEST(ExpandFile, MacroInputStaysAsWritten) {
  const std::string macros =
      "macro_rules! make { ($name:ident) => { #[plovis] trait $name { async fn f(&self); } }; } "
      "fn g() { let _ = quote! { #[plovis] impl #trait_name for #ty { async fn f(&self) {} } }; }";
  TokenBuffer file = buffer(macros + " #[plovis] trait T { async fn f(&self); }");
  ExpandResult result = expand_plovis_items(file.tokens());
  EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0].message);
  EXPECT_EQ(result.items, 1u);
  const TokenBuffer macro_tokens = buffer(macros);
  ASSERT_GT(result.tokens.size(), macro_tokens.size());
  for (std::size_t i = 0; i < macro_tokens.size(); ++i) {
    EXPECT_TRUE(same_token(result.tokens[i], file[static_cast<std::uint32_t>(i)])) << i;
  }
  const std::string rest = tokens_to_source(
      plovis::Vec<Token>(result.tokens.begin() + macro_tokens.size(), result.tokens.end()));
  EXPECT_NE(rest.find("'plovis"), std::string::npos) << rest;
}

TEST(CompileErrorAnswer, MessageAndSpanAreReadBack) {
  SyntaxError e = SyntaxError::at("expected `fn`, found \"x\"\n\tnext", Span::from_handle(7));
  auto error = as_compile_error(render_error(e));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "expected `fn`, found \"x\"\n\tnext");
  EXPECT_EQ(error->span, Span::from_handle(7));
  EXPECT_FALSE(as_compile_error(buffer("core::compile_error!{\"x\"}").tokens()).has_value());
}

TEST(CoreCall, AnswerSpansMapBackToTheFile) {
  // Whatever the core answers, its spans must name handles of the file or the attribute.
  TokenBuffer file = buffer("fn a() {}\n#[plovis] trait T { fn f(&self); }");
  auto item = plovis_item_at(file, 6, 0);
  ASSERT_TRUE(item.has_value());
  plovis::Vec<Token> body(file.tokens().begin() + item->attr_end, file.tokens().begin() + item->end);
  const Span attr = file[item->attr_begin].span;
  CoreAnswer answer = call_core({}, body, attr);
  ASSERT_FALSE(answer.failure.has_value()) << *answer.failure;
  ASSERT_FALSE(answer.tokens.empty());
  // The file's handles are those from its first token's up to the largest any token has.
  const std::uint32_t first = file[0].span.location;
  std::uint32_t last = first;
  for (const Token& t : file.tokens()) last = std::max(last, t.span.location);
  for (const Token& t : answer.tokens) {
    EXPECT_TRUE(t.span.location >= first && t.span.location <= last) << t.text;
    EXPECT_TRUE(t.span.resolution >= first && t.span.resolution <= last) << t.text;
  }
}

}  // namespace
}  // namespace plovis::tools
