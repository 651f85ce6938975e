// The ink circulation schedule page set's widgets: the on/off choice, the
// eight time fields each with its long-circulation radio cell, and the end.
#pragma once

#include "apps/maintenance/circ_pages.h"
#include "apps/maintenance/qt/step_widgets.h"

namespace vemra::mainte::qt {

class CircPagesView final : public StepPagesView<CircPages> {
 public:
  using StepPagesView::StepPagesView;

 protected:
  void loadView() override;
};

}  // namespace vemra::mainte::qt
