// The colour adjustment (page code -3): confirm the preparations, print the
// "ColorAdjust" pattern (optionally after resetting the stored adjustment),
// send the number read off it, print again and confirm the result.
#pragma once

#include "apps/maintenance/adjust_pages.h"

namespace vemra::mainte {

class ColorPages : public AdjustPages {
 public:
  explicit ColorPages(AdjustOperations& operations);
  static const AdjustPagesTable& table();

 protected:
  void startStep(int step) override;
  bool stopStep(int step) override;
};

}  // namespace vemra::mainte
