// The printer log page set's widgets: the folder field with its Browse
// button, and the transfer with its progress bar. While the log is fetched a
// request to close the window waits until the transfer has ended.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/log_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class LogPagesView final : public LogPages, public wizard::qt::QtPagesView {
 public:
  // The user's documents folder is offered first.
  explicit LogPagesView(MaintenanceOperations& operations);
  ~LogPagesView() override;
  QWidget* pagesWidget() override;
  // Lets the operator choose the folder.
  void pushBrowse();

 protected:
  void loadView() override;
  void transferEnded() override;

 private:
  class CloseGuard;
  QPointer<QWidget> view_;
  QPointer<QWidget> closeAsked_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
