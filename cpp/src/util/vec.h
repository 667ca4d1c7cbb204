// The core's growable array. It does what std::vector does for the core, with the part of its
// interface the core uses, but as one class over a pointer, a size and a capacity: every
// std::vector operation is a tower of small inline functions (allocator traits, iterator
// wrappers, base classes) that the compiler works through for each element type before it
// inlines them away, and over the core's element types that tower was most of the functions
// the compiler processed. Iterators are plain pointers.
//
// Elements must be nothrow-movable (every type in the core is); copying an element and
// allocating may throw, and leave the array as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "util/fault.h"
#include "util/growth_policy.h"
#include "util/hints.h"

namespace plovis {

template <typename T>
class Vec {
  // Functions, not constants, so that an element type may still be incomplete where the array
  // is declared, as with std::vector.
  static constexpr bool plain() { return std::is_trivially_copyable_v<T>; }

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  Vec() noexcept = default;
  // The constructors that may throw delegate to the empty one first: the array is then whole
  // when their bodies run, and its destructor frees what they allocated before a throw.
  explicit Vec(std::size_t count) : Vec() { resize(count); }
  Vec(std::size_t count, const T& value) : Vec() { assign(count, value); }
  Vec(std::initializer_list<T> items) : Vec() { append_copies(items.begin(), items.size()); }
  template <typename It, typename = decltype(*std::declval<It&>()), typename = decltype(++std::declval<It&>())>
  Vec(It first, It last) : Vec() {
    append_range(first, last);
  }
  Vec(const Vec& other) : Vec() { append_copies(other.begin_, other.size_); }
  Vec(Vec&& other) noexcept : begin_(other.begin_), size_(other.size_), capacity_(other.capacity_) {
    other.begin_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Vec& operator=(const Vec& other) {
    if (this == &other) return *this;
    if (plain() && !needs_growth(other.size_)) {
      // Plain elements copy into the storage already held, as they cannot throw.
      size_ = 0;
      append_copies(other.begin_, other.size_);
    } else {
      Vec copy(other);
      swap(copy);
    }
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    Vec taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~Vec() {
    destroy(begin_, begin_ + size_);
    // Many arrays end empty, never allocated: no call for them.
    if (begin_) ::operator delete(begin_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return begin_; }
  const T* data() const { return begin_; }
  T* begin() { return begin_; }
  T* end() { return begin_ + size_; }
  const T* begin() const { return begin_; }
  const T* end() const { return begin_ + size_; }
  T& operator[](std::size_t i) { return begin_[i]; }
  const T& operator[](std::size_t i) const { return begin_[i]; }
  T& front() { return begin_[0]; }
  const T& front() const { return begin_[0]; }
  T& back() { return begin_[size_ - 1]; }
  const T& back() const { return begin_[size_ - 1]; }

  void swap(Vec& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  // A hint for speed, ignored under the move-on-growth policy.
  void reserve(std::size_t capacity) {
    if (!kMoveOnGrowth) grow_to(capacity);
  }
  void clear() {
    destroy(begin_, begin_ + size_);
    size_ = 0;
  }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  // The growing step is a function of its own, so that what runs nearly every time is small
  // enough for the compiler to inline.
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (!has_room()) return emplace_back_grown(std::forward<Args>(args)...);
    return emplace_back_in_room(std::forward<Args>(args)...);
  }
  // Whether one more element fits without growing; with that made sure of, the `_in_room`
  // form appends with no call in it, so that a small function built on it saves no registers.
  // Under the move-on-growth policy a small array never has room.
  bool has_room() const {
    if constexpr (kMoveOnGrowth) {
      if (growth::moves_always(capacity_, sizeof(T))) return false;
    }
    return size_ != capacity_;
  }
  // Room for `count` more elements, grown as appending them one by one would grow it; the
  // `_in_room` appends that follow rely on it, so the policy moves the storage but keeps it.
  void make_room(std::size_t count) {
    if (count != 0 && needs_growth(size_ + count)) grow_to(size_ == 0 ? count : grown(size_ + count));
  }
  template <typename... Args>
  T& emplace_back_in_room(Args&&... args) {
    ::new (static_cast<void*>(begin_ + size_)) T(std::forward<Args>(args)...);
    return begin_[size_++];
  }
  void pop_back() {
    --size_;
    begin_[size_].~T();
  }

  // Growing by resize is amortised, as with push_back.
  void resize(std::size_t count) {
    if (count <= size_) return shrink(count);
    if (needs_growth(count)) grow_to(grown(count));
    if constexpr (std::is_trivially_default_constructible_v<T> && plain()) {
      // Value-initialised plain records are zeros.
      std::memset(static_cast<void*>(begin_ + size_), 0, (count - size_) * sizeof(T));
      size_ = count;
    } else {
      for (; size_ < count; ++size_) ::new (static_cast<void*>(begin_ + size_)) T();
    }
  }
  // resize for plain records that are about to be overwritten: the new ones are left as they
  // are instead of zeroed (an encoder's buffer, cut to what it wrote at the end).
  void resize_for_overwrite(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> && plain(),
                  "only plain records may be left unset");
    if (needs_growth(count)) grow_to(grown(count));
    size_ = count;
  }
  void resize(std::size_t count, const T& value) {
    if (count <= size_) return shrink(count);
    const T copy(value);  // `value` may be an element, which growing moves
    if (needs_growth(count)) grow_to(grown(count));
    fill_to(count, copy);
  }
  void assign(std::size_t count, const T& value) {
    if (plain() && !needs_growth(count)) {
      size_ = 0;
      fill_to(count, value);
      return;
    }
    Vec filled;
    filled.grow_to(count);
    filled.fill_to(count, value);
    swap(filled);
  }

  // Copies of [first, last), which must not lie in this array.
  void assign(const T* first, const T* last) {
    clear();
    append_copies(first, static_cast<std::size_t>(last - first));
  }

  T* insert(const T* at, const T& value) { return insert(at, &value, &value + 1); }
  T* insert(const T* at, std::initializer_list<T> items) {
    return insert(at, items.begin(), items.end());
  }
  // Inserts copies of [first, last), which may lie in this array, before `at`.
  T* insert(const T* at, const T* first, const T* last) {
    const std::size_t pos = static_cast<std::size_t>(at - begin_);
    const std::size_t count = static_cast<std::size_t>(last - first);
    if (count == 0) return begin_ + pos;
    const bool inside = first >= begin_ && first < begin_ + size_;
    const bool room = !needs_growth(size_ + count);
    if (!inside && room && pos == size_) {
      append_copies(first, count);
      return begin_ + pos;
    }
    if (plain() && !inside && room) {
      std::memmove(static_cast<void*>(begin_ + pos + count), static_cast<const void*>(begin_ + pos),
                   (size_ - pos) * sizeof(T));
      std::memcpy(static_cast<void*>(begin_ + pos), static_cast<const void*>(first), count * sizeof(T));
      size_ += count;
      return begin_ + pos;
    }
    // Built anew: the copies are made first, so a throw leaves this array as it was; moving
    // the old elements around them cannot throw.
    const std::size_t capacity = needs_growth(size_ + count) ? grown(size_ + count) : capacity_;
    T* joined = allocate(capacity);
    try {
      copy_construct(joined + pos, first, count);
    } catch (...) {
      ::operator delete(joined);
      throw;
    }
    relocate(joined, begin_, pos);
    relocate(joined + pos + count, begin_ + pos, size_ - pos);
    ::operator delete(begin_);
    begin_ = joined;
    size_ += count;
    capacity_ = capacity;
    return begin_ + pos;
  }
  template <typename It>
  T* insert(const T* at, It first, It last) {
    if constexpr (std::is_convertible_v<It, const T*>) {
      return insert(at, static_cast<const T*>(first), static_cast<const T*>(last));
    } else {
      Vec run(first, last);
      return insert(at, run.begin_, run.begin_ + run.size_);
    }
  }

  T* erase(const T* at) { return erase(at, at + 1); }
  T* erase(const T* first, const T* last) {
    T* to = begin_ + (first - begin_);
    T* from = begin_ + (last - begin_);
    T* end = begin_ + size_;
    if (from != to) {
      for (; from != end; ++from, ++to) *to = std::move(*from);
      destroy(to, end);
      size_ = static_cast<std::size_t>(to - begin_);
    }
    return begin_ + (first - begin_);
  }

  friend bool operator==(const Vec& a, const Vec& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i)
      if (!(a.begin_[i] == b.begin_[i])) return false;
    return true;
  }
  friend bool operator!=(const Vec& a, const Vec& b) { return !(a == b); }

 private:
  static T* allocate(std::size_t capacity) {
    // A byte count that wrapped around would allocate less than is then written. The core's
    // own fault rather than std::bad_alloc, whose constructor not every C++ runtime inlines.
    if (capacity > SIZE_MAX / sizeof(T)) throw Fault("Vec: more elements than memory holds");
    return static_cast<T*>(::operator new(capacity * sizeof(T)));
  }
  std::size_t grown(std::size_t need) const {
    if constexpr (kMoveOnGrowth) return growth::capacity_for(need, sizeof(T));
    std::size_t capacity = capacity_ < 8 ? 8 : 2 * capacity_;
    return capacity < need ? need : capacity;
  }
  // Whether holding `size` elements moves the storage: when they do not fit, and under the
  // move-on-growth policy whenever a small array gets longer.
  bool needs_growth(std::size_t size) const {
    if constexpr (kMoveOnGrowth) {
      if (size > size_ && growth::moves_always(capacity_, sizeof(T))) return true;
    }
    return size > capacity_;
  }
  void grow_to(std::size_t capacity) {
    if (needs_growth(capacity)) move_to(allocate(capacity), capacity);
  }
  // Moves `count` elements to `to`, uninitialised storage of another allocation, and ends them
  // at `from`.
  static void relocate(T* to, T* from, std::size_t count) {
    static_assert(std::is_nothrow_move_constructible_v<T>, "Vec moves its elements when it grows");
    if constexpr (plain()) {
      if (count != 0) std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
        from[i].~T();
      }
    }
  }
  // Copies `count` elements into uninitialised `out`; a throwing copy ends the copies made
  // before it.
  static void copy_construct(T* out, const T* first, std::size_t count) {
    std::size_t made = 0;
    try {
      for (; made < count; ++made) ::new (static_cast<void*>(out + made)) T(first[made]);
    } catch (...) {
      destroy(out, out + made);
      throw;
    }
  }
  static void destroy(T* first, T* last) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (; first != last; ++first) first->~T();
  }
  void move_to(T* bigger, std::size_t capacity) {
    relocate(bigger, begin_, size_);
    ::operator delete(begin_);
    begin_ = bigger;
    capacity_ = capacity;
  }
  void shrink(std::size_t count) {
    destroy(begin_ + count, begin_ + size_);
    size_ = count;
  }
  // Copies `value` up to `count` elements in the room already made; a throwing copy takes
  // back the copies made before it.
  void fill_to(std::size_t count, const T& value) {
    const std::size_t from = size_;
    try {
      for (; size_ < count; ++size_) ::new (static_cast<void*>(begin_ + size_)) T(value);
    } catch (...) {
      shrink(from);
      throw;
    }
  }
  // Appends copies of elements that are not this array's; a throwing copy takes back the
  // copies made before it.
  void append_copies(const T* first, std::size_t count) {
    make_room(count);
    if constexpr (plain()) {
      if (count != 0) std::memcpy(static_cast<void*>(begin_ + size_), static_cast<const void*>(first), count * sizeof(T));
      size_ += count;
    } else {
      copy_construct(begin_ + size_, first, count);
      size_ += count;
    }
  }
  template <typename It>
  void append_range(It first, It last) {
    if constexpr (std::is_convertible_v<It, const T*>) {
      append_copies(first, static_cast<std::size_t>(last - first));
    } else {
      for (; first != last; ++first) emplace_back(*first);
    }
  }

  template <typename... Args>
  PLOVIS_COLD T& emplace_back_grown(Args&&... args) {
    // Made in the new storage before the old moves there, so that the argument may be one of
    // this array's own elements, and a throwing constructor leaves the array as it was.
    const std::size_t capacity = grown(size_ + 1);
    T* bigger = allocate(capacity);
    try {
      ::new (static_cast<void*>(bigger + size_)) T(std::forward<Args>(args)...);
    } catch (...) {
      ::operator delete(bigger);
      throw;
    }
    move_to(bigger, capacity);
    return begin_[size_++];
  }

  T* begin_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace plovis
