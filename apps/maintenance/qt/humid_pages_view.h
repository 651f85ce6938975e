// The humidifier schedule page set's widgets: the on/off choice, a row per
// weekday with its check box and start and stop fields, the extension
// choice, and the end.
#pragma once

#include "apps/maintenance/humid_pages.h"
#include "apps/maintenance/qt/step_widgets.h"

namespace vemra::mainte::qt {

class HumidPagesView final : public StepPagesView<HumidPages> {
 public:
  using StepPagesView::StepPagesView;

 protected:
  void loadView() override;
};

}  // namespace vemra::mainte::qt
