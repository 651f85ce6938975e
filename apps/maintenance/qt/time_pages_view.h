// The printer clock page set's widgets: the computer's clock, and the end.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/time_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class TimePagesView final : public TimePages, public wizard::qt::QtPagesView {
 public:
  using TimePages::TimePages;
  ~TimePagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
