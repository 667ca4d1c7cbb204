// The pieces of the expansion that stand on their own: the argument grammar, the lint
// attributes, the `self` rewrite of macro input, and the two `impl Trait` return-type helpers.
#include <gtest/gtest.h>

#include <string>

#include "expand_render.h"
#include "parse_harness.h"
#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/receiver.h"
#include "std_text.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/text.h"
#include "util/vec.h"

namespace plovis {
namespace {

// Each token's origin is set to its index in `text`, which the span names and the origin
// comparison in `rewrite_tokens` rely on. Text that does not lex fails the calling test and gives
// an empty list, so the caller goes on with no tokens.
plovis::Vec<Token> lex_tokens(const std::string& text) {
  Result<LexedFile> lexed = lex(text);
  EXPECT_TRUE(lexed.ok()) << text;
  if (!lexed.ok()) return {};
  plovis::Vec<Token> tokens = lexed.value().tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].origin = static_cast<std::uint32_t>(i);
  return tokens;
}

// "send" (no Send bound), "maybe send", or the error with its span.
std::string parse_args(const std::string& text) {
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(lex_tokens(text));
  if (!buffer) return "(unbalanced)";
  syntax::Cursor c(*buffer);
  Result<args::Args> args = args::parse(c);
  if (!args.ok()) {
    const SyntaxError& e = args.error();
    // Both ends must be at the call site to earn `@call`; an error that points at an argument
    // token, even at one end only, shows as `@?` and so differs from the expected text.
    return e.message + (e.start == Span::call_site() && e.end == Span::call_site() ? " @call" : " @?");
  }
  return args.value().maybe_send ? "maybe send" : "send";
}

TEST(ExpandParts, ArgumentsAcceptNothingOrQuestionSend) {
  // One message serves every refusal, span included: a missing or wrong word, a raw `r#Send`, a
  // trailing comma, a repeat and a second pair of parentheses.
  const std::string kError = "expected #[plovis] or #[plovis(?Send)] @call";
  const plovis::Vec<std::pair<std::string, std::string>> cases = {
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
  syntax::Cursor c(*buffer);
  Result<args::Args> args = args::try_parse(c);
  ASSERT_TRUE(args.ok());
  EXPECT_TRUE(args.value().maybe_send);
  // The cursor must stand just after `?Send`: unlike `args::parse`, which refuses `?Send ?Send`,
  // this entry point leaves what follows to its caller.
  EXPECT_TRUE(c.peek_keyword("x"));

  plovis::Optional<TokenBuffer> wrong = TokenBuffer::build(lex_tokens("?Sync"));
  ASSERT_TRUE(wrong);
  syntax::Cursor w(*wrong);
  Result<args::Args> failed = args::try_parse(w);
  ASSERT_FALSE(failed.ok());
  // The message names only the word that was missing, not the whole `#[plovis]` grammar that
  // `args::parse` reports for the same `?Sync`.
  EXPECT_EQ(failed.error().message, "expected `Send`");
}

TEST(ExpandParts, LintAttributesListTheirLintsInOrderAtTheCallSite) {
  // The tree has no source behind it, so what is printed below comes from tokens the lint helpers
  // add themselves.
  const TokenBuffer none;
  syntax::Tree tree(none);
  plovis::Vec<Token> rustc = syntax::to_tokens(tree, expand::lint_suppress_rustc(tree));
  EXPECT_EQ(expand_test::render(rustc), "#[allow(elided_named_lifetimes)]");
  plovis::Vec<Token> with = syntax::to_tokens(tree, expand::lint_suppress_with_body(tree));
  // The text checks jointness as well as order. `render` glues the name to `clippy::` only when
  // the first colon is joint; were it alone, a space would follow the second colon, as in
  // `clippy:: shadow_same`.
  EXPECT_EQ(expand_test::render(with),
            "#[cfg_attr(clippy, allow(clippy::async_yields_async, "
            "clippy::diverging_sub_expression, clippy::let_unit_value, "
            "clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
            "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
            "clippy::used_underscore_binding))]");
  plovis::Vec<Token> without = syntax::to_tokens(tree, expand::lint_suppress_without_body(tree));
  EXPECT_EQ(expand_test::render(without),
            "#[cfg_attr(clippy, allow(clippy::type_complexity, "
            "clippy::type_repetition_in_bounds))]");
  for (const plovis::Vec<Token>* tokens : {&rustc, &with, &without}) {
    for (const Token& t : *tokens) {
      EXPECT_EQ(t.span, Span::call_site()) << t.text;
      // A delimiter has two spans, its own and that of the whole group, so the second needs a
      // check of its own.
      if (t.is_open() || t.is_close()) {
        EXPECT_EQ(t.group_span, Span::call_site());
      }
    }
    // `clippy::x` is `:` joint then `:` alone; no comma before a closing parenthesis.
    for (std::size_t i = 0; i + 1 < tokens->size(); ++i) {
      EXPECT_FALSE((*tokens)[i].is_punct(',') && (*tokens)[i + 1].is_close());
    }
  }
}

// The `self` rewrite of a macro's input, seen through a body `{ m!(TEXT) }`: each token of
// the input as rewritten, with its span, and whether anything changed.
std::string rewrite_tokens(const std::string& text, bool* changed = nullptr) {
  // The wrapper puts four tokens before the text, `{` `m` `!` `(`, and two after it, `)` `}`. The
  // slices and the origin shift below depend on those counts and must change with the wrapper.
  const plovis::Vec<Token> body = lex_tokens("{ m!(" + text + ") }");
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(body);
  EXPECT_TRUE(buffer);
  if (!buffer) return "";
  syntax::Tree tree(*buffer);
  syntax::Parser p(tree);
  syntax::Cursor c(*buffer);
  EXPECT_TRUE(syntax::parse_block(p, c, syntax::Role::None)) << text;
  const syntax::NodeId block = p.b.last().ref;
  // The tree is changed in place under the same block id, so the block has to be printed after
  // this call, while `body` still holds the tokens as written.
  receiver::replace_self(tree, block);
  plovis::Vec<Token> printed = syntax::to_tokens(tree, block);
  // The input within `m!(` ... `)`, without the body's own braces.
  // Origins count from the start of the input within `m!(`, as the span names expect.
  plovis::Vec<Token> input(body.begin() + 4, body.end() - 2);
  plovis::Vec<Token> tokens(printed.begin() + 4, printed.end() - 2);
  for (plovis::Vec<Token>* run : {&input, &tokens}) {
    for (Token& t : *run) {
      // The first token of the text has origin 4 in `body` and must become 0, because
      // `SpanNames::kept` uses the origin as an index into `input`. A token without an origin
      // keeps its marker; subtracting from it would give a number that no longer says so.
      if (t.origin != kNoOrigin) t.origin -= 4;
    }
  }
  // The sizes are compared first, and the loop runs only when they agree, so `input[i]` stays in
  // range. A token that reads the same but lost its origin counts as changed too.
  if (changed != nullptr) {
    *changed = tokens.size() != input.size();
    for (std::size_t i = 0; !*changed && i < tokens.size(); ++i) {
      *changed = !same_token(tokens[i], input[i]) || tokens[i].origin != input[i].origin;
    }
  }
  // The names hold a reference to `input`, which must outlive them. Built from the inner tokens
  // alone, they number repeats within the macro's input, so the wrapper's own `(` is not counted.
  expand_test::SpanNames names(input);
  return expand_test::render(tokens, &names);
}

TEST(ExpandParts, TokenRewriteRenamesSelfAtAnyDepthKeepingItsSpan) {
  bool changed = false;
  // In the expected text, `__self@self` is a new name at the old `self`, and `self#2` is the
  // second `self` of the input. Both delimiters of a rebuilt group carry the span of the whole
  // group: `(..)` is the empty argument list and `(..)#2` the pair around `a`. Tokens shown bare,
  // such as `Self`, kept their own span.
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
  // Starting from true shows that the call itself sets the flag to false.
  bool changed = true;
  // The spacing comes from `render`, not from the rewrite; the absence of any `@` mark is what
  // shows that the tokens kept their spans.
  EXPECT_EQ(rewrite_tokens("a (b [c]) { Self }", &changed), "a(b[c]) { Self }");
  EXPECT_FALSE(changed);
}

TEST(ExpandParts, OnlyTheValueSelfIsRenamed) {
  // In a body: the value `self` becomes `__self` where it was; `Self`, other names and a
  // `self::` path do not.
  const plovis::Vec<Token> body = lex_tokens("{ self; Self; selff; r#selff; __self; self::f; }");
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(body);
  ASSERT_TRUE(buffer);
  syntax::Tree tree(*buffer);
  syntax::Parser p(tree);
  syntax::Cursor c(*buffer);
  ASSERT_TRUE(syntax::parse_block(p, c, syntax::Role::None));
  const syntax::NodeId block = p.b.last().ref;
  receiver::replace_self(tree, block);
  const plovis::Vec<Token> out = syntax::to_tokens(tree, block);
  std::string texts;
  for (const Token& t : out) {
    // Delimiters are left out and tokens are joined by single spaces, so the path `self::f` reads
    // `self : : f` in the expected text.
    if (!t.is_open() && !t.is_close()) texts += (texts.empty() ? "" : " ") + t.text.str();
  }
  EXPECT_EQ(texts, "__self ; Self ; selff ; r#selff ; __self ; self : : f ;");
  // With equal counts, the same index means the same token on both sides. Index 0 is the opening
  // brace and index 1 the first `self`, whose renamed form must keep its span.
  ASSERT_EQ(out.size(), body.size());
  EXPECT_EQ(out[1].span, body[1].span);
}

struct AssocCase {
  const char* type;
  // Whether a `Self::` path to one of the listed names occurs at any depth, asked in the impl
  // context; the trait context must answer no for every case.
  bool found;
  const char* inferred;  // the copy after `impl Trait` became `_`
};

TEST(ExpandParts, ImplTraitAssociatedTypesAndInferredCopies) {
  // Only `Fut` is listed, so `Self::Other` is not found. Neither are a bare `Fut`, the qualified
  // `<Self as Tr>::Fut`, nor `Self::Fut::Inner`, where the path goes on past the name.
  const plovis::Vec<plovis::String> names = {"Fut"};
  const plovis::Vec<AssocCase> cases = {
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
    plovis::Vec<Token> input = lex_tokens(c.type);
    plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(input);
    ASSERT_TRUE(buffer);
    syntax::Tree tree(*buffer);
    syntax::Parser p(tree);
    syntax::Cursor cursor(*buffer);
    ASSERT_TRUE(syntax::parse_type(p, cursor, syntax::Role::None))
        << c.type << ": " << (p.error() ? p.error()->message : "");
    const syntax::NodeId ty = p.b.last().ref;

    expand::Context impl_context{&tree, false, 0, &names};
    // There is no list of names here, so even `Self::Fut` must not be found.
    expand::Context trait_context{&tree, true, 0, nullptr};
    EXPECT_EQ(expand::contains_associated_type_impl_trait(tree, impl_context, ty), c.found) << c.type;
    EXPECT_FALSE(expand::contains_associated_type_impl_trait(tree, trait_context, ty)) << c.type;

    // The result is a separate node. The next check prints `ty` again to make sure that the
    // original type still reads as it was written.
    const syntax::NodeId inferred = expand::replace_impl_trait_with_infer(tree, ty);
    EXPECT_EQ(tokens_to_source(syntax::to_tokens(tree, ty)), tokens_to_source(input)) << "unchanged";
    expand_test::SpanNames span_names(input);
    plovis::Vec<Token> out = syntax::to_tokens(tree, inferred);
    EXPECT_EQ(expand_test::render(out), c.inferred) << c.type;
    // Each `_` stands where its `impl` was.
    for (const Token& t : out) {
      if (t.is_ident("_")) {
        // This is a test for a prefix, since repeats are numbered: in `(impl Send, &impl Send)`
        // the second `_` is located at `impl#2`. A `_` made at the call site would be named `call`
        // and fail.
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
  // Only the first qualifies. The others fail on one point each: no `async`, not a method, a token
  // `x` left after the semicolon, and a body in place of the semicolon.
  const plovis::Vec<std::string> raw = {
      "#[doc = \"d\"] pub default async fn f(&self) -> u8;",
      "fn g(&self);",
      "const N: u8;",
      "async fn h(&self); x",
      "async fn k(&self) {}",
  };
  // An empty impl is parsed to give the raw items a real parent; they are then added to the tree
  // by hand.
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(lex_tokens("impl T for S {}"));
  ASSERT_TRUE(buffer);
  syntax::Tree tree(*buffer);
  syntax::Parser p(tree);
  syntax::Cursor c(*buffer);
  ASSERT_TRUE(syntax::parse_impl_block(p, c, syntax::Role::None))
      << (p.error() ? p.error()->message : "");
  const syntax::NodeId impl = p.b.last().ref;
  // Each a VerbatimItem of generated tokens, before the closing brace.
  plovis::Vec<syntax::Child> members = tree.copy_children(impl);
  // The closing brace is the last child of the impl. It is taken off here and put back after the
  // new members, as the printer would otherwise show them outside the body.
  ASSERT_TRUE(members.back().is_token() && tree.token(members.back().ref).is_close());
  const syntax::Child close = members.back();
  members.pop_back();
  for (const std::string& text : raw) {
    plovis::Vec<syntax::Child> tokens;
    for (const Token& t : lex_tokens(text)) {
      tokens.push_back(syntax::Child::token(tree.add_token(t), syntax::Role::Tokens));
    }
    // The `Items` role is what lets `tree.nodes` find these members again after the expansion.
    members.push_back(syntax::Child::node(tree.add_node(syntax::Kind::VerbatimItem, tokens),
                                          syntax::Role::Items));
  }
  members.push_back(close);
  tree.set_children(impl, members);
  const char here = 0;
  ASSERT_TRUE(expand::expand(tree, impl, false, StackBudget(&here, syntax::kDefaultStackBytes)).ok());
  plovis::Vec<std::string> lines;
  plovis::Vec<syntax::Kind> kinds;
  for (const syntax::NodeId member : tree.nodes(impl, syntax::Role::Items)) {
    kinds.push_back(tree.kind(member));
    lines.push_back(expand_test::render(syntax::to_tokens(tree, member)));
  }
  // Lines and kinds were gathered in member order, so equal counts let index `i` stand for the
  // same item in `raw`, `lines` and `kinds`.
  ASSERT_EQ(lines.size(), raw.size());
  // The generated attributes go after the `doc` attribute and before `pub default`. The elided
  // lifetime of `&self` becomes `'life0`, and the method still ends in a semicolon.
  EXPECT_EQ(lines[0],
            "#[doc = \"d\"] #[allow(elided_named_lifetimes)] #[cfg_attr(clippy, "
            "allow(clippy::async_yields_async, clippy::diverging_sub_expression, "
            "clippy::let_unit_value, clippy::type_complexity))] "
            "#[cfg_attr(doc, doc = \"\\n\\nThis method is written "
            "`async fn f(&self) -> u8`; its future is `Send`.\")] pub default fn f<'life0, 'plovis>("
            "&'life0 self) -> "
            "::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + "
            "'plovis>> where 'life0: 'plovis,;");
  // The rewritten method stays a run of raw tokens; it is not turned into a parsed method node.
  EXPECT_EQ(kinds[0], syntax::Kind::VerbatimItem);
  for (std::size_t i = 1; i < raw.size(); ++i) {
    // Both sides pass through `render`, so spacing cannot make them differ; the stray `x` of the
    // fourth item has to survive as well.
    EXPECT_EQ(lines[i], expand_test::render(lex_tokens(raw[i]))) << raw[i];
  }
}

}  // namespace
}  // namespace plovis
