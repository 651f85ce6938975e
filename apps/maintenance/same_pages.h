// The heads alignment (page code -5): one head group at a time (colour,
// white, special), its alignment pattern printed (optionally after resetting
// the stored alignment), the offset read off it sent, a second print checked
// and confirmed; until colour and white are done.
#pragma once

#include "apps/maintenance/adjust_pages.h"

namespace vemra::mainte {

class SamePages : public AdjustPages {
 public:
  explicit SamePages(AdjustOperations& operations);
  static const AdjustPagesTable& table();

 protected:
  void startStep(int step) override;
  bool stopStep(int step) override;
  int doneSet() const override { return ops().getSameDone(); }
  void setDoneSet(int done) override { ops().setSameDone(done); }
};

}  // namespace vemra::mainte
