// The words the parser tells identifiers apart by: Rust's strict and reserved keywords, the
// keywords that may be path segments, and the words that became keywords after Rust 2015.
// Nearly every identifier parsed is looked up here, most of them more than once, so a lookup
// is one slot of a perfect hash and, on a hit, one compare of at most eight characters.
#pragma once

#include <cstdint>

#include "util/str.h"

namespace plovis::syntax::keywords {

// What a word is; a word may be several.
enum Class : std::uint8_t {
  kReserved = 1,  // a strict or reserved keyword of Rust 2018 and later
  kPath = 2,      // `self`, `Self`, `super`, `crate`, `$crate`
  kEdition = 4,   // `async`, `await`, `dyn`, `try`
};

namespace detail {

struct Word {
  const char* text;
  std::uint8_t classes;
};

constexpr std::uint8_t kRP = kReserved | kPath;
constexpr std::uint8_t kRE = kReserved | kEdition;

// `Self`, `self`, `super` and `crate` are reserved and path keywords at once; the edition
// keywords are reserved in later editions.
constexpr Word kWords[] = {
    {"Self", kRP},       {"abstract", kReserved}, {"as", kReserved},      {"async", kRE},
    {"await", kRE},      {"become", kReserved},   {"box", kReserved},     {"break", kReserved},
    {"const", kReserved}, {"continue", kReserved}, {"crate", kRP},        {"do", kReserved},
    {"dyn", kRE},        {"else", kReserved},     {"enum", kReserved},    {"extern", kReserved},
    {"false", kReserved}, {"final", kReserved},   {"fn", kReserved},      {"for", kReserved},
    {"if", kReserved},   {"impl", kReserved},     {"in", kReserved},      {"let", kReserved},
    {"loop", kReserved}, {"macro", kReserved},    {"match", kReserved},   {"mod", kReserved},
    {"move", kReserved}, {"mut", kReserved},      {"override", kReserved}, {"priv", kReserved},
    {"pub", kReserved},  {"ref", kReserved},      {"return", kReserved},  {"self", kRP},
    {"static", kReserved}, {"struct", kReserved}, {"super", kRP},         {"trait", kReserved},
    {"true", kReserved}, {"try", kRE},            {"type", kReserved},    {"typeof", kReserved},
    {"unsafe", kReserved}, {"unsized", kReserved}, {"use", kReserved},    {"virtual", kReserved},
    {"where", kReserved}, {"while", kReserved},   {"yield", kReserved},   {"$crate", kPath},
};

constexpr std::size_t kMinSize = 2;
constexpr std::size_t kMaxSize = 8;
constexpr unsigned kSlotBits = 7;

// The first, middle and last characters and the length, multiplied into the top bits. The
// factor was searched for: no two words above share a slot.
constexpr std::uint32_t slot_of(const char* p, std::size_t n) {
  const std::uint32_t key = std::uint32_t{static_cast<unsigned char>(p[0])} |
                            std::uint32_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                            std::uint32_t{static_cast<unsigned char>(p[n - 1])} << 16 |
                            static_cast<std::uint32_t>(n) << 24;
  return (key * 0x72c6285bu) >> (32 - kSlotBits);
}

constexpr std::size_t length(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

struct Slot {
  char text[kMaxSize] = {};
  std::uint8_t size = 0;  // 0: empty
  std::uint8_t classes = 0;
};

struct Table {
  Slot slots[1u << kSlotBits] = {};
  bool collides = false;
};

constexpr Table make_table() {
  Table table{};
  for (const Word& w : kWords) {
    const std::size_t n = length(w.text);
    Slot& slot = table.slots[slot_of(w.text, n)];
    if (slot.size != 0 || n < kMinSize || n > kMaxSize) table.collides = true;
    for (std::size_t i = 0; i < n; ++i) slot.text[i] = w.text[i];
    slot.size = static_cast<std::uint8_t>(n);
    slot.classes = w.classes;
  }
  return table;
}

inline constexpr Table kTable = make_table();
static_assert(!kTable.collides, "two keywords share a slot: search for another factor");

}  // namespace detail

// The classes of `text`, 0 for any other word.
inline std::uint8_t classes_of(Str text) {
  const std::size_t n = text.size();
  if (n < detail::kMinSize || n > detail::kMaxSize) return 0;
  const char* p = text.data();
  const detail::Slot& slot = detail::kTable.slots[detail::slot_of(p, n)];
  if (slot.size != n) return 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (slot.text[i] != p[i]) return 0;
  }
  return slot.classes;
}

}  // namespace plovis::syntax::keywords
