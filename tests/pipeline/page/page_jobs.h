// Test helper: the option record of a plain page job (DTG, 14x16, one copy),
// validated and normalised, as the job functions would make it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "vemra/job_options.h"

namespace vemra::pipeline::testing {

inline _VEMRA_OPTION pageOption(int ink, int resolution, int choke, int method = VEMRA_METHOD_DTG) {
  _VEMRA_OPTION o{};
  o.copies = 1;
  o.printMethod = static_cast<std::uint8_t>(method);
  o.pageSize = 2;
  o.ink = static_cast<std::uint8_t>(ink);
  o.resolution = static_cast<std::uint8_t>(resolution);
  o.highlight = 1;
  o.mask = 1;
  o.inkVolume = 10;
  o.minimumWhite = 2;
  o.choke = static_cast<std::uint8_t>(choke);
  o.transparentColor = 0xFFFFFF;
  std::snprintf(o.jobName, sizeof o.jobName, "page test");
  EXPECT_EQ(Vemra_CheckOption(1, o), 0) << "ink " << ink << " resolution " << resolution;
  Vemra_ModifyOption(&o);
  return o;
}

}  // namespace vemra::pipeline::testing
