// The core's array: element lifetimes are balanced, inserting a run that lies in the array
// itself copies what was there before, growth is amortised (room made ahead of appends too),
// and a copy that throws leaves the array as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "std_text.h"
#include "util/vec.h"

namespace plovis {
namespace {

// Counts live instances and can be told to throw on the nth copy.
struct Counted {
  static inline int live = 0;
  static inline int copies_until_throw = -1;
  std::string text;

  explicit Counted(std::string t) : text(std::move(t)) { ++live; }
  Counted(const Counted& other) : text(other.text) {
    if (copies_until_throw == 0) throw std::runtime_error("copy");
    if (copies_until_throw > 0) --copies_until_throw;
    ++live;
  }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --live; }
};

std::string joined(const Vec<Counted>& v) {
  std::string out;
  for (const Counted& c : v) out += c.text;
  return out;
}

Vec<Counted> letters(const char* text) {
  Vec<Counted> v;
  for (const char* p = text; *p; ++p) v.emplace_back(std::string(1, *p));
  return v;
}

TEST(Vec, InsertsRunsAnywhereIncludingFromItself) {
  struct Case {
    const char* start;
    std::size_t at, from, to;
    const char* want;
  };
  // A run taken from the array itself, before and after the insertion point.
  const Case cases[] = {
      {"abcd", 0, 2, 4, "cdabcd"}, {"abcd", 4, 0, 2, "abcdab"}, {"abcd", 2, 1, 3, "abbccd"},
      {"abcd", 1, 0, 4, "aabcdbcd"}, {"a", 1, 0, 1, "aa"},
  };
  for (const Case& c : cases) {
    {
      Vec<Counted> v = letters(c.start);
      v.insert(v.begin() + c.at, v.begin() + c.from, v.begin() + c.to);
      EXPECT_EQ(joined(v), c.want) << c.start << " at " << c.at;
    }
    EXPECT_EQ(Counted::live, 0);
    // The same with plain elements, which take the memmove path when there is room.
    Vec<char> plain;
    plain.reserve(16);
    for (const char* p = c.start; *p; ++p) plain.push_back(*p);
    plain.insert(plain.begin() + c.at, plain.begin() + c.from, plain.begin() + c.to);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), c.want) << c.start << " at " << c.at;
  }
}

TEST(Vec, EraseAssignResizeAndCopyKeepElementsBalanced) {
  {
    Vec<Counted> v = letters("abcdef");
    v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(joined(v), "adef");
    v.erase(v.begin());
    EXPECT_EQ(joined(v), "def");
    Vec<Counted> copy = v;
    copy.resize(5, copy[0]);  // the fill value is an element the growth moves
    EXPECT_EQ(joined(copy), "defdd");
    copy = v;
    EXPECT_EQ(joined(copy), "def");
    v.pop_back();
    copy = std::move(v);
    EXPECT_EQ(joined(copy), "de");
    copy.clear();
    EXPECT_TRUE(copy.empty());
  }
  EXPECT_EQ(Counted::live, 0);

  Vec<std::uint32_t> numbers(3, 7u);
  numbers.resize(5);
  EXPECT_EQ(numbers, (Vec<std::uint32_t>{7, 7, 7, 0, 0}));
  numbers.assign(2, 1u);
  EXPECT_EQ(numbers, (Vec<std::uint32_t>{1, 1}));
}

TEST(Vec, GrowsGeometricallyByPushResizeAndRoom) {
  if (kMoveOnGrowth) GTEST_SKIP() << "built to move on every growth";
  Vec<int> pushed;
  Vec<int> resized;
  // Room made one element at a time, and a buffer grown to be overwritten, as the encoder's.
  Vec<int> roomed;
  Vec<int> overwritten;
  int moves_pushed = 0, moves_resized = 0, moves_roomed = 0, moves_overwritten = 0;
  for (int i = 0; i < 100000; ++i) {
    const int* before = pushed.data();
    pushed.push_back(i);
    moves_pushed += pushed.data() != before;
    before = resized.data();
    resized.resize(resized.size() + 1);
    moves_resized += resized.data() != before;
    before = roomed.data();
    roomed.make_room(1);
    ASSERT_TRUE(roomed.has_room());
    roomed.emplace_back_in_room(i);
    moves_roomed += roomed.data() != before;
    before = overwritten.data();
    overwritten.resize_for_overwrite(overwritten.size() + 1);
    overwritten.back() = i;
    moves_overwritten += overwritten.data() != before;
  }
  EXPECT_LT(moves_pushed, 40);
  EXPECT_LT(moves_resized, 40);
  EXPECT_LT(moves_roomed, 40);
  EXPECT_LT(moves_overwritten, 40);
  EXPECT_EQ(pushed[99999], 99999);
  EXPECT_EQ(roomed, pushed);
  EXPECT_EQ(overwritten, pushed);
}

TEST(Vec, ACopyThatThrowsLeavesTheArrayAsItWas) {
  {
    Vec<Counted> v = letters("abc");
    const Vec<Counted> run = letters("xyz");
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      Counted::copies_until_throw = 1;  // the second copy throws
      EXPECT_THROW(v.insert(v.begin() + at, run.begin(), run.end()), std::runtime_error);
      EXPECT_EQ(joined(v), "abc") << "at " << at;
    }
    Counted::copies_until_throw = 0;
    EXPECT_THROW(v.push_back(run[0]), std::runtime_error);
    EXPECT_THROW(Vec<Counted>{run}, std::runtime_error);
    EXPECT_EQ(joined(v), "abc");
    Counted::copies_until_throw = 1;
    EXPECT_THROW(v.resize(6, run[0]), std::runtime_error);
    EXPECT_EQ(joined(v), "abc");
    Counted::copies_until_throw = -1;
  }
  EXPECT_EQ(Counted::live, 0);
}

// A size whose byte count would wrap is the core's own fault, not a runtime's exception type,
// and the array is left as it was.
TEST(Vec, AByteCountThatWouldWrapIsTheCoresFault) {
  Vec<std::uint64_t> v{1, 2, 3};
  // make_room, not reserve: the move-on-growth builds ignore reservations.
  EXPECT_THROW(v.make_room(SIZE_MAX / sizeof(std::uint64_t) + 1), Fault);
  EXPECT_EQ(v, (Vec<std::uint64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace plovis
