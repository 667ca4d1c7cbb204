// Items written by `macro_rules!` arrive with their fragments in invisible groups; the parser
// must see through them where a fragment can stand. The attribute decides between a trait and
// an impl with one lookahead over `unsafe`, `pub`, `trait` and `impl`, which has to see a
// `$v:vis` fragment's keyword (or look past an empty one), and then parses the item whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lean_harness.h"
#include "token/text.h"

namespace plovis::syntax {
namespace {

// The lookahead of the attribute's item: true when it sees a trait, false otherwise with the
// message listing what may start an item in `error`.
bool looks_like_trait(const Cursor& c, std::string& error) {
  Lookahead lookahead(c);
  if (lookahead.peek_keyword("unsafe")) return false;
  if (lookahead.peek_keyword("pub") || lookahead.peek_keyword("trait")) return true;
  if (lookahead.peek_keyword("impl")) return false;
  error = lookahead.error().message;
  return false;
}

// The tokens of `tokens` without invisible delimiters, as source text.
std::string visible_text(const std::vector<Token>& tokens) {
  std::vector<Token> visible;
  for (const Token& t : tokens) {
    if ((t.is_open() || t.is_close()) && t.delimiter == Delimiter::None) continue;
    visible.push_back(t);
  }
  return tokens_to_source(visible);
}

TEST(LeanFragments, VisibilityFragmentBeforeTraitOrImpl) {
  struct Case {
    const char* item;
    const char* expected_start;
  };
  const Case cases[] = {
      {"«pub» trait T { async fn f(&self); }", "pub trait T"},
      {"«» trait T { async fn f(&self); }", "trait T"},
      {"«pub(crate)» trait T { async fn f(&self); }", "pub ( crate ) trait T"},
  };
  for (const Case& c : cases) {
    testing::LexedInput in = testing::lex_input(c.item);
    std::string error;
    EXPECT_TRUE(looks_like_trait(Cursor(in.buffer), error)) << c.item << ": " << error;

    testing::ParseRun run(c.item, &parse_trait_def);
    ASSERT_TRUE(run.ok) << c.item << ": " << run.error_message();
    EXPECT_TRUE(run.cursor.at_end()) << c.item;
    ASSERT_EQ(run.parser.b.size(), 1u) << c.item;
    EXPECT_EQ(testing::compare_printed(run.in.buffer.tokens(), run.cursor.position(),
                                       run.printed()),
              "")
        << c.item;
    const std::string text = visible_text(run.printed());
    EXPECT_EQ(text.rfind(c.expected_start, 0), 0u) << c.item << "\n" << text;
  }
}

TEST(LeanFragments, SomethingElseInAGroupIsStillRejected) {
  testing::LexedInput in = testing::lex_input("«struct» S;");
  std::string error;
  EXPECT_FALSE(looks_like_trait(Cursor(in.buffer), error));
  EXPECT_EQ(error, "expected one of: `unsafe`, `pub`, `trait`, `impl`");
}

}  // namespace
}  // namespace plovis::syntax
