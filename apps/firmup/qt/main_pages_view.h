// The firmware update wizard's widgets: one page per step in a stack that
// shows no tabs. Object names are the outlet names.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/firmup/main_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::firmup::qt {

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

}  // namespace vemra::firmup::qt
