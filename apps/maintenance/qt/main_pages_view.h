// The main page's widgets: the printer row and the scrolled list of the
// eleven menus, each a radio button over its description. Object names are
// the outlet names.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/main_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class MainPagesView final : public MainPages, public wizard::qt::QtPagesView {
 public:
  using MainPages::MainPages;
  ~MainPagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
