// Test helpers of the viewer's windows: dialogs that answer as told and
// record what they showed (alerts that can run a nested event loop, as real
// ones do), a delivery with printers of the test's choice that records what
// it sent, a temporary cache folder with print files of our pipeline, a
// viewer launched on it, and screenshots under test-artifacts/viewer.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <ostream>

#include "apps/viewer/qt/viewer_application.h"
#include "qt_test_support.h"
#include "viewer/viewer_fixture.h"

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vemra::viewer::testing {

// The alert of a file that is no print file.
inline const QString kUnreadable = "The print file could not be read. It is damaged or is not a print file.";

class FakeDialogs final : public qt::ViewerDialogs {
 public:
  // An alert records its text; with nestedAlert set it then runs a nested
  // event loop for that long, as a real alert does until it is dismissed,
  // and duringAlert is told its number (from 1) first.
  void alert(QWidget*, const QString& text) override {
    alerts.push_back(text);
    ++depth;
    deepest = std::max(deepest, depth);
    if (duringAlert) duringAlert(static_cast<int>(alerts.size()));
    if (nestedAlert) {
      QEventLoop loop;
      QTimer::singleShot(*nestedAlert, &loop, &QEventLoop::quit);
      loop.exec();
    }
    --depth;
  }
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
  std::optional<std::chrono::milliseconds> nestedAlert;
  std::function<void(int)> duringAlert;
  int depth = 0;    // alerts showing now
  int deepest = 0;  // the most alerts that showed at once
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

// A viewer on a temporary cache folder with the fake dialogs and printers.
class ViewerApplicationFixture : public ::testing::Test {
 protected:
  void SetUp() override { vemra::testing::offscreenApplication(); }
  void TearDown() override { app_.reset(); }
  qt::ViewerApplication& launch() { return launchOn(cache_.path()); }
  // On a cache folder of the test's choice, looked for again every 50 ms while it is missing.
  qt::ViewerApplication& launchOn(const std::filesystem::path& folder) {
    app_ = std::make_unique<qt::ViewerApplication>(
        viewerStrings(), qt::ViewerSetup{folder.string() + "/", printers_.delivery(), &dialogs_, {}, reading_});
    app_->setFolderRetry(std::chrono::milliseconds(50));
    if (windowLimit_) app_->setWindowLimit(*windowLimit_);
    if (waitingLimit_) app_->setWaitingLimit(*waitingLimit_);
    app_->launch();
    vemra::testing::settle();
    return *app_;
  }
  std::size_t documentCount() const { return app_->documents().size(); }
  // Opens a file as the user does and waits until the viewer has handled it:
  // the window that shows the file, none when it was refused.
  qt::DocumentWindow* openAndWait(const std::filesystem::path& path) {
    app_->openDocument(QString::fromStdString(path.string()));
    EXPECT_TRUE(vemra::testing::waitFor([&] { return app_->idle(); }, 20000));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    return app_->documentFor(FileIdentity{st.st_dev, st.st_ino});
  }
  // Saves an untitled window's file as the user does and waits until the
  // copy has ended (the window closed, or an alert said why not).
  void saveAndWait(qt::DocumentWindow* document, const std::filesystem::path& to) {
    dialogs_.saveAnswer = QString::fromStdString(to.string());
    QPointer<qt::DocumentWindow> window(document);
    window->pushBrowse();
    EXPECT_TRUE(vemra::testing::waitFor([&] { return window.isNull() || !window->isSaving(); }, 60000));
    vemra::testing::settle();
  }
  // Told on the loading thread of each file about to be read (set before launching).
  ReadingNotice reading_;
  std::optional<std::size_t> windowLimit_, waitingLimit_;
  TempFolder cache_{"cache"};
  TempFolder elsewhere_{"saved"};
  FakeDialogs dialogs_;
  FakePrinters printers_;
  std::unique_ptr<qt::ViewerApplication> app_;
};

}  // namespace vemra::viewer::testing
