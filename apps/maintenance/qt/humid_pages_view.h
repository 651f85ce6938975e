// The humidifier schedule page set's widgets: the on/off choice, a row per
// weekday with its check box and start and stop fields, the extension
// choice, and the end.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/humid_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class HumidPagesView final : public HumidPages, public wizard::qt::QtPagesView {
 public:
  using HumidPages::HumidPages;
  ~HumidPagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
