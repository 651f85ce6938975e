// The print position adjustment (page code -7): choose the medium (T-shirt or
// paper), print the position pattern (optionally after resetting the stored
// correction), send the horizontal and vertical offsets read off it, print
// again and confirm.
#pragma once

#include "apps/maintenance/adjust_pages.h"

namespace vemra::mainte {

// The horizontal position the printer can hold after a correction.
inline constexpr int kPositionMin = -64;
inline constexpr int kPositionMax = 63;
// The correction would move the horizontal position out of that range.
inline constexpr int kPositionOutOfRange = -220;

class PosPages : public AdjustPages {
 public:
  explicit PosPages(AdjustOperations& operations);
  static const AdjustPagesTable& table();

  void setLanguage() override;

 protected:
  void startStep(int step) override;
  bool stopStep(int step) override;
};

}  // namespace vemra::mainte
