// The text of one token. Nearly all tokens are short (identifiers, punctuation, numbers,
// lifetimes), and the parser and the expander copy tokens all the time, so short text lives
// inside the object: copying it copies a few words, inline, and never allocates. Longer text
// (string literals, mostly) has a heap copy of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "util/hints.h"
#include "util/str.h"
#include "util/string.h"

namespace plovis {

class TokenText {
 public:
  TokenText() noexcept : inline_{} {}
  // Explicit, so that comparisons of other strings with each other never consider a TokenText.
  explicit TokenText(Str text) : inline_{} { assign(text); }

  // Copies and moves write the inline bytes once (tokens are copied everywhere).
  TokenText(const TokenText& other) : size_(other.size_) {
    if (other.heap_) {
      heap_ = heap_copy(other.view());
    } else {
      std::memcpy(inline_, other.inline_, kInline);
    }
  }
  TokenText(TokenText&& other) noexcept : size_(other.size_), heap_(other.heap_) {
    std::memcpy(inline_, other.inline_, kInline);
    other.heap_ = nullptr;
    other.size_ = 0;
  }
  TokenText& operator=(const TokenText& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    if (this == &other) return *this;
    drop_heap();
    size_ = other.size_;
    std::memcpy(inline_, other.inline_, kInline);
    heap_ = other.heap_;
    other.heap_ = nullptr;
    other.size_ = 0;
    return *this;
  }
  TokenText& operator=(Str text) {
    assign(text);
    return *this;
  }
  TokenText& operator=(const char* text) { return *this = Str(text); }
  // One character, for a punctuation token.
  void set_char(char c) {
    drop_heap();
    inline_[0] = c;
    size_ = 1;
  }
  ~TokenText() { delete[] heap_; }

  const char* data() const { return heap_ ? heap_ : inline_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](std::size_t i) const { return data()[i]; }
  char front() const { return data()[0]; }
  char back() const { return data()[size_ - 1]; }
  Str view() const { return {data(), size_}; }
  String str() const { return String(view()); }

 private:
  // Room for every identifier the expander writes itself (the longest are lint names of 28
  // characters, on every rewritten method), which keeps a Token at 64 bytes.
  static constexpr std::size_t kInline = 28;

  // `text` may point into this object's own storage.
  void assign(Str text) {
    if (text.size() <= kInline) {
      if (!text.empty()) std::memmove(inline_, text.data(), text.size());
      drop_heap();
    } else {
      char* copy = heap_copy(text);
      delete[] heap_;
      heap_ = copy;
    }
    size_ = static_cast<std::uint32_t>(text.size());
  }
  PLOVIS_COLD static char* heap_copy(Str text) {
    char* copy = new char[text.size()];
    std::memcpy(copy, text.data(), text.size());
    return copy;
  }
  void drop_heap() {
    delete[] heap_;
    heap_ = nullptr;
  }
  void copy_from(const TokenText& other) {
    if (other.heap_) {
      assign(other.view());
      return;
    }
    drop_heap();
    size_ = other.size_;
    std::memcpy(inline_, other.inline_, kInline);
  }

  std::uint32_t size_ = 0;
  // Every constructor sets it: copies without clearing it first.
  char inline_[kInline];
  // Owned: a plain pointer rather than std::unique_ptr, whose layers the compiler would work
  // through in every unit for what four members here do.
  char* heap_ = nullptr;
};

// Comparisons with every kind of string the code compares tokens with; exact overloads, so
// none is ambiguous with the conversions above.
inline bool operator==(const TokenText& a, const TokenText& b) { return a.view() == b.view(); }
inline bool operator==(const TokenText& a, Str b) { return a.view() == b; }
inline bool operator==(Str a, const TokenText& b) { return a == b.view(); }
// A literal's length is known here; through `const char*` it would be measured at every call.
template <std::size_t N>
PLOVIS_INLINE bool operator==(const TokenText& a, const char (&b)[N]) {
  return equal_strs(a.view(), Str(b, N - 1));
}
template <std::size_t N>
bool operator==(const char (&a)[N], const TokenText& b) {
  return b == a;
}
inline bool operator!=(const TokenText& a, const TokenText& b) { return !(a == b); }
inline bool operator!=(const TokenText& a, Str b) { return !(a == b); }
inline bool operator!=(Str a, const TokenText& b) { return !(a == b); }
template <std::size_t N>
bool operator!=(const TokenText& a, const char (&b)[N]) {
  return !(a == b);
}
template <std::size_t N>
bool operator!=(const char (&a)[N], const TokenText& b) {
  return !(b == a);
}
inline bool operator<(const TokenText& a, const TokenText& b) { return a.view() < b.view(); }

// For test failures; defined with the dumps in cpp/dev, so the macro's core never pulls in the
// stream library.
std::ostream& operator<<(std::ostream& out, const TokenText& text);

// For messages: "expected `" + text + "`" (a String on the left takes a token through Str).
inline String operator+(const char* a, const TokenText& b) { return String(a) + b.view(); }
inline String operator+(const TokenText& a, Str b) { return a.str() + b; }
inline String operator+(const TokenText& a, const char* b) { return a.str() + Str(b); }

}  // namespace plovis
