// The construction, moves and destruction of every node family, instantiated here once (see
// fields.h).
#include <type_traits>

#include "syntax/syntax.h"

namespace plovis::syntax {

// The moves are declared noexcept so that vectors of nodes move rather than copy on growth;
// that holds only while every alternative moves without throwing.
#define PLOVIS_FAMILY(Family, hook)                                                   \
  static_assert(std::is_nothrow_move_constructible_v<decltype(Family::node)> &&       \
                std::is_nothrow_move_assignable_v<decltype(Family::node)>);           \
  Family::Family() = default;                                                         \
  Family::Family(Family&&) noexcept = default;                                        \
  Family& Family::operator=(Family&&) noexcept = default;                             \
  Family::~Family() = default;
#include "syntax/node_kinds.def"

Path Path::of_names(bool leading_colon, std::initializer_list<std::string_view> names, Span span) {
  auto colon2 = [span] {
    return Token2{make_punct(':', Spacing::Joint, span), make_punct(':', Spacing::Alone, span)};
  };
  Path path;
  if (leading_colon) path.leading_colon = colon2();
  path.segments.items.reserve(names.size());
  if (names.size() > 1) path.segments.puncts.reserve(names.size() - 1);
  for (std::string_view name : names) {
    if (!path.segments.items.empty()) path.segments.puncts.push_back(colon2());
    path.segments.items.push_back(PathSegment{make_ident(name, span), std::nullopt});
  }
  return path;
}

}  // namespace plovis::syntax
