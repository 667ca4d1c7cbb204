// Runs a function on a thread of its own with a stack of a chosen size and waits for it. The
// core recurses once per level of nesting, so whoever calls it (the shim, this tool, the tests,
// fuzz targets and benchmarks) does so on a thread whose stack it knows, and tells the core how
// much of it the call may use.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace plovis::tools {

// The stack of a thread made to call the core, as the shim's in src/lib.rs (address space; its
// pages are committed when touched), and what a call near the top of that thread may give the
// core.
inline constexpr std::size_t kCoreThreadStack = std::size_t{256} << 20;
inline constexpr std::size_t kCoreThreadBudget = kCoreThreadStack - (std::size_t{1} << 20);

namespace detail {

template <typename F>
struct StackRun {
  F* fn;
  std::exception_ptr failure;

  static void* start(void* self) {
    auto* run = static_cast<StackRun*>(self);
    try {
      (*run->fn)();
    } catch (...) {
      run->failure = std::current_exception();
    }
    return nullptr;
  }
};

}  // namespace detail

// Runs `fn()` on a new thread with `stack_bytes` of stack, waits for it, and rethrows what it
// threw. Throws std::runtime_error, without running `fn`, when no such thread starts.
template <typename F>
void run_with_stack(std::size_t stack_bytes, F&& fn) {
  detail::StackRun<std::remove_reference_t<F>> run{&fn, nullptr};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw std::runtime_error("no thread attributes");
  pthread_t thread;
  int started = pthread_attr_setstacksize(&attr, stack_bytes);
  if (started == 0) started = pthread_create(&thread, &attr, &decltype(run)::start, &run);
  pthread_attr_destroy(&attr);
  if (started != 0) throw std::runtime_error("no thread with the stack asked for starts");
  pthread_join(thread, nullptr);
  if (run.failure) std::rethrow_exception(run.failure);
}

// One thread with `stack_bytes` of stack, kept for many calls, for a caller that makes millions
// of them (a fuzz target). A thread per call costs more than the call under a sanitizer, whose
// runtime keeps bookkeeping for every thread it ever saw and so grows without bound.
class StackThread {
 public:
  explicit StackThread(std::size_t stack_bytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw std::runtime_error("no thread attributes");
    int started = pthread_attr_setstacksize(&attr, stack_bytes);
    if (started == 0) started = pthread_create(&thread_, &attr, &StackThread::serve, this);
    pthread_attr_destroy(&attr);
    if (started != 0) throw std::runtime_error("no thread with the stack asked for starts");
  }
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;
  ~StackThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    pthread_join(thread_, nullptr);
  }

  // Runs `fn()` on the thread, waits for it, and rethrows what it threw. One call at a time.
  template <typename F>
  void run(F&& fn) {
    using Fn = std::remove_reference_t<F>;
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = [](void* f) { (*static_cast<Fn*>(f))(); };
    job_fn_ = const_cast<void*>(static_cast<const void*>(&fn));
    failure_ = nullptr;
    wake_.notify_all();
    wake_.wait(lock, [this] { return job_ == nullptr; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  static void* serve(void* self) {
    auto* me = static_cast<StackThread*>(self);
    std::unique_lock<std::mutex> lock(me->mutex_);
    for (;;) {
      me->wake_.wait(lock, [me] { return me->job_ != nullptr || me->stopping_; });
      if (me->job_ == nullptr) return nullptr;
      lock.unlock();
      try {
        me->job_(me->job_fn_);
      } catch (...) {
        me->failure_ = std::current_exception();
      }
      lock.lock();
      me->job_ = nullptr;
      me->wake_.notify_all();
    }
  }

  pthread_t thread_{};
  std::mutex mutex_;
  std::condition_variable wake_;
  void (*job_)(void*) = nullptr;
  void* job_fn_ = nullptr;
  std::exception_ptr failure_;
  bool stopping_ = false;
};

}  // namespace plovis::tools
