// The pattern parser on the uniform tree: a broad round-trip table, where parameter patterns
// stop, and the nesting limit (the golden file runs in parse_golden_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parse_harness.h"
#include "std_text.h"

namespace plovis::syntax {
namespace {

using testing::ParseOutcome;
using testing::run_parse;

// Each pattern parses whole and prints back token for token.
TEST(Patterns, RoundTrips) {
  // The `«..»` entries become invisible groups in the harness, so patterns handed in as macro
  // fragments are covered along with those written out.
  const char* cases[] = {
      "x", "mut x", "ref x", "ref mut x", "x @ Some(_)", "ref mut x @ 1..=9", "_", "..",
      "r#type", "None", "Some(x)", "Some(ref x)", "self::A", "Self", "Self(a, b)", "super::X",
      "crate::X { .. }", "::std::option::Option::None", "<T as Tr>::C", "<T>::C(x)",
      "Vec::<u8>::NEW", "0", "-1", "-1.5", "b'a'", "'a'", "\"s\"", "b\"s\"", "c\"s\"",
      "r#\"raw\"#", "true", "false", "0..=9", "0..9", "'a'..='z'", "A::X..=A::Y", "..=5",
      "5..", "0...9", "-10..=-1", "X..=Y", "i32::MIN..=-1", "b'0'..=b'9'",
      "P { x, y: 0, ref mut z, .. }", "P { #[cfg(a)] x, #[cfg(b)] .. }", "P { 0: a, 1: b }",
      "P { x: A | B, }", "P {}", "P { box x }", "(a, b)", "()", "(a,)", "(a)", "(..)",
      "(a, .., b)", "(a | b)", "[]", "[a]", "[a, b,]", "[first, .., last]", "[x, rest @ ..]",
      "[.., 0]", "&x", "&mut x", "&&x", "&&mut x", "&(a, b)", "&[a, ..]", "&0...9",
      "&b'a'..=b'z'", "A | B", "| A | B",
      "Some(1 | 2) | None", "box x", "box ref mut x", "m!()", "m![a, b]", "a::m! { }",
      "«x»", "«Some(x)» | «None»", "«0»..=«9»", "(«a», ..)", "x @ «p»",
      "const { 1 + 2 }", "const { N }..=9", "0..=const { N }", "Some(const { N })",
      "Some(Ok((a, [b, ..], &C { d, .. })))", "E::V { a: (1, 2), b: [_, _] }",
  };
  for (const char* input : cases) {
    ParseOutcome p = run_parse(input, &parse_pat);
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << input << "\n" << p.tree;
    // The harness adds a `rest:` line when the parse stops early, so its absence shows that the
    // whole input was consumed. The colon matters: `[x, rest @ ..]` has an identifier `rest` in
    // its dump and must not match.
    EXPECT_EQ(p.tree.find("rest:"), std::string::npos) << input << "\n" << p.tree;
  }
}

// `|` ends a parameter pattern; `:` ends any pattern.
TEST(Patterns, StopsWhereThePatternEnds) {
  // In the second pair the first colon belongs to the `rest:` label and the second is the token
  // that stopped the parser. The last two show that an open range does not take `=>` or `if` as
  // its upper bound.
  const std::pair<const char*, const char*> cases[] = {
      {"x | y", "rest: | y"}, {"(a, b): (u8, u8)", "rest: : ( u8 , u8 )"},
      {"5.. => x", "rest: => x"}, {"0.. if c", "rest: if c"},
  };
  for (const auto& [input, rest] : cases) {
    ParseOutcome p = run_parse(input, &parse_pat_no_top_alt);
    ASSERT_TRUE(p.ok) << input << ": " << p.error;
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << input << "\n" << p.tree;
    // This also fails when the parser reads too far, because then the remaining text is shorter or
    // the line is missing.
    EXPECT_NE(p.tree.find(rest), std::string::npos) << input << "\n" << p.tree;
  }
}

TEST(Patterns, DeepNestingFailsCleanly) {
  for (const char* open : {"(", "&", "[", "Some(", "box "}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    text += "x";
    for (int i = 0; i < 100000; ++i) {
      // `&` and `box ` need no closing part. The others are closed as often as they were opened,
      // so only the depth can make the parse fail.
      if (std::string(open) == "(" || std::string(open) == "Some(") text += ")";
      if (std::string(open) == "[") text += "]";
    }
    ParseOutcome p = run_parse(text, &parse_pat);
    EXPECT_FALSE(p.ok) << open;
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << p.error;
  }
  // Long flat alternatives are a list, not recursion.
  std::string alts = "A";
  // This makes 20001 alternatives at a single level, which must not use up the nesting limit.
  for (int i = 0; i < 20000; ++i) alts += " | A";
  EXPECT_TRUE(run_parse(alts, &parse_pat).ok);
}

}  // namespace
}  // namespace plovis::syntax
