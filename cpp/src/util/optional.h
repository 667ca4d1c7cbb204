// A value that may be absent, for the syntax tree's many optional tokens and parts.
//
// std::optional would do, but libstdc++ builds it from five layers of base classes, each with
// its own constructors for every type held, and the syntax tree holds a hundred kinds of
// optional part: that was a sixth of the functions the core's compiler generated. This is one
// class with one member per operation. It is spelt like std::optional, and `nullopt` is
// its empty value.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "util/fault.h"

namespace plovis {

// The empty value, as std::nullopt.
struct NullOpt {
  explicit constexpr NullOpt(int) {}
};
inline constexpr NullOpt nullopt{0};

template <typename T>
class Optional {
  template <typename U>
  static constexpr bool kFromValue =
      std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Optional> &&
      !std::is_same_v<std::decay_t<U>, NullOpt>;

 public:
  using value_type = T;

  Optional() noexcept : has_(false) {}
  Optional(NullOpt) noexcept : has_(false) {}  // NOLINT: as std::optional
  template <typename U = T, typename = std::enable_if_t<kFromValue<U>>>
  Optional(U&& value) : has_(true) {  // NOLINT: as std::optional
    new (&value_) T(std::forward<U>(value));
  }
  Optional(const Optional& other) : has_(other.has_) {
    if (has_) new (&value_) T(other.value_);
  }
  Optional(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : has_(other.has_) {
    if (has_) new (&value_) T(std::move(other.value_));
  }
  ~Optional() { reset(); }

  Optional& operator=(NullOpt) noexcept {
    reset();
    return *this;
  }
  Optional& operator=(const Optional& other) {
    if (this == &other) return *this;
    if (other.has_) {
      assign(other.value_);
    } else {
      reset();
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                                 std::is_nothrow_move_assignable_v<T>) {
    if (this == &other) return *this;
    if (other.has_) {
      assign(std::move(other.value_));
    } else {
      reset();
    }
    return *this;
  }
  template <typename U = T, typename = std::enable_if_t<kFromValue<U>>>
  Optional& operator=(U&& value) {
    assign(std::forward<U>(value));
    return *this;
  }

  template <typename... Args>
  T& emplace(Args&&... args) {
    reset();
    new (&value_) T(std::forward<Args>(args)...);
    has_ = true;
    return value_;
  }
  void reset() noexcept {
    if (has_) {
      value_.~T();
      has_ = false;
    }
  }

  bool has_value() const noexcept { return has_; }
  explicit operator bool() const noexcept { return has_; }

  T& operator*() & noexcept { return value_; }
  const T& operator*() const& noexcept { return value_; }
  T&& operator*() && noexcept { return std::move(value_); }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }

  T& value() & { return checked(), value_; }
  const T& value() const& { return checked(), value_; }
  T&& value() && { return checked(), std::move(value_); }

 private:
  template <typename U>
  void assign(U&& value) {
    if (has_) {
      value_ = std::forward<U>(value);
    } else {
      new (&value_) T(std::forward<U>(value));
      has_ = true;
    }
  }
  void checked() const {
    if (!has_) throw Fault("plovis::Optional: no value");
  }

  union {
    T value_;
  };
  bool has_;
};

}  // namespace plovis
