// The compiler may expand several items at once on different threads, and a build must not
// depend on which thread did what: calls share no state and give byte-identical answers for
// the same input. Run under ThreadSanitizer (scripts/sanitize.sh) this also proves that no
// call writes anything another call reads.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <cstdint>
#include <string>
#include <thread>

#include "ffi.h"
#include "parse_harness.h"
#include "plovis/entry.h"
#include "std_text.h"
#include "syntax/parse/parser.h"
#include "token/lexer.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace {

struct Case {
  const char* args;
  const char* item;
};

// Traits and impls in the attribute's accepted forms, one error of each kind, and an input
// that is not a trait or impl at all.
const Case kCases[] = {
    {"", R"(trait Store: Send {
        async fn get(&self, key: &str) -> Option<String>;
        async fn put(&mut self, key: String, value: Vec<u8>);
        async fn provided<'a, T: Clone + Send>(&'a self, (a, b): (T, u8), _: u8) -> T
        where T: Sync { a }
        fn plain(&self) -> u8 { 1 }
    })"},
    {"", R"(impl<'a> Store for Memory<'a> {
        async fn get(&self, key: &str) -> Option<String> { self.map.get(key).cloned() }
        async fn put(&mut self, key: String, value: Vec<u8>) { self.map.insert(key, value); }
        async fn make(x: impl Into<u8> + Send) -> Self { Self::new(x.into()) }
    })"},
    {"?Send", R"(impl Local for Rc<u8> {
        async fn run(self: Box<Self>, mut n: u32) -> u32 { n += 1; n }
    })"},
    {"?Sync", "trait T { async fn f(&self); }"},
    {"", "struct NotATraitOrImpl { x: u8 }"},
    {"", "impl T for S { async fn f(&self) -> { } }"},
};

plovis::Vec<std::uint8_t> request(const Case& c) {
  plovis::Result<plovis::LexedFile> args = plovis::lex(c.args);
  plovis::Result<plovis::LexedFile> item = plovis::lex(c.item);
  EXPECT_TRUE(args.ok() && item.ok()) << c.item;
  if (!args.ok() || !item.ok()) return {};
  return plovis::wire::encode_input(args.value().tokens, item.value().tokens);
}

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

plovis::Vec<std::uint8_t> expand(const plovis::Vec<std::uint8_t>& bytes) {
  plovis::Vec<std::uint8_t> reply;
  plovis_expand(bytes.data(), bytes.size(), &collect, &reply, plovis::syntax::kDefaultStackBytes);
  return reply;
}

TEST(Determinism, SameInputGivesTheSameBytes) {
  for (const Case& c : kCases) {
    plovis::Vec<std::uint8_t> bytes = request(c);
    plovis::Vec<std::uint8_t> first = expand(bytes);
    ASSERT_FALSE(first.empty()) << c.item;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(expand(bytes), first) << c.item;
    // A request built again from the same text is the same request, and so is its answer.
    EXPECT_EQ(expand(request(c)), first) << c.item;
  }
}

// The C ABI encodes the expansion where it stands, without the copy run_attribute makes; the
// bytes are those of the copy, for expansions, errors and items with invisible groups alike.
TEST(Determinism, TheAnswerIsTheEncodedExpansion) {
  plovis::Vec<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"", "«pub» trait T { async fn f(&self, x: «u8») -> «Vec<u8>»; }"});
  cases.push_back({"", "«» impl T for S { async fn f<«'a»>(&«'a» self) { «self».g().await } }"});
  cases.push_back({"Send", "«struct» S;"});
  for (const Case& c : cases) {
    plovis::testing::LexedInput args = plovis::testing::lex_input(c.args);
    plovis::testing::LexedInput item = plovis::testing::lex_input(c.item);
    const plovis::Vec<std::uint8_t> bytes =
        plovis::wire::encode_input(args.buffer.tokens(), item.buffer.tokens());
    plovis::Optional<plovis::wire::Input> decoded = plovis::wire::decode_input(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded) << c.item;
    const plovis::Vec<std::uint8_t> copied = plovis::wire::encode_output(
        plovis::run_attribute(decoded->args, decoded->item), decoded->item);
    EXPECT_EQ(expand(bytes), copied) << c.item;
  }
}

TEST(Threads, ConcurrentCallsGiveTheSingleThreadedAnswers) {
  plovis::Vec<plovis::Vec<std::uint8_t>> requests;
  plovis::Vec<plovis::Vec<std::uint8_t>> expected;
  for (const Case& c : kCases) {
    requests.push_back(request(c));
    expected.push_back(expand(requests.back()));
  }

  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  plovis::Vec<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        // Half of the threads work on the same input at the same time, the others walk the
        // cases in an order of their own.
        std::size_t i = t % 2 == 0 ? r % requests.size() : (t * 7 + r * 3) % requests.size();
        if (expand(requests[i]) != expected[i]) ++mismatches;
      }
    });
  }
  go = true;
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
