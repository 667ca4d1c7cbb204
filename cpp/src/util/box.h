// An owning pointer with value semantics: copying a Box copies the node it owns, so syntax
// trees copy deeply like any other value. A Box is empty only while a node is being built or
// after it was moved from; walks and the printer skip an empty Box rather than crash.
#pragma once

#include <memory>
#include "util/optional.h"
#include <type_traits>
#include <utility>

namespace plovis {

template <typename T>
class Box {
 public:
  Box() = default;
  // Empty, for a member that may be absent: a large node held by Box rather than by
  // Optional keeps its parent small.
  Box(std::nullopt_t) noexcept {}  // NOLINT: reads like an Optional
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  Box& operator=(T value) {
    p_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  // From a part that may be absent, as the parsers return them; moves it in, so rvalues
  // only. A template, so that naming plovis::Optional<T> does not need T complete where Box<T>
  // is only declared.
  template <typename U, typename = std::enable_if_t<!std::is_lvalue_reference_v<U> &&
                                                    std::is_same_v<std::decay_t<U>, plovis::Optional<T>>>>
  Box& operator=(U&& value) {
    p_ = value ? std::make_unique<T>(std::move(*value)) : nullptr;
    return *this;
  }
  ~Box() = default;

  bool empty() const { return p_ == nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T* get() { return p_.get(); }
  const T* get() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace plovis
