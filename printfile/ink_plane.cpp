// Making an ink plane.
#include "printfile/ink_plane.h"

#include <algorithm>

namespace vemra::printfile {

// Takes negative sizes as 0, starts with no row marked inked, and passes on whether the zeroed
// values were allocated.
bool InkPlane::make(int w, int h, int c) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  channels = c;
  inkedRows.assign(static_cast<std::size_t>(height), 0);
  return values.allocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
}

}  // namespace vemra::printfile
