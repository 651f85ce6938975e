// The V-rating and serial number page set's widgets: the head choice with
// each head's done mark, the serial number and V-rating step, and the end.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/vrate_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class VRatePagesView final : public VRatePages, public wizard::qt::QtPagesView {
 public:
  using VRatePages::VRatePages;
  ~VRatePagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
