// Test helper: a valid option record for a small page ("7x8", 4200 x 4800
// pixels), as a client fills it before opening a job.
#pragma once

#include <cstdint>

#include "library/small_page_record.h"

namespace vemra::testing {

constexpr int kSmallPageWidth = SMALL_PAGE_WIDTH;
constexpr int kSmallPageHeight = SMALL_PAGE_HEIGHT;

inline _VEMRA_OPTION smallPageOption(const char* jobName, std::uint8_t ink = VEMRA_INK_COLOR_ONLY,
                                     std::uint8_t resolution = VEMRA_RESOLUTION_1206) {
  return smallPageRecord(jobName, ink, resolution);
}

}  // namespace vemra::testing
