// The printer clock page set's widgets: the computer's clock, and the end.
#pragma once

#include "apps/maintenance/time_pages.h"
#include "apps/maintenance/qt/step_widgets.h"

namespace vemra::mainte::qt {

class TimePagesView final : public StepPagesView<TimePages> {
 public:
  using StepPagesView::StepPagesView;

 protected:
  void loadView() override;
};

}  // namespace vemra::mainte::qt
