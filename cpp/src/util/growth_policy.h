// How the core's arrays grow. Normally they double and honour reservations, so that growth
// is rare. Built with PLOVIS_MOVE_ON_GROWTH (the sanitizer and fuzz builds), reservations are
// ignored and an array of up to kExactBytes moves its storage to a new block of exactly the
// size asked for on every growth, freeing the old one: a pointer or reference held into it
// across any append is then a use-after-free the sanitizer reports at once, instead of a rare
// one when a doubling happens to fall there. A larger array grows by an eighth, moving every
// few appends, so that inputs of thousands of levels still take linear time.
#pragma once

#include <cstddef>

namespace plovis {

#ifdef PLOVIS_MOVE_ON_GROWTH
inline constexpr bool kMoveOnGrowth = true;
#else
inline constexpr bool kMoveOnGrowth = false;
#endif

namespace growth {

// The children of a trait of about 80 methods (8,192 of them), more than a test's trait or a
// fuzz input holds. Moving on every append costs the square of the size: at 64 KiB a few
// hundred megabytes copied for the largest array, which keeps the sanitized suite near a
// minute; four times as much made its deepest inputs take minutes each. A fuzz build may set
// another with PLOVIS_MOVE_ON_GROWTH_LIMIT (bytes): the copying bounds its rate of inputs.
#ifdef PLOVIS_MOVE_ON_GROWTH_LIMIT
inline constexpr std::size_t kExactBytes = PLOVIS_MOVE_ON_GROWTH_LIMIT;
#else
inline constexpr std::size_t kExactBytes = 64 * 1024;
#endif

// Whether storage of `capacity` elements of `element` bytes moves on every growth.
constexpr bool moves_always(std::size_t capacity, std::size_t element) {
  return kMoveOnGrowth && capacity <= kExactBytes / element;
}

// The capacity the move-on-growth policy gives an array that must hold `need` elements.
constexpr std::size_t capacity_for(std::size_t need, std::size_t element) {
  return need <= kExactBytes / element ? need : need + need / 8;
}

}  // namespace growth
}  // namespace plovis
