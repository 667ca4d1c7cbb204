// Template text lexed once per tree: a text quoted through `Templates` gives exactly the tokens
// a plain quote gives, at any span, and shares the call-site tokens between uses.
#include <gtest/gtest.h>

#include "std_text.h"
#include "syntax/quote.h"
#include "util/vec.h"

namespace plovis::syntax {
namespace {

constexpr const char* kText = "Box::pin(async move { let x: &'a u8 = [..]; }) -> __ret";

plovis::Vec<Token> tokens_of(const Tree& tree, const plovis::Vec<Child>& children) {
  plovis::Vec<Token> out;
  for (const Child& c : children) out.push_back(tree.token(c.ref));
  return out;
}

void expect_same_tokens(const plovis::Vec<Token>& a, const plovis::Vec<Token>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(same_token(a[i], b[i])) << "token " << i << ": " << a[i].text << " / " << b[i].text;
    EXPECT_EQ(a[i].group_span, b[i].group_span) << "token " << i;
    EXPECT_EQ(a[i].origin, kNoOrigin) << "token " << i;
  }
}

TEST(Templates, QuoteTheSameTokensAsPlainTextAtAnySpan) {
  const TokenBuffer none;
  Tree tree(none);
  Templates templates(tree);
  for (const Span span : {Span::call_site(), Span::from_handle(7), Span::from_handle(2).resolved_at(Span::mixed_site())}) {
    plovis::Vec<Child> plain = Quote(tree, span, Role::Args).text(kText).take();
    // Twice, so that the second use reads what the first one lexed.
    for (int use = 0; use < 2; ++use) {
      plovis::Vec<Child> cached = Quote(templates, span, Role::Args).text(kText).take();
      for (const Child& c : cached) EXPECT_EQ(c.role, Role::Args);
      expect_same_tokens(tokens_of(tree, cached), tokens_of(tree, plain));
    }
  }
}

TEST(Templates, ShareCallSiteTokensAndCopyAtOtherSpans) {
  const TokenBuffer none;
  Tree tree(none);
  Templates templates(tree);
  plovis::Vec<Child> first, again, elsewhere;
  templates.append(kText, Span::call_site(), Role::Tokens, first);
  templates.append(kText, Span::call_site(), Role::Sep, again);
  templates.append(kText, Span::from_handle(9), Role::Tokens, elsewhere);
  ASSERT_EQ(first.size(), again.size());
  ASSERT_EQ(first.size(), elsewhere.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].ref, again[i].ref);
    EXPECT_EQ(again[i].role, Role::Sep);
    EXPECT_NE(first[i].ref, elsewhere[i].ref);
    EXPECT_EQ(tree.token(elsewhere[i].ref).span, Span::from_handle(9));
  }
  // A one-token text is the same token however it is asked for.
  static constexpr char kComma[] = ",";
  plovis::Vec<Child> comma;
  templates.append(kComma, Span::call_site(), Role::Sep, comma);
  ASSERT_EQ(comma.size(), 1u);
  EXPECT_EQ(templates.token(kComma), comma[0].ref);
  EXPECT_TRUE(tree.token(comma[0].ref).is_punct(','));
}

TEST(Templates, KeepEveryTextApartWhenManyAreUsed) {
  // More texts than the first table holds, so lookups go on across its growth. A text is known
  // by its address: each letter here is a text of its own, repeated letters included.
  static const char kTexts[] =
      "a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H I J K L M N O P Q R S T "
      "U V W X Y Z a b c d e f g h i j k l m n o p q r s t u v w x y z";
  const TokenBuffer none;
  Tree tree(none);
  Templates templates(tree);
  plovis::Vec<TokenId> ids;
  for (std::size_t i = 0; i + 1 < sizeof kTexts; i += 2) ids.push_back(templates.token({kTexts + i, 1}));
  ASSERT_GT(ids.size(), 64u);
  for (std::size_t i = 0; i + 1 < sizeof kTexts; i += 2) {
    EXPECT_EQ(templates.token({kTexts + i, 1}), ids[i / 2]);
    EXPECT_TRUE(tree.token(ids[i / 2]).is_ident(std::string_view(kTexts + i, 1)));
    if (i != 0) {
      EXPECT_NE(ids[i / 2], ids[i / 2 - 1]);
    }
  }
}

}  // namespace
}  // namespace plovis::syntax
