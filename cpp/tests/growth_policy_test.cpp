// The sanitizer builds' growth policy: a small array moves its storage on every growth,
// whichever operation grows it, and ignores reservations, so that a pointer held across an
// append is a use-after-free at once; a large one moves only every few growths.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "util/growth_policy.h"
#include "util/pod_array.h"
#include "util/vec.h"

namespace plovis {
namespace {

struct Grow {
  const char* name;
  std::function<void(Vec<int>&)> vec;
};

TEST(GrowthPolicy, EveryGrowthOfASmallVecMoves) {
  if (!kMoveOnGrowth) GTEST_SKIP() << "built without the move-on-growth policy";
  const int one = 1;
  const Grow grows[] = {
      {"push_back", [](Vec<int>& v) { v.push_back(1); }},
      {"emplace_back", [](Vec<int>& v) { v.emplace_back(1); }},
      {"make_room", [](Vec<int>& v) { v.make_room(1), v.emplace_back_in_room(1); }},
      {"resize", [](Vec<int>& v) { v.resize(v.size() + 1); }},
      {"resize with a value", [](Vec<int>& v) { v.resize(v.size() + 1, 1); }},
      {"resize_for_overwrite", [](Vec<int>& v) { v.resize_for_overwrite(v.size() + 1); }},
      {"insert at the end", [&](Vec<int>& v) { v.insert(v.end(), &one, &one + 1); }},
      {"insert at the front", [&](Vec<int>& v) { v.insert(v.begin(), &one, &one + 1); }},
  };
  for (const Grow& g : grows) {
    Vec<int> v;
    v.reserve(1000);  // ignored
    for (int i = 0; i < 100; ++i) {
      const int* before = v.data();
      g.vec(v);
      ASSERT_NE(v.data(), before) << g.name << " at " << i;
      ASSERT_EQ(v.capacity(), v.size()) << g.name;
    }
    // Emptied and grown again: the storage left behind is no room either.
    v.clear();
    const int* before = v.data();
    g.vec(v);
    EXPECT_NE(v.data(), before) << g.name << " after clear";
  }
}

TEST(GrowthPolicy, EveryGrowthOfASmallPodArrayMoves) {
  if (!kMoveOnGrowth) GTEST_SKIP() << "built without the move-on-growth policy";
  const std::uint32_t run[3] = {1, 2, 3};
  PodArray<std::uint32_t> a;
  a.reserve(1000);  // ignored
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t* before = a.data();
    switch (i % 3) {
      case 0: a.push_back(7); break;
      case 1: a.append(run, 3); break;
      default: *a.extend(1) = 7; break;
    }
    ASSERT_NE(a.data(), before) << i;
    ASSERT_FALSE(a.has_room(1));
  }
  a.resize_down(2);
  const std::uint32_t* before = a.data();
  a.push_back(7);
  EXPECT_NE(a.data(), before);
}

TEST(GrowthPolicy, ALargeArrayMovesOnlyEveryFewGrowths) {
  if (!kMoveOnGrowth) GTEST_SKIP() << "built without the move-on-growth policy";
  Vec<int> v;
  PodArray<int> a;
  int moves_v = 0, moves_a = 0;
  constexpr int kCount = 1000000;
  for (int i = 0; i < kCount; ++i) {
    const int* before = v.data();
    v.push_back(i);
    moves_v += v.data() != before;
    before = a.data();
    a.push_back(i);
    moves_a += a.data() != before;
  }
  // Every append up to the exact limit moves, then one in an eighth of the size or so.
  const int exact = static_cast<int>(growth::kExactBytes / sizeof(int));
  EXPECT_LT(moves_v, exact + 200);
  EXPECT_LT(moves_a, exact + 200);
  EXPECT_EQ(v[kCount - 1], kCount - 1);
  EXPECT_EQ(a[kCount - 1], kCount - 1);
}

}  // namespace
}  // namespace plovis
