// A growable array of plain records (the syntax tree's nodes and children): appending a run
// of them is one loop, and growing never initialises what is about to be overwritten, which
// std::vector's resize does and its range insert, out of line at the core's optimisation
// level, pays for in calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "util/fault.h"
#include "util/growth_policy.h"
#include "util/hints.h"

namespace plovis {

template <typename T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "PodArray holds plain records only");

 public:
  PodArray() = default;
  PodArray(const PodArray& other) { *this = other; }
  PodArray& operator=(const PodArray& other) {
    if (this != &other) {
      size_ = 0;
      append(other.data(), other.size_);
    }
    return *this;
  }
  PodArray(PodArray&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  PodArray& operator=(PodArray&& other) noexcept {
    if (this != &other) {
      delete[] data_;
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  ~PodArray() { delete[] data_; }

  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::uint32_t i) { return data_[i]; }
  const T& operator[](std::uint32_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  void pop_back() { --size_; }

  // A hint for speed, ignored under the move-on-growth policy.
  void reserve(std::size_t capacity) {
    if (!kMoveOnGrowth && capacity > capacity_) grow_to(capacity);
  }
  void push_back(const T& value) {
    if (!has_room(1)) grow_to(std::size_t{size_} + 1);
    push_back_in_room(value);
  }
  // Whether `count` more records fit without growing. With room made sure of, the `_in_room`
  // forms append with no call in them at all, so that a small function built on them saves
  // no registers. Under the move-on-growth policy a small array never has room.
  bool has_room(std::uint32_t count) const {
    if constexpr (kMoveOnGrowth) {
      if (count != 0 && growth::moves_always(capacity_, sizeof(T))) return false;
    }
    return capacity_ - size_ >= count;
  }
  void push_back_in_room(const T& value) { data_[size_++] = value; }
  std::uint32_t append_in_room(const T* first, std::uint32_t count) {
    const std::uint32_t at = size_;
    // A plain loop: runs are a handful of records, shorter than a call to memcpy.
    T* out = data_ + at;
    for (std::uint32_t k = 0; k < count; ++k) out[k] = first[k];
    size_ += count;
    return at;
  }
  // Appends `count` records; returns the index of the first.
  std::uint32_t append(const T* first, std::uint32_t count) {
    if (!has_room(count)) grow_to(std::size_t{size_} + count);
    return append_in_room(first, count);
  }
  // Makes room for `count` more records, left as they are, and returns the first of them.
  T* extend(std::uint32_t count) {
    if (!has_room(count)) grow_to(std::size_t{size_} + count);
    T* out = data_ + size_;
    size_ += count;
    return out;
  }
  void resize_down(std::uint32_t size) {
    if (size < size_) size_ = size;
  }

 private:
  // Every append inlines the test for room; the growth stays out of line.
  PLOVIS_COLD void grow_to(std::size_t need) {
    std::size_t capacity = capacity_ < 16 ? 16 : 2 * std::size_t{capacity_};
    if (capacity < need) capacity = need;
    if constexpr (kMoveOnGrowth) capacity = growth::capacity_for(need, sizeof(T));
    // Indices are 32 bits; an array that outgrew them would be written past its end.
    constexpr std::size_t kMax = UINT32_MAX;
    if (need > kMax) throw Fault("PodArray: more records than 32-bit indices reach");
    if (capacity > kMax) capacity = kMax;
    // Default-initialised: plain records get no stores until they are written.
    T* bigger = new T[capacity];
    if (size_ != 0) std::memcpy(bigger, data_, std::size_t{size_} * sizeof(T));
    delete[] data_;
    data_ = bigger;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  // Owned; a plain pointer for the reason Vec gives.
  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace plovis
