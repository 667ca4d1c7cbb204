// Owned characters, for messages and texts built piece by piece: std::string's stand-in, for
// the reason given in str.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "util/str.h"
#include "util/vec.h"

namespace plovis {

class String {
 public:
  String() = default;
  String(Str text) { append(text); }               // NOLINT: as std::string
  String(const char* text) : String(Str(text)) {}  // NOLINT: as std::string
  String(const char* data, std::size_t size) : String(Str(data, size)) {}
  // Any other string type that makes a view (the standard library's, in the tools).
  template <typename S, typename = decltype(Str(std::declval<const S&>()))>
  explicit String(const S& text) : String(Str(text)) {}
  // Into the standard library's string, for the tools and tests: any type with c_str() made
  // from characters and a length. The core itself never names one.
  template <typename S, typename = decltype(std::declval<const S&>().c_str()),
            typename = decltype(S(std::declval<const char*>(), std::size_t{}))>
  operator S() const {  // NOLINT: as std::string
    return S(data(), size());
  }

  // Never null, as std::string's.
  const char* data() const { return chars_.empty() ? "" : chars_.data(); }
  std::size_t size() const { return chars_.size(); }
  bool empty() const { return chars_.empty(); }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }
  char back() const { return chars_.back(); }
  Str view() const { return Str(data(), size()); }

  void clear() { chars_.clear(); }
  void reserve(std::size_t capacity) { chars_.reserve(capacity); }
  void resize(std::size_t size) { chars_.resize(size); }
  void push_back(char c) { chars_.push_back(c); }
  void pop_back() { chars_.pop_back(); }
  String& append(Str text) {
    if (text.empty()) return *this;
    const char* own = chars_.data();
    if (own != nullptr && text.data() >= own && text.data() < own + chars_.size()) {
      // Part of this string, which growing may move: copied first.
      const String copy(text);
      return append(copy.view());
    }
    const std::size_t at = chars_.size();
    chars_.resize(at + text.size());
    std::memcpy(chars_.data() + at, text.data(), text.size());
    return *this;
  }
  String& operator+=(Str text) { return append(text); }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }

 private:
  Vec<char> chars_;
};

inline String operator+(String a, Str b) { return std::move(a.append(b)); }
inline String operator+(String a, const String& b) { return std::move(a.append(b)); }
inline String operator+(String a, const char* b) { return std::move(a.append(b)); }
inline String operator+(String a, char b) { return std::move(a += b); }
inline String operator+(Str a, const String& b) { return std::move(String(a).append(b)); }
inline String operator+(const char* a, const String& b) { return std::move(String(a).append(b)); }

// A short prefix and the decimal digits of `value` (`life0`, `__arg12`), held in place: the
// names the expander numbers are made for every method, and a String would allocate twice.
class Numbered {
 public:
  Numbered(Str prefix, std::size_t value) {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    // A prefix that would not fit is cut, never written past the end.
    const std::size_t kept = prefix.size() < sizeof text_ - n ? prefix.size() : sizeof text_ - n;
    std::memcpy(text_, prefix.data(), kept);
    size_ = kept;
    while (n != 0) text_[size_++] = digits[--n];
  }
  Str view() const { return Str(text_, size_); }

 private:
  char text_[32];
  std::size_t size_;
};

}  // namespace plovis
