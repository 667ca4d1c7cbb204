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

}  // namespace plovis::syntax
