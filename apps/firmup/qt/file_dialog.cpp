// The package file dialog.
#include "apps/firmup/qt/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace vemra::firmup::qt {

std::optional<std::string> PackageFileDialog::chooseFile(const std::string& start) {
  QFileDialog dialog(window_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QFileDialog::tr("Firmware packages (*.zwf)"));
  // Start where the typed path points: its folder, with the file chosen.
  const QFileInfo typed(QString::fromStdString(start));
  if (!start.empty() && typed.isDir()) {
    dialog.setDirectory(typed.absoluteFilePath());
  } else if (!start.empty() && typed.absoluteDir().exists()) {
    dialog.setDirectory(typed.absolutePath());
    dialog.selectFile(typed.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace vemra::firmup::qt
