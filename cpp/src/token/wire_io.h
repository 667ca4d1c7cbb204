// The byte level of the wire format (see wire.h), shared by the core's codec and the codec of
// the other direction that only tools and tests use (cpp/dev/token/wire_tools.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "token/token.h"
#include "token/wire.h"
#include "util/hints.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::wire::detail {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

  bool byte(std::uint8_t& out) {
    if (p_ == end_) return false;
    out = *p_++;
    return true;
  }

  bool varint(std::uint32_t& out) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      std::uint8_t b;
      if (!byte(b)) return false;
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) {
        if (value > UINT32_MAX) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
      }
    }
    return false;
  }

  // The bytes of a length-prefixed text, which stay in the message.
  bool text(Str& out) {
    std::uint32_t len;
    if (!varint(len) || remaining() < len) return false;
    out = Str(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    return true;
  }

  bool span(Span& out) { return varint(out.location) && varint(out.resolution); }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Appends to a byte vector through a pointer into storage kept ahead of it. A record asks for
// room once (`room`), then writes its bytes unchecked: the encoder writes a record per output
// token, where a growth check per byte would cost more than the bytes.
class Writer {
 public:
  // Room every record without text fits in: a tag, a delimiter or an origin, and a span.
  static constexpr std::size_t kRecord = 16;

  explicit Writer(Vec<std::uint8_t>& out) : out_(out) {
    const std::size_t size = out.size();
    out.resize_for_overwrite(out.capacity() > size + 64 ? out.capacity() : size + 64);
    p_ = out.data() + size;
    end_ = out.data() + out.size();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Bytes written so far: the offset of the next one.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - out_.data()); }

  // Cuts the room off; the vector then holds exactly what was written.
  void finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }

  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
  }

  // Unchecked: after room().
  void byte(std::uint8_t b) { *p_++ = b; }
  void varint(std::uint32_t v) {
    while (v >= 0x80) {
      *p_++ = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    *p_++ = static_cast<std::uint8_t>(v);
  }
  void span(Span s) {
    varint(s.location);
    varint(s.resolution);
  }
  // Checks its own room, with kRecord to spare for what follows.
  void text(Str s) {
    room(kRecord + s.size());
    varint(static_cast<std::uint32_t>(s.size()));
    if (!s.empty()) std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }

 private:
  PLOVIS_COLD void grow(std::size_t n) {
    const auto size = static_cast<std::size_t>(p_ - out_.data());
    const std::size_t doubled = 2 * out_.size();
    out_.resize_for_overwrite(doubled > size + n + 64 ? doubled : size + n + 64);
    p_ = out_.data() + size;
    end_ = out_.data() + out_.size();
  }

  Vec<std::uint8_t>& out_;
  std::uint8_t* p_;
  std::uint8_t* end_;
};

inline bool delimiter_from_byte(std::uint8_t b, Delimiter& out) {
  if (b > 3) return false;
  out = static_cast<Delimiter>(b);
  return true;
}

// An identifier, literal or punctuation record without its span; needs room for kRecord
// bytes beyond the text.
inline void write_leaf(Writer& w, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      w.byte(kIdent);
      w.text(t.text);
      break;
    case TokenKind::Literal:
      w.byte(kLiteral);
      w.text(t.text);
      break;
    default:
      w.byte(t.spacing == Spacing::Joint ? kPunctJoint : kPunctAlone);
      w.byte(t.text.empty() ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(t.text[0]));
      break;
  }
}

// The characters the compiler's lexer takes as punctuation; asked of every output token, so a
// switch rather than a search of a character list.
inline bool punct_char(char c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
    case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
    case '#': case '$': case '?': case '\'':
      return true;
    default:
      return false;
  }
}

}  // namespace plovis::wire::detail
