// Handle to position table of a lexed file.
#include "token/source_map.h"

namespace plovis {

void SourceMap::set(std::uint32_t handle, Position position) {
  // Smaller handles have no slot; the unsigned subtraction below would wrap for them.
  if (handle < kFirstInputHandle) return;
  std::size_t i = handle - kFirstInputHandle;
  if (i >= positions_.size()) positions_.resize(i + 1);
  positions_[i] = position;
}

plovis::Optional<Position> SourceMap::position(Span span) const {
  return position_of_handle(span.location);
}

plovis::Optional<Position> SourceMap::position_of_handle(std::uint32_t handle) const {
  if (handle < kFirstInputHandle) return plovis::nullopt;
  std::size_t i = handle - kFirstInputHandle;
  if (i >= positions_.size() || positions_[i].line == 0) return plovis::nullopt;
  return positions_[i];
}

}  // namespace plovis
