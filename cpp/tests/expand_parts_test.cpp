// The pieces of the expansion that stand on their own: the argument grammar, the lint
// attributes, the token-level `self` rewrite, and the two `impl Trait` return-type helpers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "expand_render.h"
#include "plovis/args.h"
#include "plovis/parse.h"
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/receiver.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/text.h"

namespace plovis {
namespace {

std::vector<Token> lex_tokens(const std::string& text) {
  Result<LexedFile> lexed = lex(text);
  EXPECT_TRUE(lexed.ok()) << text;
  if (!lexed.ok()) return {};
  std::vector<Token> tokens = lexed.value().tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].origin = static_cast<std::uint32_t>(i);
  return tokens;
}

// "send" (no Send bound), "maybe send", or the error with its span.
std::string parse_args(const std::string& text) {
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(lex_tokens(text));
  if (!buffer) return "(unbalanced)";
  syntax::ParseState state;
  syntax::Cursor c(*buffer, state);
  Result<args::Args> args = args::parse(c);
  if (!args.ok()) {
    const SyntaxError& e = args.error();
    return e.message + (e.start == Span::call_site() && e.end == Span::call_site() ? " @call" : " @?");
  }
  return args.value().maybe_send ? "maybe send" : "send";
}

TEST(ExpandParts, ArgumentsAcceptNothingOrQuestionSend) {
  const std::string kError = "expected #[plovis] or #[plovis(?Send)] @call";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "send"},
      {"?Send", "maybe send"},
      {"? Send", "maybe send"},
      {"Send", kError},
      {"?Sync", kError},
      {"?", kError},
      {"?send", kError},
      {"?r#Send", kError},
      {"?Send,", kError},
      {"?Send ?Send", kError},
      {"?Send, ?Send", kError},
      {"(?Send)", kError},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(parse_args(input), expected) << input;
}

TEST(ExpandParts, TryParseReadsOnlyTheQuestionSend) {
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(lex_tokens("?Send x"));
  ASSERT_TRUE(buffer);
  syntax::ParseState state;
  syntax::Cursor c(*buffer, state);
  Result<args::Args> args = args::try_parse(c);
  ASSERT_TRUE(args.ok());
  EXPECT_TRUE(args.value().maybe_send);
  EXPECT_TRUE(c.peek_keyword("x"));

  plovis::Optional<TokenBuffer> wrong = TokenBuffer::build(lex_tokens("?Sync"));
  ASSERT_TRUE(wrong);
  syntax::Cursor w(*wrong, state);
  Result<args::Args> failed = args::try_parse(w);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "expected `Send`");
}

TEST(ExpandParts, LintAttributesListTheirLintsInOrderAtTheCallSite) {
  std::vector<Token> with = syntax::to_tokens(expand::lint_suppress_with_body());
  EXPECT_EQ(expand_test::render(with),
            "#[allow(elided_named_lifetimes, clippy::async_yields_async, "
            "clippy::diverging_sub_expression, clippy::let_unit_value, "
            "clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
            "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
            "clippy::used_underscore_binding)]");
  std::vector<Token> without = syntax::to_tokens(expand::lint_suppress_without_body());
  EXPECT_EQ(expand_test::render(without),
            "#[allow(elided_named_lifetimes, clippy::type_complexity, "
            "clippy::type_repetition_in_bounds)]");
  for (const std::vector<Token>* tokens : {&with, &without}) {
    for (const Token& t : *tokens) {
      EXPECT_EQ(t.span, Span::call_site()) << t.text;
      if (t.is_open() || t.is_close()) {
        EXPECT_EQ(t.group_span, Span::call_site());
      }
    }
    // `clippy::x` is `:` joint then `:` alone; no comma before the closing parenthesis.
    ASSERT_GE(tokens->size(), 3u);
    EXPECT_FALSE((*tokens)[tokens->size() - 3].is_punct(','));
  }
}

// Token-level rewrite of macro input: each output token with its span, `self` replaced.
std::string rewrite_tokens(const std::string& text, bool* changed = nullptr) {
  std::vector<Token> input = lex_tokens(text);
  std::vector<Token> tokens = input;
  bool rewritten = receiver::ReplaceSelf::visit_tokens(tokens);
  if (changed != nullptr) *changed = rewritten;
  expand_test::SpanNames names(input);
  return expand_test::render(tokens, &names);
}

TEST(ExpandParts, TokenRewriteRenamesSelfAtAnyDepthKeepingItsSpan) {
  bool changed = false;
  EXPECT_EQ(rewrite_tokens("self.x, Self::new(), (a, [self])", &changed),
            "__self@self.x, Self::new(@(..))@(..), (@(..)#2 a, [@[..] __self@self#2]@[..])@(..)#2");
  EXPECT_TRUE(changed);
  // A group beside the rewrite, whose stream held none, is still rebuilt with its whole span;
  // what it holds stays as written.
  EXPECT_EQ(rewrite_tokens("self (a (b))"), "__self@self (@(..) a(b))@(..)");
  // A string literal's text is not an identifier.
  EXPECT_EQ(rewrite_tokens("\"{self}\", x", &changed), "\"{self}\", x");
  EXPECT_FALSE(changed);
}

TEST(ExpandParts, TokenRewriteWithoutSelfLeavesTheStreamUntouched) {
  std::vector<Token> input = lex_tokens("a (b [c]) { Self }");
  std::vector<Token> tokens = input;
  EXPECT_FALSE(receiver::ReplaceSelf::visit_tokens(tokens));
  ASSERT_EQ(tokens.size(), input.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_TRUE(same_token(tokens[i], input[i]));
    EXPECT_EQ(tokens[i].origin, input[i].origin);
  }
}

TEST(ExpandParts, PrependUnderscoreOnlyToTheValueSelf) {
  Token self_token = make_ident("self", Span::from_handle(7));
  EXPECT_TRUE(receiver::prepend_underscore_to_self(self_token));
  EXPECT_EQ(self_token.text, "__self");
  EXPECT_EQ(self_token.span, Span::from_handle(7));
  for (const char* other : {"Self", "selff", "r#self", "__self"}) {
    Token t = make_ident(other, Span::from_handle(8));
    EXPECT_FALSE(receiver::prepend_underscore_to_self(t));
    EXPECT_EQ(t.text, other);
  }
}

struct AssocCase {
  const char* type;
  bool found;
  const char* inferred;  // the copy after `impl Trait` became `_`
};

TEST(ExpandParts, ImplTraitAssociatedTypesAndInferredCopies) {
  const std::set<std::string> names = {"Fut"};
  const std::vector<AssocCase> cases = {
      {"Self::Fut", true, "Self::Fut"},
      {"Option<Self::Fut>", true, "Option<Self::Fut>"},
      {"Vec<Box<Self::Fut>>", true, "Vec<Box<Self::Fut>>"},
      {"Self::Fut<'a>", true, "Self::Fut<'a>"},
      {"Self::Other", false, "Self::Other"},
      {"<Self as Tr>::Fut", false, "<Self as Tr>::Fut"},
      {"Fut", false, "Fut"},
      {"Self::Fut::Inner", false, "Self::Fut::Inner"},
      {"impl Iterator<Item = u8>", false, "_"},
      {"Vec<impl Display>", false, "Vec<_>"},
      {"(impl Send, &impl Send)", false, "(_, &_)"},
      {"impl Iterator<Item = impl Display>", false, "_"},
      {"u8", false, "u8"},
  };
  for (const AssocCase& c : cases) {
    std::vector<Token> input = lex_tokens(c.type);
    plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(input);
    ASSERT_TRUE(buffer);
    syntax::ParseState state;
    syntax::Cursor cursor(*buffer, state);
    Result<syntax::Type> parsed = syntax::parse_type(cursor);
    ASSERT_TRUE(parsed.ok()) << c.type << ": " << parsed.error().message;
    syntax::Type ty = parsed.value();

    expand::Context impl_context{expand::ImplContext{nullptr, &names}};
    expand::Context trait_context{expand::TraitContext{nullptr, nullptr}};
    EXPECT_EQ(expand::contains_associated_type_impl_trait(impl_context, ty), c.found) << c.type;
    EXPECT_FALSE(expand::contains_associated_type_impl_trait(trait_context, ty)) << c.type;
    EXPECT_EQ(tokens_to_source(syntax::to_tokens(ty)), tokens_to_source(input)) << "unchanged";

    expand::replace_impl_trait_with_infer(ty);
    expand_test::SpanNames span_names(input);
    std::vector<Token> out = syntax::to_tokens(ty);
    EXPECT_EQ(expand_test::render(out), c.inferred) << c.type;
    // Each `_` stands where its `impl` was.
    for (const Token& t : out) {
      if (t.is_ident("_")) {
        EXPECT_EQ(span_names.of(t.span).rfind("impl", 0), 0u) << c.type;
      }
    }
  }
}

}  // namespace
}  // namespace plovis

namespace plovis {
namespace {

// Raw impl tokens (in the compiler's input, an item from an `$i:item` fragment) are rewritten
// only when they are, whole, a bodiless `async` method.
TEST(ExpandParts, RawImplItemsAreRewrittenOnlyWhenTheyAreABodilessAsyncMethod) {
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(lex_tokens("impl T for S {}"));
  ASSERT_TRUE(buffer);
  syntax::ParseState state;
  syntax::Cursor c(*buffer, state);
  Result<parse::Item> parsed = parse::parse_item(c);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  parse::Item item = parsed.value();
  auto& impl = plovis::get<syntax::ImplBlock>(item.node);
  const std::vector<std::string> raw = {
      "#[doc = \"d\"] pub default async fn f(&self) -> u8;",
      "fn g(&self);",
      "const N: u8;",
      "async fn h(&self); x",
      "async fn k(&self) {}",
  };
  for (const std::string& text : raw) {
    impl.items.push_back(syntax::Item{syntax::VerbatimItem{syntax::TokenStream{lex_tokens(text)}}});
  }
  expand::expand(item, false);
  std::vector<std::string> lines;
  for (const syntax::Item& member : impl.items) {
    lines.push_back(expand_test::render(syntax::to_tokens(member)));
  }
  ASSERT_EQ(lines.size(), raw.size());
  EXPECT_EQ(lines[0],
            "#[doc = \"d\"] #[allow(elided_named_lifetimes, clippy::async_yields_async, "
            "clippy::diverging_sub_expression, clippy::let_unit_value, "
            "clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
            "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
            "clippy::used_underscore_binding)] pub default fn f<'life0, 'plovis>(&'life0 self) -> "
            "::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + "
            "'plovis>> where 'life0: 'plovis, Self: 'plovis;");
  EXPECT_TRUE(plovis::holds_alternative<syntax::VerbatimItem>(impl.items[0].node));
  for (std::size_t i = 1; i < raw.size(); ++i) {
    EXPECT_EQ(tokens_to_source(syntax::to_tokens(impl.items[i])),
              tokens_to_source(lex_tokens(raw[i])))
        << raw[i];
  }
}

}  // namespace
}  // namespace plovis
