// The open panel of the package step: Qt's file dialog for one existing
// firmware package.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/firmup/main_pages.h"

namespace vemra::firmup::qt {

class PackageFileDialog final : public FileChooser {
 public:
  explicit PackageFileDialog(QWidget* window) : window_(window) {}
  std::optional<std::string> chooseFile(const std::string& start) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace vemra::firmup::qt
