// The words the parser tells identifiers apart by: Rust's strict and reserved keywords, the
// keywords that may be path segments, the words that became keywords after Rust 2015, and
// the words that start an item.
// Nearly every identifier parsed is looked up here, most of them more than once, so a lookup
// is one slot of a perfect hash and, on a hit, one compare of at most eleven characters.
#pragma once

#include <cstdint>

#include "util/str.h"

namespace plovis::syntax::keywords {

// What a word is; a word may be several.
enum Class : std::uint8_t {
  kReserved = 1,  // a strict or reserved keyword of Rust 2018 and later
  kPath = 2,      // `self`, `Self`, `super`, `crate`, `$crate`
  kEdition = 4,   // `async`, `await`, `dyn`, `try`
  // Always the start of an item where a statement or an item may start (`fn`, `pub`, `impl`).
  kItem = 8,
  // No keyword, but read as one in some places: `union`, `auto`, `default`, `safe`,
  // `macro_rules`. In the table so that a word with no class is none the parser looks for.
  kContextual = 16,
};

namespace detail {

struct Word {
  const char* text;
  std::uint8_t classes;
};

constexpr std::uint8_t kR = kReserved;
constexpr std::uint8_t kRP = kReserved | kPath;
constexpr std::uint8_t kRE = kReserved | kEdition;
constexpr std::uint8_t kRI = kReserved | kItem;

// `Self`, `self`, `super` and `crate` are reserved and path keywords at once; the edition
// keywords are reserved in later editions.
constexpr Word kWords[] = {
    {"Self", kRP},     {"abstract", kR}, {"as", kR},        {"async", kRE},  {"await", kRE},
    {"become", kR},    {"box", kR},      {"break", kR},     {"const", kR},   {"continue", kR},
    {"crate", kRP},    {"do", kR},       {"dyn", kRE},      {"else", kR},    {"enum", kRI},
    {"extern", kRI},   {"false", kR},    {"final", kR},     {"fn", kRI},     {"for", kR},
    {"if", kR},        {"impl", kRI},    {"in", kR},        {"let", kR},     {"loop", kR},
    {"macro", kR},     {"match", kR},    {"mod", kRI},      {"move", kR},    {"mut", kR},
    {"override", kR},  {"priv", kR},     {"pub", kRI},      {"ref", kR},     {"return", kR},
    {"self", kRP},     {"static", kR},   {"struct", kRI},   {"super", kRP},  {"trait", kRI},
    {"true", kR},      {"try", kRE},     {"type", kRI},     {"typeof", kR},  {"unsafe", kR},
    {"unsized", kR},   {"use", kRI},     {"virtual", kR},   {"where", kR},   {"while", kR},
    {"yield", kR},     {"$crate", kPath}, {"union", kContextual}, {"auto", kContextual},
    {"default", kContextual}, {"safe", kContextual}, {"macro_rules", kContextual},
};

constexpr std::size_t kMinSize = 2;
constexpr std::size_t kMaxSize = 11;
constexpr unsigned kSlotBits = 7;

// The first, middle and last characters and the length, multiplied into the top bits. The
// factor was searched for: no two words above share a slot.
constexpr std::uint32_t slot_of(const char* p, std::size_t n) {
  const std::uint32_t key = std::uint32_t{static_cast<unsigned char>(p[0])} |
                            std::uint32_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                            std::uint32_t{static_cast<unsigned char>(p[n - 1])} << 16 |
                            static_cast<std::uint32_t>(n) << 24;
  return (key * 0x1ceecfcbu) >> (32 - kSlotBits);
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

// Whether `text` is a word of class `c`.
inline bool is(Str text, Class c) { return (classes_of(text) & c) != 0; }

}  // namespace plovis::syntax::keywords
