// The wire codec between the shim and the core: lexed input survives encode and decode with
// the shim's numbering of spans and origins, malformed messages are rejected, and answers send
// unchanged input by reference and only what changed by value.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>

#include "std_text.h"
#include "token/dump.h"
#include "token/lexer.h"
#include "token/token_buffer.h"
#include "token/wire.h"
#include "util/vec.h"

namespace plovis {
namespace {

plovis::Vec<Token> lexed(std::string_view source) {
  auto r = lex(source);
  EXPECT_TRUE(r.ok()) << source;
  return r.ok() ? r.value().tokens : plovis::Vec<Token>{};
}

// Bytes of either SOURCE tag in an answer whose other bytes are all small.
std::ptrdiff_t source_records(const plovis::Vec<std::uint8_t>& bytes) {
  return std::count(bytes.begin(), bytes.end(), wire::kSource) +
         std::count(bytes.begin(), bytes.end(), wire::kSourceOnce);
}

// Expected wire bytes, written out by hand.
struct Bytes {
  plovis::Vec<std::uint8_t> b;
  Bytes& tag(std::uint8_t t) { b.push_back(t); return *this; }
  Bytes& varint(std::uint32_t v) {
    while (v >= 0x80) {
      b.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& text(const std::string& s) {
    varint(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& span(Span s) { return varint(s.location).varint(s.resolution); }
};

void expect_identical(const plovis::Vec<Token>& expected, const plovis::Vec<Token>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(same_token(expected[i], actual[i]) && expected[i].origin == actual[i].origin)
        << "token " << i << "\nexpected " << dump_tokens({expected[i]}) << "actual   "
        << dump_tokens({actual[i]});
  }
}

TEST(WireInput, RoundTripNumbersBothStreamsLikeOneFile) {
  // The shim numbers handles and origins on across the argument and item streams, so the two
  // parts decode exactly as the lexer numbers them in one file.
  const plovis::Vec<Token> whole = lexed("?Send 'a /// doc\n trait T { fn f(&self) -> [u8; 2]; }");
  const std::size_t split = 2;
  plovis::Vec<Token> args(whole.begin(), whole.begin() + split);
  plovis::Vec<Token> item(whole.begin() + split, whole.end());
  plovis::Vec<std::uint8_t> bytes = wire::encode_input(args, item);
  auto input = wire::decode_input(bytes.data(), bytes.size());
  ASSERT_TRUE(input.has_value());
  expect_identical(args, input->args.tokens());
  expect_identical(item, input->item.tokens());
}

TEST(WireInput, EmptyStreams) {
  plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, {});
  EXPECT_EQ(bytes, (plovis::Vec<std::uint8_t>{wire::kEnd, wire::kEnd}));
  auto input = wire::decode_input(bytes.data(), bytes.size());
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->args.size(), 0u);
  EXPECT_EQ(input->item.size(), 0u);
}

TEST(WireInput, EveryTruncationIsRejected) {
  plovis::Vec<std::uint8_t> bytes = wire::encode_input(lexed("x"), lexed("fn f(a: &'a str) { \"s\" }"));
  ASSERT_TRUE(wire::decode_input(bytes.data(), bytes.size()).has_value());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(wire::decode_input(bytes.data(), n).has_value()) << "prefix of " << n << " bytes";
  }
}

TEST(WireInput, MalformedMessagesAreRejected) {
  using namespace wire;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"unknown tag", Bytes().tag(42).tag(kEnd).tag(kEnd)},
      {"reference tag in input", Bytes().tag(kRef).varint(0).tag(kEnd).tag(kEnd)},
      {"close without open", Bytes().tag(kEnd).tag(kClose).tag(kEnd)},
      {"open without close", Bytes().tag(kEnd).tag(kOpen).tag(0).tag(kEnd)},
      {"group across the streams", Bytes().tag(kOpen).tag(0).tag(kEnd).tag(kClose).tag(kEnd)},
      {"bad delimiter", Bytes().tag(kEnd).tag(kOpen).tag(4).tag(kClose).tag(kEnd)},
      {"empty identifier", Bytes().tag(kEnd).tag(kIdent).text("").tag(kEnd)},
      {"empty literal", Bytes().tag(kEnd).tag(kLiteral).text("").tag(kEnd)},
      {"nul punctuation", Bytes().tag(kEnd).tag(kPunctAlone).tag(0).tag(kEnd)},
      {"length past the end", Bytes().tag(kEnd).tag(kIdent).varint(100).tag('a').tag(kEnd)},
      {"overlong varint", Bytes().tag(kEnd).tag(kIdent).tag(0xff).tag(0xff).tag(0xff).tag(0xff).tag(0xff).tag(0x01)},
      {"varint above 32 bits", Bytes().tag(kEnd).tag(kIdent).tag(0xff).tag(0xff).tag(0xff).tag(0xff).tag(0x7f)},
      {"bytes after the item", Bytes().tag(kEnd).tag(kEnd).tag(kEnd)},
      {"one stream only", Bytes().tag(kEnd)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(wire::decode_input(c.bytes.b.data(), c.bytes.b.size()).has_value()) << c.what;
  }
}

class WireOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, lexed("fn f() { (a) (b) (c) }"));
    auto decoded = wire::decode_input(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    input_ = std::move(decoded->item);
  }
  plovis::Vec<Token> decode(const plovis::Vec<std::uint8_t>& bytes) {
    auto out = wire::decode_output(bytes.data(), bytes.size(), input_);
    EXPECT_TRUE(out.has_value());
    return out ? *out : plovis::Vec<Token>{};
  }
  // Decodes `bytes` and expects `out` back, token for token.
  void expect_decodes_to(const plovis::Vec<std::uint8_t>& bytes, const plovis::Vec<Token>& out) {
    plovis::Vec<Token> back = decode(bytes);
    ASSERT_EQ(back.size(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(same_token(back[i], out[i])) << i;
  }
  // Index of the identifier `name` in the input.
  std::uint32_t find(const char* name) const {
    for (std::uint32_t i = 0; i < input_.size(); ++i) {
      if (input_[i].is_ident(name)) return i;
    }
    ADD_FAILURE() << name;
    return 0;
  }
  TokenBuffer input_;
};

TEST_F(WireOutput, UnchangedTokensAndGroupsGoByReference) {
  const plovis::Vec<Token>& in = input_.tokens();
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(in, input_);
  // `fn`, `f` and `()`: three trees of consecutive origins, one run. The brace group is a
  // record of its own, its only use, so the shim may hand over the compiler's tree.
  Bytes expected;
  expected.tag(wire::kRefRun).varint(in[0].origin).varint(3);
  expected.tag(wire::kRefMove).varint(in[4].origin).tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);

  plovis::Vec<Token> out = decode(bytes);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(same_token(in[i], out[i])) << i;
}

TEST_F(WireOutput, AChangedTokenRebuildsOnlyTheGroupsAroundIt) {
  plovis::Vec<Token> out = input_.tokens();
  out[find("b")].text = "z";
  out[find("c")].span = Span::call_site();
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);

  const std::uint32_t brace = find("a") - 2;
  const Token& group_a = input_[find("a") - 1];
  const Token& group_b = input_[find("b") - 1];
  const Token& group_c = input_[find("c") - 1];
  Bytes expected;
  expected.tag(wire::kRefRun).varint(out[0].origin).varint(3);
  // The brace group holds a change, so it is rebuilt; `(a)` beside it is not.
  expected.tag(wire::kOpen).tag(static_cast<std::uint8_t>(Delimiter::Brace)).span(input_[brace].group_span);
  expected.tag(wire::kRefMove).varint(group_a.origin);
  expected.tag(wire::kOpen).tag(static_cast<std::uint8_t>(Delimiter::Paren)).span(group_b.group_span);
  expected.tag(wire::kIdent).text("z").span(out[find("b")].span);
  expected.tag(wire::kClose);
  // Same text, new span: the shim clones the input token and respans it.
  expected.tag(wire::kOpen).tag(static_cast<std::uint8_t>(Delimiter::Paren)).span(group_c.group_span);
  expected.tag(wire::kRefRespan).varint(out[find("c")].origin).span(Span::call_site());
  expected.tag(wire::kClose);
  expected.tag(wire::kClose).tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);

  plovis::Vec<Token> back = decode(bytes);
  ASSERT_EQ(back.size(), out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(back[i].kind, out[i].kind) << i;
    EXPECT_EQ(back[i].text, out[i].text) << i;
    EXPECT_EQ(back[i].group_span, out[i].group_span) << i;
    // Groups sent by reference keep their delimiters' spans; a rebuilt group has one span,
    // its whole span, on both delimiters.
    const bool by_reference = i < brace || (i + 1 >= find("a") && i <= find("a") + 1);
    const bool rebuilt_group = !by_reference && (out[i].is_open() || out[i].is_close());
    EXPECT_EQ(back[i].span, rebuilt_group ? out[i].group_span : out[i].span) << i;
  }
}

TEST_F(WireOutput, OnlyTheLastUseOfAGroupMovesIt) {
  // `(a)` twice, then `()` twice: the first is moved at its second use; the empty group, which
  // costs nothing to copy, goes in runs with the leaf before it.
  const std::uint32_t a = find("a") - 1;
  const std::uint32_t empty = find("f") + 1;
  plovis::Vec<Token> out;
  for (int k = 0; k < 2; ++k) {
    for (std::uint32_t i = a; i <= input_.match(a); ++i) out.push_back(input_[i]);
  }
  for (int k = 0; k < 2; ++k) {
    out.push_back(input_[empty - 1]);
    out.push_back(input_[empty]);
    out.push_back(input_[empty + 1]);
  }
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);
  Bytes expected;
  expected.tag(wire::kRef).varint(input_[a].origin);
  expected.tag(wire::kRefMove).varint(input_[a].origin);
  for (int k = 0; k < 2; ++k) expected.tag(wire::kRefRun).varint(input_[empty - 1].origin).varint(2);
  expected.tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);

  expect_decodes_to(bytes, out);
}

TEST_F(WireOutput, RunsFromOneSharedTokenAreToldApart) {
  // Two runs that start at the same token object, as every `::core::` path starts at the one
  // shared `core`, each used again by the same tokens: each again is its own text's.
  const Span c = Span::call_site();
  const Token shared = make_ident("core", c);
  const Token pin[] = {make_punct(':', Spacing::Joint, c), make_punct(':', Spacing::Alone, c),
                       make_ident("pin", c)};
  const Token marker[] = {make_punct(':', Spacing::Joint, c), make_punct(':', Spacing::Alone, c),
                          make_ident("marker", c)};
  const Token& user = input_[find("a")];
  plovis::PodArray<const Token*> out;
  for (const Token* rest : {pin, marker, pin, marker}) {
    out.push_back(&shared);
    for (int k = 0; k < 3; ++k) out.push_back(&rest[k]);
    out.push_back(&user);
  }
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);
  Bytes expected;
  expected.tag(wire::kSource).text("core :: pin ").tag(wire::kRef).varint(user.origin);
  expected.tag(wire::kSource).text("core :: marker ").tag(wire::kRef).varint(user.origin);
  expected.tag(wire::kSourceLast).varint(0).tag(wire::kRef).varint(user.origin);
  expected.tag(wire::kSourceLast).varint(1).tag(wire::kRef).varint(user.origin).tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);
}

TEST_F(WireOutput, GeneratedTokensGoByValue) {
  Span s = Span::mixed_site();
  plovis::Vec<Token> out = {make_ident("x", s), make_punct('-', Spacing::Joint, s),
                            make_punct('>', Spacing::Alone, s), make_literal("1u8", s),
                            make_open(Delimiter::None, s), make_close(Delimiter::None, s)};
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);
  Bytes expected;
  expected.tag(wire::kIdent).text("x").span(s);
  expected.tag(wire::kPunctJoint).tag('-').span(s).tag(wire::kPunctAlone).tag('>').span(s);
  expected.tag(wire::kLiteral).text("1u8").span(s);
  expected.tag(wire::kOpen).tag(static_cast<std::uint8_t>(Delimiter::None)).span(s).tag(wire::kClose);
  expected.tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);
  expect_decodes_to(bytes, out);
}

// An identifier the answer makes again goes by the number of its first IDENT record, with its
// own span: the shim copies the identifier it already made.
TEST_F(WireOutput, AnIdentifierMadeAgainGoesByNumber) {
  const Span s1 = Span::mixed_site();
  const Span s2 = input_[find("a")].span;
  const Span s3 = input_[find("b")].span;
  plovis::Vec<Token> out = {make_ident("x", s1), make_ident("y", s2), make_ident("x", s3),
                            make_ident("r#type", s1), make_ident("r#type", s2)};
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);
  Bytes expected;
  expected.tag(wire::kIdent).text("x").span(s1).tag(wire::kIdent).text("y").span(s2);
  expected.tag(wire::kIdentAgain).varint(0).span(s3);
  expected.tag(wire::kIdent).text("r#type").span(s1).tag(wire::kIdentAgain).varint(2).span(s2);
  expected.tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);
  expect_decodes_to(bytes, out);

  // A number no IDENT record has yet is malformed.
  Bytes ahead;
  ahead.tag(wire::kIdentAgain).varint(0).span(s1).tag(wire::kEnd);
  EXPECT_FALSE(wire::decode_output(ahead.b.data(), ahead.b.size(), input_).has_value());
}

// Runs of call-site tokens go as source text, once per answer, and come back as the same
// tokens with the same spacing; what would not lex back the same stays token by token.
TEST_F(WireOutput, CallSiteRunsGoAsSourceTextOnce) {
  const Span c = Span::call_site();
  const auto punct = [c](char ch, Spacing sp) { return make_punct(ch, sp, c); };
  const auto ident = [c](const char* name) { return make_ident(name, c); };
  // `::core::pin::Pin <'plovis, r#type>` at the call site, twice, around a user token.
  plovis::Vec<Token> run = {punct(':', Spacing::Joint), punct(':', Spacing::Alone), ident("core"),
                            punct(':', Spacing::Joint), punct(':', Spacing::Alone), ident("pin"),
                            punct(':', Spacing::Joint), punct(':', Spacing::Alone), ident("Pin"),
                            punct('<', Spacing::Alone), punct('\'', Spacing::Joint),
                            ident("plovis"), punct(',', Spacing::Alone), ident("r#type"),
                            punct('>', Spacing::Joint), punct('>', Spacing::Alone)};
  plovis::Vec<Token> out = run;
  out.push_back(input_[find("a")]);
  out.insert(out.end(), run.begin(), run.end());
  plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, input_);
  Bytes expected;
  expected.tag(wire::kSource).text(":: core :: pin :: Pin < 'plovis , r#type >> ");
  expected.tag(wire::kRef).varint(input_[find("a")].origin);
  // The last use of a source says so, and a source used once is marked so: the shim keeps
  // no copy for later.
  expected.tag(wire::kSourceLast).varint(0).tag(wire::kEnd);
  EXPECT_EQ(bytes, expected.b);
  expect_decodes_to(bytes, out);

  // Not as text: a joint character before an identifier other than a lifetime's name (`$x`),
  // a run that would end on a joint character, and runs too short to pay.
  const plovis::Vec<plovis::Vec<Token>> by_value = {
      {ident("a"), ident("b"), punct('$', Spacing::Joint), ident("x")},
      {ident("a"), ident("b")},
      {punct('<', Spacing::Joint), punct('\'', Spacing::Joint), ident("a")},
  };
  for (const plovis::Vec<Token>& tokens : by_value) {
    plovis::Vec<std::uint8_t> b = wire::encode_output(tokens, input_);
    EXPECT_EQ(source_records(b), 0) << tokens.size();
    plovis::Vec<Token> again = decode(b);
    ASSERT_EQ(again.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_TRUE(same_token(again[i], tokens[i]));
  }
}

// Whole call-site groups go inside the text (`#[allow(a, b)]`); a group that holds a user's
// token, an invisible group, or one opened before the run, is left to the records around it.
TEST_F(WireOutput, CallSiteGroupsGoInsideSourceText) {
  const Span c = Span::call_site();
  const auto punct = [c](char ch, Spacing sp = Spacing::Alone) { return make_punct(ch, sp, c); };
  const auto ident = [c](const char* name) { return make_ident(name, c); };
  const auto open = [c](Delimiter d) { return make_open(d, c); };
  const auto close = [c](Delimiter d) { return make_close(d, c); };
  const Token user = input_[find("a")];

  struct Case {
    plovis::Vec<Token> tokens;
    const char* text;  // the one SOURCE expected, or nullptr for none
  };
  const Case cases[] = {
      {{punct('#'), open(Delimiter::Bracket), ident("allow"), open(Delimiter::Paren), ident("x"),
        punct(','), ident("y"), close(Delimiter::Paren), close(Delimiter::Bracket)},
       "# [ allow ( x , y ) ] "},
      {{ident("a"), ident("b"), open(Delimiter::Brace), ident("c"), punct(';'),
        close(Delimiter::Brace)},
       "a b { c ; } "},
      // The group holds a user token: only the run before it is text.
      {{ident("a"), ident("b"), ident("c"), ident("d"), open(Delimiter::Paren), user,
        close(Delimiter::Paren)},
       "a b c d "},
      // A joint character before a close would not lex back as joint.
      {{ident("a"), ident("b"), ident("c"), ident("d"), open(Delimiter::Paren), ident("e"),
        punct(':', Spacing::Joint), close(Delimiter::Paren)},
       "a b c d "},
      {{ident("a"), ident("b"), open(Delimiter::None), ident("d"), ident("e"),
        close(Delimiter::None)},
       nullptr},
  };
  for (const Case& k : cases) {
    plovis::Vec<std::uint8_t> bytes = wire::encode_output(k.tokens, input_);
    if (k.text) {
      Bytes expected;
      expected.tag(wire::kSourceOnce).text(k.text);
      ASSERT_GE(bytes.size(), expected.b.size()) << k.text;
      EXPECT_TRUE(std::equal(expected.b.begin(), expected.b.end(), bytes.begin())) << k.text;
    } else {
      EXPECT_EQ(source_records(bytes), 0);
    }
    plovis::Vec<Token> back = decode(bytes);
    ASSERT_EQ(back.size(), k.tokens.size()) << (k.text ? k.text : "none");
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_TRUE(same_token(back[i], k.tokens[i])) << i;
  }

  // A run that starts inside a group stops at its close.
  plovis::Vec<Token> inside = {open(Delimiter::Paren), user, ident("a"), ident("b"), ident("c"),
                               ident("d"), close(Delimiter::Paren)};
  plovis::Vec<Token> back = decode(wire::encode_output(inside, input_));
  ASSERT_EQ(back.size(), inside.size());
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_TRUE(same_token(back[i], inside[i])) << i;
}

TEST_F(WireOutput, MalformedAnswersAreRejected) {
  using namespace wire;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"reference to an unknown origin", Bytes().tag(kRef).varint(999).tag(kEnd)},
      {"respanned group", Bytes().tag(kRefRespan).varint(input_[2].origin).span(Span::call_site()).tag(kEnd)},
      {"close without open", Bytes().tag(kClose).tag(kEnd)},
      {"open without close", Bytes().tag(kOpen).tag(0).span(Span::call_site()).tag(kEnd)},
      {"leaf without span", Bytes().tag(kIdent).text("x").tag(kEnd)},
      {"no end", Bytes().tag(kRef).varint(0)},
      {"source text that is not tokens", Bytes().tag(kSource).text("a \"b\"").tag(kEnd)},
      {"empty source text", Bytes().tag(kSource).text("").tag(kEnd)},
      {"unknown source number", Bytes().tag(kSource).text("a b c d").tag(kSourceAgain).varint(1).tag(kEnd)},
      {"source text with an unclosed group", Bytes().tag(kSource).text("a ( b c").tag(kEnd)},
      {"source text with a stray close", Bytes().tag(kSource).text("a b ) c").tag(kEnd)},
      {"source text with crossed groups", Bytes().tag(kSource).text("( a [ b ) ]").tag(kEnd)},
      {"source used after its last use",
       Bytes().tag(kSource).text("a b c d").tag(kSourceLast).varint(0).tag(kSourceAgain).varint(0).tag(kEnd)},
      {"source used after it was used once", Bytes().tag(kSourceOnce).text("a b c d").tag(kSourceAgain).varint(0).tag(kEnd)},
      {"run past the last origin", Bytes().tag(kRefRun).varint(input_[0].origin).varint(999).tag(kEnd)},
      {"run of one", Bytes().tag(kRefRun).varint(input_[0].origin).varint(1).tag(kEnd)},
      {"group used after its move",
       Bytes().tag(kRefMove).varint(input_[find("a") - 1].origin).tag(kRef).varint(input_[find("a") - 1].origin).tag(kEnd)},
      {"group moved twice",
       Bytes().tag(kRefMove).varint(input_[find("a") - 1].origin).tag(kRefMove).varint(input_[find("a") - 1].origin).tag(kEnd)},
      {"leaf moved", Bytes().tag(kRefMove).varint(input_[find("a")].origin).tag(kEnd)},
      {"empty group moved", Bytes().tag(kRefMove).varint(input_[find("f") + 1].origin).tag(kEnd)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(wire::decode_output(c.bytes.b.data(), c.bytes.b.size(), input_).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace plovis
