// A view of characters that belong to someone else, as std::string_view is. The core has its
// own: <string_view> and <string> cost the compiler more than the rest of the standard headers
// the core uses together, in every unit the crate's build compiles.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "util/hints.h"

namespace plovis {

class Str;
inline bool operator==(Str a, Str b);

class Str {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() noexcept : data_(""), size_(0) {}
  constexpr Str(const char* text) noexcept : data_(text), size_(length(text)) {}  // NOLINT
  constexpr Str(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
  // Any contiguous string of characters with data() and size(): the standard library's strings
  // in the tools and tests, TokenText, String.
  template <typename S, typename = decltype(static_cast<const char*>(std::declval<const S&>().data()) +
                                             std::declval<const S&>().size())>
  constexpr Str(const S& text) noexcept : data_(text.data()), size_(text.size()) {}  // NOLINT

  constexpr const char* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }

  // As std::string_view's, but a start past the end gives an empty view instead of a throw.
  constexpr Str substr(std::size_t pos, std::size_t count = npos) const {
    if (pos > size_) pos = size_;
    const std::size_t rest = size_ - pos;
    return Str(data_ + pos, count < rest ? count : rest);
  }
  constexpr void remove_prefix(std::size_t n) {
    data_ += n;
    size_ -= n;
  }
  bool starts_with(Str prefix) const {
    return prefix.size_ <= size_ && Str(data_, prefix.size_) == prefix;
  }
  bool ends_with(Str suffix) const {
    return suffix.size_ <= size_ && Str(data_ + size_ - suffix.size_, suffix.size_) == suffix;
  }
  constexpr std::size_t find(char c, std::size_t from = 0) const {
    for (std::size_t i = from; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }
  std::size_t find(Str part, std::size_t from = 0) const {
    if (part.size_ > size_) return npos;
    for (std::size_t i = from; i + part.size_ <= size_; ++i) {
      if (part.size_ == 0 || std::memcmp(data_ + i, part.data_, part.size_) == 0) return i;
    }
    return npos;
  }

 private:
  static constexpr std::size_t length(const char* text) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_strlen(text);
#else
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
#endif
  }

  const char* data_;
  std::size_t size_;
};

// Free functions, so that argument-dependent lookup finds them for every string type of the
// core that converts to a view (String, TokenText).
// The first characters are compared before memcmp is called: tokens are compared with keywords
// all the time, and most of those of the keyword's length differ at once. The comparison is
// forced inline where a token is compared with a literal (see TokenText), whose length is a
// constant there.
PLOVIS_INLINE bool equal_strs(Str a, Str b) {
  return a.size() == b.size() &&
         (a.size() == 0 ||
          (a[0] == b[0] && std::memcmp(a.data() + 1, b.data() + 1, a.size() - 1) == 0));
}
inline bool operator==(Str a, Str b) { return equal_strs(a, b); }
inline bool operator!=(Str a, Str b) { return !(a == b); }
inline bool operator<(Str a, Str b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace plovis
