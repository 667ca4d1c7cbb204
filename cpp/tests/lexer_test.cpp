// The text lexer: golden files of token dumps and errors (cpp/testdata/lex), plus the cases a
// text file cannot hold well (CRLF, byte order mark, bare CR, very deep nesting) and token
// printing. Every lexed case must also survive the wire codec and printing unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "golden.h"
#include "std_text.h"
#include "token/dump.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/wire.h"
#include "util/vec.h"

namespace plovis {
namespace {

// Formats an error as `line:column: message`, the form the golden files and the tests below
// expect. A span the map cannot place gives `?:?` instead of failing.
std::string error_text(const SyntaxError& e, const SourceMap& map) {
  auto p = map.position(e.start);
  if (!p) return "?:?: " + e.message;
  return std::to_string(p->line) + ":" + std::to_string(p->column) + ": " + e.message;
}

// A lexing failure is recorded but does not stop the calling test, which goes on with an empty
// list.
plovis::Vec<Token> lex_ok(std::string_view source) {
  SourceMap map;
  auto r = lex(source, map);
  EXPECT_TRUE(r.ok()) << source << "\n" << (r.ok() ? "" : error_text(r.error(), map));
  return r.ok() ? r.value() : plovis::Vec<Token>{};
}

// Success comes back as the text `no error`, so a comparison with an expected message fails
// readably.
std::string lex_error(std::string_view source) {
  SourceMap map;
  auto r = lex(source, map);
  if (r.ok()) return "no error";
  return error_text(r.error(), map);
}

// What a lexed file must keep: the shim's numbering (so the wire codec gives the same tokens
// back) and printing (which must lex to the same tokens).
void expect_round_trips(const plovis::Vec<Token>& tokens, const std::string& name) {
  plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, tokens);
  auto decoded = wire::decode_input(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded.has_value()) << name;
  ASSERT_EQ(decoded->item.size(), tokens.size()) << name;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& a = tokens[i];
    const Token& b = decoded->item[static_cast<std::uint32_t>(i)];
    // The origin is compared beside `same_token`, because decoding must restore each token's
    // numbering as well as its content.
    EXPECT_TRUE(same_token(a, b) && a.origin == b.origin)
        << name << ": token " << i << " after the wire round trip\n"
        << dump_tokens({a}) << dump_tokens({b});
  }
  auto relexed = lex(tokens_to_source(tokens));
  ASSERT_TRUE(relexed.ok()) << name << ": printed text does not lex: " << tokens_to_source(tokens);
  const plovis::Vec<Token>& again = relexed.value().tokens;
  ASSERT_EQ(again.size(), tokens.size()) << name << ": " << tokens_to_source(tokens);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Spans are left out of this comparison: the printed text is spaced differently from the
    // source, so positions legitimately change.
    EXPECT_TRUE(again[i].kind == tokens[i].kind && again[i].text == tokens[i].text &&
                again[i].spacing == tokens[i].spacing && again[i].delimiter == tokens[i].delimiter)
        << name << ": token " << i << " after printing: " << tokens_to_source(tokens);
  }
}

// Returns exactly one section, `error` or `tokens`, and the golden suite tells the two outcomes
// apart by that key. The round trips run only for input that lexes.
std::map<std::string, std::string> run_case(const testing::GoldenCase& c) {
  SourceMap map;
  auto r = lex(c.input, map);
  if (!r.ok()) return {{"error", error_text(r.error(), map)}};
  expect_round_trips(r.value(), c.name);
  return {{"tokens", dump_tokens(r.value(), &map)}};
}

// Every file of cpp/testdata/lex is a suite of cases; `fail_` files hold the error cases.
plovis::Vec<std::string> golden_files() {
  plovis::Vec<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PLOVIS_TESTDATA) + "/lex")) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting keeps the order of the test instances
  // stable.
  std::sort(files.begin(), files.end());
  return files;
}

// The parameter is a bare file name such as `fail_x.txt`, without the directory.
class LexGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(LexGolden, MatchesFile) {
  const bool must_fail = GetParam().rfind("fail_", 0) == 0;
  testing::check_golden_file("lex/" + GetParam(), [must_fail](const testing::GoldenCase& c) {
    std::map<std::string, std::string> out = run_case(c);
    // This runs inside the callback, so it is checked in update mode too: rewriting the expected
    // texts cannot hide a case that sits in the wrong kind of file.
    EXPECT_EQ(out.count("error") == 1, must_fail)
        << "case '" << c.name << "' " << (must_fail ? "lexes but is in a fail_ file" : "fails to lex");
    return out;
  });
}

INSTANTIATE_TEST_SUITE_P(Files, LexGolden, ::testing::ValuesIn(golden_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so the name
                           // is cut at the first dot: `fail_x.txt` becomes `fail_x`. File stems
                           // must keep to those characters and be distinct.
                           return info.param.substr(0, info.param.find('.'));
                         });

TEST(Lexer, CrlfIsNewlineAndOffsetsCountTheOriginalBytes) {
  SourceMap map;
  auto r = lex("a\r\n\"x\r\ny\"\r\n  b", map);
  ASSERT_TRUE(r.ok());
  const plovis::Vec<Token>& t = r.value();
  ASSERT_EQ(t.size(), 3u);
  // The compiler normalises CRLF before lexing, so the literal holds a bare LF.
  EXPECT_EQ(t[1].text, "\"x\ny\"");
  auto b = map.position(t[2].span);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->line, 4u);
  EXPECT_EQ(b->column, 3u);
  EXPECT_EQ(b->offset, 13u);
}

TEST(Lexer, ByteOrderMarkIsSkipped) {
  SourceMap map;
  // The literal is split because a hex escape takes as many hex digits as follow: joined, the `f`
  // of `fn` would become part of `\xBF`. The mark's three bytes count in the offset but not in the
  // column.
  auto r = lex("\xEF\xBB\xBF" "fn", map);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 1u);
  auto p = map.position(r.value()[0].span);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->column, 1u);
  EXPECT_EQ(p->offset, 3u);
}

TEST(Lexer, ColumnsCountCharactersNotBytes) {
  SourceMap map;
  auto r = lex("\"é\" x", map);
  ASSERT_TRUE(r.ok());
  // `é` is one character but two bytes. With both quotes and the space, four characters and five
  // bytes precede `x`, hence column 5 and offset 5.
  EXPECT_EQ(map.position(r.value()[1].span)->column, 5u);
  EXPECT_EQ(map.position(r.value()[1].span)->offset, 5u);
}

TEST(Lexer, ControlCharactersAreErrorsWithPositions) {
  struct Case {
    const char* source;
    const char* error;
  };
  // Columns are those of the offending character: in the first case the quote is 1, `a` is 2 and
  // the CR is 3. The last case has a lone lead byte inside a comment, so invalid UTF-8 is an error
  // even in text that yields no token.
  const Case cases[] = {
      {"\"a\rb\"", "1:3: bare CR not allowed in string, use `\\r` instead"},
      {"/// a\rb\n", "1:6: bare CR not allowed in doc-comment"},
      {"a\x01", "1:2: unknown start of token: \\u{1}"},
      {"a \xff b", "1:3: stream did not contain valid UTF-8"},
      {"x\n // \xc3\n", "2:5: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(lex_error(c.source), c.error) << c.source;
}

TEST(Lexer, DeepNestingNeedsNoRecursion) {
  const std::size_t depth = 200000;
  std::string source(depth, '(');
  source += std::string(depth, ')');
  plovis::Vec<Token> t = lex_ok(source);
  ASSERT_EQ(t.size(), 2 * depth);
  // The last closing token refers back to token 0, the outermost opening one, and both carry the
  // same group span.
  EXPECT_EQ(t.back().origin, 0u);
  EXPECT_EQ(t.back().group_span, t.front().group_span);
  // With nothing closed, the error names the innermost delimiter, here the last of the 200000
  // characters.
  EXPECT_EQ(lex_error(std::string(depth, '[')), "1:200000: unclosed delimiter `[`");
}

TEST(Lexer, ErrorsAfterTokensStillHavePositions) {
  // The error span is a fresh handle past those of the tokens before it.
  EXPECT_EQ(lex_error("fn f() {}\n  \"open"), "2:3: unterminated double quote string");
  EXPECT_EQ(lex_error("a\n/* x"), "2:1: unterminated block comment");
  EXPECT_EQ(lex_error("/** x"), "1:1: unterminated block doc-comment");
}

TEST(Lexer, LexedFileKeepsItsMap) {
  // This overload takes no map and returns one together with the tokens, so positions stay
  // available afterwards. Call-site and mixed-site spans belong to no place in the text and must
  // give no position.
  auto r = lex("a\n  b");
  ASSERT_TRUE(r.ok());
  const LexedFile& f = r.value();
  ASSERT_EQ(f.tokens.size(), 2u);
  EXPECT_EQ(f.source_map.position(f.tokens[1].span)->line, 2u);
  EXPECT_FALSE(f.source_map.position(Span::call_site()).has_value());
  EXPECT_FALSE(f.source_map.position(Span::mixed_site()).has_value());
}

TEST(TokensToSource, SpacesExceptAfterJointPunct) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // Spacing follows the tokens, not the source: `>=` stays together because its `>` is joint,
  // while `a::b` gains spaces around `::`. In `x.0.1` the lexer reads `0.1` as one literal, so it
  // prints unbroken.
  const Case cases[] = {
      {"fn f<'a>(x: &'a u8) -> u8 { x }", "fn f < 'a > ( x : & 'a u8 ) -> u8 { x }"},
      {"a::b::<c>=d", "a :: b ::< c >= d"},
      {"/// doc\nx", "# [ doc = \" doc\" ] x"},
      {"//! inner", "# ! [ doc = \" inner\" ]"},
      {"x.0.1", "x . 0.1"},
      // Printed at the start of a file, `#!` without `[` would read as a shebang line.
      {" #!z", " #! z"},
      {"#![a]", "#! [ a ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_to_source(lex_ok(c.source)), c.printed) << c.source;
}

TEST(TokensToSource, InvisibleGroupsPrintTheirContents) {
  Span s = Span::call_site();
  plovis::Vec<Token> t = {make_ident("a", s), make_open(Delimiter::None, s), make_ident("b", s),
                          make_punct('+', Spacing::Alone, s), make_ident("c", s),
                          make_close(Delimiter::None, s)};
  // The group's delimiters print nothing, not even extra spaces, so the result reads like the bare
  // tokens.
  EXPECT_EQ(tokens_to_source(t), "a b + c");
}

TEST(TokensToSource, JointSlashBeforeStarKeepsASpace) {
  Span s = Span::call_site();
  plovis::Vec<Token> t = {make_punct('/', Spacing::Joint, s), make_punct('*', Spacing::Alone, s),
                          make_punct('/', Spacing::Joint, s), make_punct('/', Spacing::Alone, s)};
  EXPECT_EQ(tokens_to_source(t), "/ * / /");
}

}  // namespace
}  // namespace plovis
