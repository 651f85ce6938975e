// The ink circulation schedule page set's widgets: the on/off choice, the
// eight time fields each with its long-circulation radio cell, and the end.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/circ_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class CircPagesView final : public CircPages, public wizard::qt::QtPagesView {
 public:
  using CircPages::CircPages;
  ~CircPagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
