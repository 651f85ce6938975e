// File names of the white tables, by white-table index (the job's highlight),
// resolution across and eco mode.
#pragma once

#include <cstdint>
#include <string>

namespace vemra::pipeline {

inline constexpr std::int32_t kWhiteTableIndexCount = 13;  // indexes 1 .. 13

// The white-table file of index (1 .. 13) at horizontal resolution code
// horizontal (3 = 1200 dpi), with or without eco mode; empty for index 0 or
// an index past 13.
inline std::string whiteTableFileName(std::int32_t index, std::int32_t horizontal, bool eco) {
  if (index < 1 || index > kWhiteTableIndexCount) return {};
  if (horizontal == 3 && eco) return "Vemra_HR_ECO.qow" + std::to_string(index > 9 ? 9 : index);
  const int suffix = index <= 5 ? 5 : index >= 9 ? 9 : index;
  return std::string(horizontal == 3 ? "Vemra_HR.qow" : "Vemra.qow") + std::to_string(suffix);
}

// The single files of the older white table.
inline constexpr const char* kOlderWhiteTableNormal = "Vemra.qow";
inline constexpr const char* kOlderWhiteTableHr = "Vemra_HR.qow";

}  // namespace vemra::pipeline
