// Test helper: a valid option record for a small page ("7x8", 4200 x 4800
// pixels), as a client fills it before opening a job.
#pragma once

#include <cstdio>

#include "vemra/job_options.h"

namespace vemra::testing {

constexpr int kSmallPageWidth = 4200;
constexpr int kSmallPageHeight = 4800;

inline _VEMRA_OPTION smallPageOption(const char* jobName, std::uint8_t ink = VEMRA_INK_COLOR_ONLY,
                                     std::uint8_t resolution = VEMRA_RESOLUTION_1206) {
  _VEMRA_OPTION o{};
  o.copies = 1;
  std::snprintf(o.jobName, sizeof o.jobName, "%s", jobName);
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 4;
  o.ink = ink;
  o.resolution = resolution;
  o.highlight = 1;
  o.mask = 3;
  o.inkVolume = 10;
  o.minimumWhite = 3;
  o.saturation = o.brightness = o.contrast = 20;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

}  // namespace vemra::testing
