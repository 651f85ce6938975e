// The head firing adjustment (page code -4): one head at a time, the printer
// resets its firing adjustment and prints its pattern, the operator sends the
// best patch number, checks a second print and confirms; until the two
// colour and the two white heads are done.
#pragma once

#include "apps/maintenance/adjust_pages.h"

namespace vemra::mainte {

class FirePages : public AdjustPages {
 public:
  explicit FirePages(AdjustOperations& operations);
  static const AdjustPagesTable& table();

 protected:
  void startStep(int step) override;
  bool stopStep(int step) override;
  int doneSet() const override { return ops().getFireDone(); }
  void setDoneSet(int done) override { ops().setFireDone(done); }
};

}  // namespace vemra::mainte
