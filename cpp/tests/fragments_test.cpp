// Items written by `macro_rules!` arrive with their fragments in invisible groups; the
// attribute must see through them where a fragment can stand.
#include <gtest/gtest.h>

#include <string>

#include "parse_harness.h"
#include "plovis/entry.h"
#include "std_text.h"
#include "token/text.h"

namespace plovis {
namespace {

// Lexes one item and runs the attribute over it with an empty argument buffer, then prints the
// result as source text. Invisible groups print only their contents, so the expectations below
// contain no group marks.
std::string expand_text(const std::string& item) {
  testing::LexedInput input = testing::lex_input(item);
  Optional<TokenBuffer> no_args = TokenBuffer::build({});
  return tokens_to_source(run_attribute(*no_args, input.buffer));
}

TEST(Fragments, VisibilityFragmentBeforeTraitOrImpl) {
  struct Case {
    const char* item;
    const char* expected_start;
  };
  // The second item has an empty group, which must count as no visibility at all, so its output
  // starts at `trait`.
  const Case cases[] = {
      {"«pub» trait T { async fn f(&self); }", "pub trait T"},
      {"«» trait T { async fn f(&self); }", "trait T"},
      {"«pub(crate)» trait T { async fn f(&self); }", "pub ( crate ) trait T"},
  };
  for (const Case& c : cases) {
    std::string out = expand_text(c.item);
    EXPECT_EQ(out.find("compile_error"), std::string::npos) << c.item << "\n" << out;
    EXPECT_NE(out.find(c.expected_start), std::string::npos) << c.item << "\n" << out;
    // The `'plovis` lifetime shows that the method was really rewritten; an item passed through
    // unchanged would satisfy the two checks above.
    EXPECT_NE(out.find("'plovis"), std::string::npos) << c.item << "\n" << out;
  }
}

TEST(Fragments, SomethingElseInAGroupIsStillRejected) {
  std::string out = expand_text("«struct» S;");
  EXPECT_NE(out.find("expected one of: `unsafe`, `pub`, `trait`, `impl`"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace plovis
