// The platen feeding adjustment (page code -6), two adjustments in one
// wizard: the carriage round trip (reset, "PlatenFeeding1", forward and
// reverse values, a second print confirmed), then the belt pitch and print
// head length ("PlatenFeeding2" and four values).
#pragma once

#include "apps/maintenance/adjust_pages.h"

namespace vemra::mainte {

class FeedPages : public AdjustPages {
 public:
  explicit FeedPages(AdjustOperations& operations);
  static const AdjustPagesTable& table();

 protected:
  void startStep(int step) override;
  bool stopStep(int step) override;
};

}  // namespace vemra::mainte
