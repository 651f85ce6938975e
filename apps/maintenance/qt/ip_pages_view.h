// The network settings page set's widgets: the assignment choice, the
// address fields, the host name field, and the end.
#pragma once

#include "apps/maintenance/ip_pages.h"
#include "apps/maintenance/qt/step_widgets.h"

namespace vemra::mainte::qt {

class IpPagesView final : public StepPagesView<IpPages> {
 public:
  using StepPagesView::StepPagesView;

 protected:
  void loadView() override;
};

}  // namespace vemra::mainte::qt
