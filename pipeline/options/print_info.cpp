// The platen table entry as PRINT_INFO carries it: name zero-filled to 16
// bytes, five zero words, then the geometry.
#include "pipeline/options/print_info.h"

#include <algorithm>

namespace vemra::pipeline {

std::optional<PLATEN_INFO> platenEntry(unsigned pageSize) {
  if (pageSize >= kPlatenTable.size()) return std::nullopt;
  const PlatenRow& row = kPlatenTable[pageSize];
  PLATEN_INFO entry{};
  std::copy_n(row.name.data(), std::min(row.name.size(), sizeof entry.name), entry.name);
  entry.width = row.width;
  entry.height = row.height;
  entry.xOffset = row.xOffset;
  entry.yOffset = row.yOffset;
  return entry;
}

}  // namespace vemra::pipeline
