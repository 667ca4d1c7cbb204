// `PLOVIS_FIELDS(a, b, c)` gives a node its one list of fields in source order. The generic
// walk, the printer and the dump all run over that list, so a field is never printed but not
// walked or the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "token/token.h"

#define PLOVIS_FE_1(m, x) m(x)
#define PLOVIS_FE_2(m, x, ...) m(x) PLOVIS_FE_1(m, __VA_ARGS__)
#define PLOVIS_FE_3(m, x, ...) m(x) PLOVIS_FE_2(m, __VA_ARGS__)
#define PLOVIS_FE_4(m, x, ...) m(x) PLOVIS_FE_3(m, __VA_ARGS__)
#define PLOVIS_FE_5(m, x, ...) m(x) PLOVIS_FE_4(m, __VA_ARGS__)
#define PLOVIS_FE_6(m, x, ...) m(x) PLOVIS_FE_5(m, __VA_ARGS__)
#define PLOVIS_FE_7(m, x, ...) m(x) PLOVIS_FE_6(m, __VA_ARGS__)
#define PLOVIS_FE_8(m, x, ...) m(x) PLOVIS_FE_7(m, __VA_ARGS__)
#define PLOVIS_FE_9(m, x, ...) m(x) PLOVIS_FE_8(m, __VA_ARGS__)
#define PLOVIS_FE_10(m, x, ...) m(x) PLOVIS_FE_9(m, __VA_ARGS__)
#define PLOVIS_FE_11(m, x, ...) m(x) PLOVIS_FE_10(m, __VA_ARGS__)
#define PLOVIS_FE_12(m, x, ...) m(x) PLOVIS_FE_11(m, __VA_ARGS__)
#define PLOVIS_FE_13(m, x, ...) m(x) PLOVIS_FE_12(m, __VA_ARGS__)
#define PLOVIS_FE_14(m, x, ...) m(x) PLOVIS_FE_13(m, __VA_ARGS__)
#define PLOVIS_FE_15(m, x, ...) m(x) PLOVIS_FE_14(m, __VA_ARGS__)
#define PLOVIS_FE_16(m, x, ...) m(x) PLOVIS_FE_15(m, __VA_ARGS__)
#define PLOVIS_FE_17(m, x, ...) m(x) PLOVIS_FE_16(m, __VA_ARGS__)
#define PLOVIS_FE_18(m, x, ...) m(x) PLOVIS_FE_17(m, __VA_ARGS__)
#define PLOVIS_FE_19(m, x, ...) m(x) PLOVIS_FE_18(m, __VA_ARGS__)
#define PLOVIS_FE_20(m, x, ...) m(x) PLOVIS_FE_19(m, __VA_ARGS__)
#define PLOVIS_FE_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                       _17, _18, _19, _20, NAME, ...)                                          \
  NAME
#define PLOVIS_FOR_EACH(m, ...)                                                              \
  PLOVIS_FE_PICK(__VA_ARGS__, PLOVIS_FE_20, PLOVIS_FE_19, PLOVIS_FE_18, PLOVIS_FE_17,        \
                 PLOVIS_FE_16, PLOVIS_FE_15, PLOVIS_FE_14, PLOVIS_FE_13, PLOVIS_FE_12,       \
                 PLOVIS_FE_11, PLOVIS_FE_10, PLOVIS_FE_9, PLOVIS_FE_8, PLOVIS_FE_7,          \
                 PLOVIS_FE_6, PLOVIS_FE_5, PLOVIS_FE_4, PLOVIS_FE_3, PLOVIS_FE_2,            \
                 PLOVIS_FE_1)                                                                \
  (m, __VA_ARGS__)
#define PLOVIS_FIELD_CALL(x) f(s.x);
#define PLOVIS_FIELDS(...)                             \
  template <typename Self, typename F>                 \
  static void each_field(Self& s, F&& f) {                 \
    PLOVIS_FOR_EACH(PLOVIS_FIELD_CALL, __VA_ARGS__)    \
  }

// A family's construction, moves and destruction are defaulted once, in nodes.cpp. Left
// implicit, every translation unit that builds or drops a node would instantiate the variant
// machinery of the whole tree below it again. Copies are rare, so they stay inline and cost
// only the units that make them.
#define PLOVIS_FAMILY_SPECIAL_MEMBERS(Family)   \
  Family();                                     \
  Family(const Family&) = default;              \
  Family(Family&&) noexcept;                    \
  Family& operator=(const Family&) = default;   \
  Family& operator=(Family&&) noexcept;         \
  ~Family();

// A family is a variant of node kinds; its field list is the one alternative it holds. It is
// built from any of its alternatives, `Expr{PathExpr{...}}`, as when it was an aggregate.
#define PLOVIS_FAMILY_FIELDS(Family)                                                      \
  PLOVIS_FAMILY_SPECIAL_MEMBERS(Family)                                                   \
  template <typename Alt, typename = std::enable_if_t<                                    \
                              !std::is_same_v<std::decay_t<Alt>, Family> &&               \
                              std::is_constructible_v<decltype(node), Alt&&>>>            \
  explicit Family(Alt&& alternative) : node(std::forward<Alt>(alternative)) {}           \
  static constexpr bool kIsFamily = true;                              \
  template <typename Self, typename F>                                 \
  static void each_field(Self& s, F&& f) {                                 \
    s.node.visit([&f](auto& alternative) { f(alternative); });        \
  }

namespace plovis::syntax {

// A glued operator keeps its characters as the compiler delivered them, each with its span.
using Token2 = std::array<Token, 2>;
using Token3 = std::array<Token, 3>;

// An operator of one to three characters (`+`, `&&`, `<<=`).
struct Operator {
  std::array<Token, 3> tokens;
  std::uint8_t size = 0;

  template <typename Self, typename F>
  static void each_field(Self& s, F&& f) {
    for (std::uint8_t i = 0; i < s.size && i < 3; ++i) f(s.tokens[i]);
  }
  // The operator's text, e.g. "+=".
  std::string text() const {
    std::string t;
    for (std::uint8_t i = 0; i < size && i < 3; ++i) t += tokens[i].text;
    return t;
  }
};

// A separated list: `puncts[i]` follows `items[i]`; there is one separator fewer than items
// unless the list ends with a separator.
template <typename T, typename P = Token>
struct Punctuated {
  std::vector<T> items;
  std::vector<P> puncts;

  bool empty() const { return items.empty(); }
  std::size_t size() const { return items.size(); }
  bool trailing() const { return !items.empty() && puncts.size() == items.size(); }

  template <typename Self, typename F>
  static void each_field(Self& s, F&& f) {
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      f(s.items[i]);
      if (i < s.puncts.size()) f(s.puncts[i]);
    }
  }
};

// Raw tokens kept as written: a macro's input, an attribute's arguments. Walks do not look
// inside (visitors get one hook for the whole stream); the printer copies them out.
struct TokenStream {
  std::vector<Token> tokens;
};

}  // namespace plovis::syntax
