// The core's string view and string: a string that appends a piece of itself while it grows
// copies the piece first, views clamp instead of reading past the end, comparisons order bytes
// as unsigned, and a fault's message is cut to fit rather than written past its buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "std_text.h"
#include "util/fault.h"
#include "util/str.h"
#include "util/string.h"

namespace plovis {
namespace {

TEST(String, AppendsPiecesOfItselfAcrossGrowth) {
  String s("abcdefgh");
  // Each append doubles the string, so most of them move its storage while reading from it.
  for (int i = 0; i < 6; ++i) s.append(s.view());
  ASSERT_EQ(s.size(), 8u << 6);
  for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], "abcdefgh"[i % 8]) << i;
  s.append(Str(s.data() + 3, 2));
  EXPECT_EQ(Str(s).substr(s.size() - 2), "de");
}

TEST(String, BuildsMessagesAndDigits) {
  const String quoted = "expected `" + String("fn") + "`";
  EXPECT_EQ(quoted, "expected `fn`");
  EXPECT_EQ(std::string(quoted), "expected `fn`");
  EXPECT_EQ(Numbered("life", 0).view(), "life0");
  EXPECT_EQ(Numbered("__arg", 42).view(), "__arg42");
  EXPECT_EQ(Numbered("", SIZE_MAX).view(), Str(std::to_string(SIZE_MAX).c_str()));
  // A prefix too long for the room is cut; the digits are whole.
  EXPECT_EQ(Numbered("abcdefghijklmnopqrstuvwxyz0123456789", 7).view(), "abcdefghijklmnopqrstuvwxyz01234" "7");
  String empty;
  EXPECT_NE(empty.data(), nullptr);
  EXPECT_EQ(empty, "");
}

TEST(Str, ClampsSearchesAndCompares) {
  const Str s = "async move";
  EXPECT_EQ(s.substr(6), "move");
  EXPECT_EQ(s.substr(6, 100), "move");
  EXPECT_EQ(s.substr(100), "");
  EXPECT_EQ(s.find(' '), 5u);
  EXPECT_EQ(s.find("move"), 6u);
  EXPECT_EQ(s.find("moved"), Str::npos);
  EXPECT_EQ(s.find('x'), Str::npos);
  EXPECT_TRUE(s.starts_with("async"));
  EXPECT_TRUE(s.ends_with("move"));
  EXPECT_FALSE(Str("as").starts_with("async"));
  EXPECT_TRUE(Str("ab") < Str("abc"));
  EXPECT_TRUE(Str("abc") < Str("abd"));
  // Bytes past ASCII sort after it, as in the compiler's own string order.
  EXPECT_TRUE(Str("a") < Str("\xc3\xa9"));
  EXPECT_FALSE(Str("\xc3\xa9") < Str("a"));
  const std::string text = "from std";
  EXPECT_EQ(Str(text), "from std");
}

TEST(Fault, JoinsItsPartsAndCutsThemToFit) {
  EXPECT_STREQ(Fault("syntax tree: a ", "Path", " without its ", "Segments").what(),
               "syntax tree: a Path without its Segments");
  const std::string long_part(1000, 'x');
  const Fault cut("head ", long_part);
  const std::string what = cut.what();
  EXPECT_LT(what.size(), 1000u);
  EXPECT_EQ(what.rfind("head xxx", 0), 0u);
}

}  // namespace
}  // namespace plovis
