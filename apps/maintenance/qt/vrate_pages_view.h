// The V-rating and serial number page set's widgets: the head choice with
// each head's done mark, the serial number and V-rating step, and the end.
#pragma once

#include "apps/maintenance/vrate_pages.h"
#include "apps/maintenance/qt/step_widgets.h"

namespace vemra::mainte::qt {

class VRatePagesView final : public StepPagesView<VRatePages> {
 public:
  using StepPagesView::StepPagesView;

 protected:
  void loadView() override;
};

}  // namespace vemra::mainte::qt
