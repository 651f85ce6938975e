// The firmware update wizard's widgets: one page per step in a stack that
// shows no tabs. Object names are the outlet names. While the firmware goes
// to the printer a request to close the window waits until the transfer has
// ended, and the page says so.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/firmup/main_pages.h"
#include "apps/wizard/qt/close_hold.h"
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
  void transferEnded(bool closeMayFollow) override;

 private:
  QPointer<QWidget> view_;
  QPointer<wizard::qt::CloseHold> closeHold_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::firmup::qt
