// Test helpers of the viewer's windows: dialogs that answer as told and
// record what they showed, a delivery with printers of the test's choice that
// records what it sent, a temporary cache folder with print files of our
// pipeline, and screenshots under test-artifacts/viewer.
#pragma once

#include <QDir>
#include <deque>
#include <filesystem>

#include "apps/viewer/qt/viewer_application.h"
#include "qt_test_support.h"
#include "viewer/viewer_fixture.h"

namespace vemra::viewer::testing {

class FakeDialogs final : public qt::ViewerDialogs {
 public:
  void alert(QWidget*, const QString& text) override { alerts.push_back(text); }
  std::optional<QString> openFile(QWidget*) override {
    ++openPanels;
    return openAnswer;
  }
  std::optional<QString> saveFile(QWidget*, const QString& suggested) override {
    suggestedNames.push_back(suggested);
    return saveAnswer;
  }
  qt::PrinterAnswer choosePrinter(QWidget*, const QStringList& names, const QString& title,
                                  const QString& okText) override {
    panels.push_back(names);
    panelTitle = title + "|" + okText;
    return printerAnswer;
  }
  QStringList alerts;
  int openPanels = 0;
  std::optional<QString> openAnswer;
  QStringList suggestedNames;
  std::optional<QString> saveAnswer;
  std::vector<QStringList> panels;
  QString panelTitle;
  qt::PrinterAnswer printerAnswer;
};

struct FakePrinters {
  std::vector<std::string> names;
  std::vector<std::uint32_t> masks;
  std::vector<std::pair<std::string, std::string>> sent;  // queue, path
  int result = 0;

  PrintDelivery delivery() {
    PrintDelivery d;
    d.printers = [this](std::uint32_t mask) {
      masks.push_back(mask);
      return names;
    };
    d.send = [this](const std::string& queue, const std::string& path) {
      sent.emplace_back(queue, path);
      return result;
    };
    return d;
  }
};

inline QString artifactPath(const QString& name) {
  const QString folder = QStringLiteral(VEMRA_BINARY_DIR "/test-artifacts/viewer");
  QDir().mkpath(folder);
  return folder + "/" + name + ".png";
}

inline bool screenshot(QWidget& widget, const QString& name) {
  vemra::testing::settle();
  return widget.grab().save(artifactPath(name));
}

// A print file of a kind as a finished cache file (0777) or an ordinary one.
inline std::filesystem::path cacheFile(Kind kind, const std::filesystem::path& folder, const std::string& name,
                                       mode_t mode = 0777, int inches = 2) {
  const auto path = writePrintFile(kind, folder, name, inches);
  ::chmod(path.c_str(), mode);
  return path;
}

}  // namespace vemra::viewer::testing
