// Layout of the printer log page set, its folder panel and the guard that
// holds a window close back while the log is fetched.
#include "apps/maintenance/qt/log_pages_view.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

namespace vemra::mainte::qt {

using namespace wizard::qt;

// Builds the log page set's folder page and transfer page, and ties closing the window to the
// transfer. The documents folder goes to the page set as its first folder, and Browse can replace
// it. The close guard asks the page set whether a transfer is running, tells it when a close was
// asked for, and is released when the transfer ends.
LogPagesView::LogPagesView(MaintenanceOperations& operations)
    : StepPagesView(operations, toStd(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))) {}

void LogPagesView::pushBrowse() {
  const QString chosen = QFileDialog::getExistingDirectory(
      view_, QString(), toQt(text1File ? text1File->text() : std::string()), QFileDialog::ShowDirsOnly);
  // A cancelled dialog returns an empty path, and the folder in the field then stays as it was.
  if (!chosen.isEmpty() && text1File) text1File->setText(toStd(chosen));
}

void LogPagesView::transferEnded(bool closeMayFollow) {
  // The guard is made with the view, so it is null until the view is loaded.
  if (closeHold_) closeHold_->release(closeMayFollow);
}

void LogPagesView::loadView() {
  StepWidgets w("LogPages", outlets_, _tab);
  view_ = w.view();
  closeHold_ = new CloseHold([this] { return transferring(); }, [this] { closeAsked(); }, view_);

  w.addStep();
  label1Step = w.stepLabel("label1Step");
  label1Title = w.title("label1Title");
  label1Message = w.message("label1Message");
  auto* row = new QHBoxLayout;
  QLineEdit* folder = nullptr;
  text1File = w.loneField("text1File", folder);
  // Lifts any width limit on the field, so a long path can use the row's spare width.
  folder->setMaximumWidth(QWIDGETSIZE_MAX);
  row->addWidget(folder, 1);
  auto* browse = new QPushButton(view_);
  browse->setObjectName("button1Browse");
  row->addWidget(browse);
  button1Browse = outlets_.bind<TextOutlet>(static_cast<QWidget*>(browse));
  QObject::connect(browse, &QPushButton::clicked, view_, [this] { pushBrowse(); });
  w.step()->addLayout(row);
  w.stretch();

  w.addStep();
  label2Step = w.stepLabel("label2Step");
  label2Title = w.title("label2Title");
  label2Message = w.message("label2Message");
  auto* bar = new QProgressBar(view_);
  bar->setObjectName("progress2Log");
  w.step()->addWidget(bar);
  progress2Log = outlets_.bind<ProgressOutlet>(bar);
  w.stretch();
}

}  // namespace vemra::mainte::qt
