// The thread the fuzz targets keep for all their calls into the core: every call runs on it,
// with the stack it was made with, one after another, and an exception thrown there reaches
// the caller without ending the thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "../tools/big_stack.h"

namespace plovis {
namespace {

constexpr std::size_t kStack = std::size_t{64} << 20;

std::size_t own_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(StackThread, RunsEveryCallOnOneThreadWithItsStack) {
  tools::StackThread thread(kStack);
  pthread_t first{};
  thread.run([&] { first = pthread_self(); });
  EXPECT_FALSE(pthread_equal(first, pthread_self()));
  for (int i = 0; i < 1000; ++i) {
    bool same = false;
    std::size_t stack = 0;
    thread.run([&] {
      same = pthread_equal(first, pthread_self());
      stack = own_stack_size();
    });
    ASSERT_TRUE(same) << "call " << i;
    ASSERT_GE(stack, kStack) << "call " << i;
  }
}

TEST(StackThread, RethrowsAndKeepsServing) {
  tools::StackThread thread(kStack);
  for (int i = 0; i < 3; ++i) {
    try {
      thread.run([&] { throw std::runtime_error("call " + std::to_string(i)); });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "call " + std::to_string(i));
    }
    int n = 0;
    thread.run([&] { n = i + 1; });
    EXPECT_EQ(n, i + 1);
  }
}

}  // namespace
}  // namespace plovis
