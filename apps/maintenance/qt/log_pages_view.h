// The printer log page set's widgets: the folder field with its Browse
// button, and the transfer with its progress bar. While the log is fetched a
// request to close the window waits until the transfer has ended, and the
// page says so.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/log_pages.h"
#include "apps/maintenance/qt/step_widgets.h"
#include "apps/wizard/qt/close_hold.h"

namespace vemra::mainte::qt {

class LogPagesView final : public StepPagesView<LogPages> {
 public:
  // The user's documents folder is offered first.
  explicit LogPagesView(MaintenanceOperations& operations);
  // Lets the operator choose the folder.
  void pushBrowse();

 protected:
  void loadView() override;
  void transferEnded(bool closeMayFollow) override;

 private:
  QPointer<wizard::qt::CloseHold> closeHold_;
};

}  // namespace vemra::mainte::qt
