// Test helpers of the viewer's windows: dialogs that answer as told and
// record what they showed (alerts that can run a nested event loop, as real
// ones do; the alert of damaged files, which holds nothing up, until the
// test closes it), a delivery with printers of the test's choice that
// records what it sent, a temporary cache folder with print files of our
// pipeline, a viewer launched on it, and screenshots under
// test-artifacts/viewer.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <stop_token>
#include <thread>

#include "apps/viewer/qt/viewer_application.h"
#include "apps/viewer/save_copy.h"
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
  // The alert of damaged files: a new one counts when none shows.
  void damagedFiles(const QString& text, const QStringList& names, std::function<void()> dismissed) override {
    if (!damagedShowing) {
      ++damagedAlerts;
      dismissDamaged_ = std::move(dismissed);
    }
    damagedShowing = true;
    damagedText = text;
    damagedNames = names;
    ++damagedUpdates;
    if (duringDamaged) duringDamaged();
  }
  // The user closes the alert of damaged files.
  void closeDamaged() {
    damagedShowing = false;
    if (auto dismissed = std::exchange(dismissDamaged_, nullptr)) dismissed();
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
  int damagedAlerts = 0;   // alerts of damaged files shown
  int damagedUpdates = 0;  // times one was shown or brought up to date
  bool damagedShowing = false;
  QString damagedText;
  QStringList damagedNames;
  std::function<void()> duringDamaged;  // told after each show or update

 private:
  std::function<void()> dismissDamaged_;
};

struct FakePrinters {
  std::vector<std::string> names;
  std::vector<std::uint32_t> masks;
  std::vector<std::pair<std::string, std::string>> sent;  // queue, path
  std::vector<std::string> bytes;  // what each transfer read, whole; empty when the read failed
  std::function<void()> duringSend;  // told when a transfer starts, before it reads
  int result = 0;

  PrintDelivery delivery() {
    PrintDelivery d;
    d.printers = [this](std::uint32_t mask) {
      masks.push_back(mask);
      return names;
    };
    d.send = [this](const std::string& queue, const std::string& path, std::FILE* in) {
      sent.emplace_back(queue, path);
      if (duringSend) duringSend();
      std::string read;
      char chunk[65536];
      for (std::size_t n; in != nullptr && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) read.append(chunk, n);
      const bool whole = in != nullptr && !std::ferror(in);
      bytes.push_back(whole ? read : std::string());
      return whole ? result : -1;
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

// A save's copy held on its thread until the test lets it go, shared with
// that thread, which may outlive the window (and the test's scope) once the
// save was given up. A held save that hangs hears no stop, as a copy to a
// destination that does not answer; it waits at most 10 s.
struct HeldSave {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool hangs = false;
  bool copying = false, letGo = false, timedOut = false, ended = false;
  std::thread::id copiedOn;

  static std::function<std::string(const CacheFile&, const std::string&, std::stop_token)> save(
      std::shared_ptr<HeldSave> held) {
    return [held](const CacheFile& from, const std::string& to, std::stop_token stop) {
      {
        std::unique_lock lock(held->mutex);
        held->copiedOn = std::this_thread::get_id();
        held->copying = true;
        held->changed.notify_all();
        if (held->hangs) {
          held->timedOut = !held->changed.wait_for(lock, std::chrono::seconds(10), [&] { return held->letGo; });
        } else {
          held->changed.wait(lock, stop, [&] { return held->letGo; });
        }
      }
      std::string outcome = saveCopy(from, to, stop);
      std::lock_guard lock(held->mutex);
      held->ended = true;
      held->changed.notify_all();
      return outcome;
    };
  }
  bool isCopying() {
    std::lock_guard lock(mutex);
    return copying;
  }
  void release() {
    std::lock_guard lock(mutex);
    letGo = true;
    changed.notify_all();
  }
  // Waits until the copy has returned; whether it did within 20 s.
  bool waitEnded() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return ended; });
  }
  // The same gate on the read of one file as it loads (a file system that
  // does not answer), held until released, at most 10 s.
  static ReadingNotice reading(std::shared_ptr<HeldSave> held, std::string slow) {
    return [held, slow = std::move(slow)](const std::string& path, std::uint64_t) {
      if (path != slow) return;
      std::unique_lock lock(held->mutex);
      held->copying = true;
      held->timedOut = !held->changed.wait_for(lock, std::chrono::seconds(10), [&] { return held->letGo; });
      held->ended = true;
      held->changed.notify_all();
    };
  }
};

// A viewer on a temporary cache folder with the fake dialogs and printers.
class ViewerApplicationFixture : public ::testing::Test {
 protected:
  void SetUp() override { vemra::testing::offscreenApplication(); }
  void TearDown() override { app_.reset(); }
  qt::ViewerApplication& launch() { return launchOn(cache_.path()); }
  // On a cache folder of the test's choice, looked for again every 50 ms while it is missing.
  qt::ViewerApplication& launchOn(const std::filesystem::path& folder) {
    qt::ViewerSetup setup;
    setup.cacheFolder = folder.string() + "/";
    setup.delivery = printers_.delivery();
    setup.dialogs = &dialogs_;
    setup.reading = reading_;
    setup.openCache = openCache_;
    setup.save = save_;
    setup.saveCancelAfter = saveCancelAfter_;
    app_ = std::make_unique<qt::ViewerApplication>(viewerStrings(), std::move(setup));
    app_->setFolderRetry(std::chrono::milliseconds(50));
    if (loadStall_) app_->setLoadStall(*loadStall_);
    if (windowLimit_) app_->setWindowLimit(*windowLimit_);
    if (memoryBudget_) app_->setMemoryBudget(*memoryBudget_);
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
  std::optional<std::uint64_t> memoryBudget_;
  // ViewerSetup's seams, set before launching.
  std::function<std::optional<CacheFile>(const std::string&)> openCache_;
  std::function<std::string(const CacheFile&, const std::string&, std::stop_token)> save_;
  std::optional<std::chrono::milliseconds> saveCancelAfter_;
  // How long loads of the user's files may go without one ending (set before launching).
  std::optional<std::chrono::milliseconds> loadStall_;
  TempFolder cache_{"cache"};
  TempFolder elsewhere_{"saved"};
  FakeDialogs dialogs_;
  FakePrinters printers_;
  std::unique_ptr<qt::ViewerApplication> app_;
};

}  // namespace vemra::viewer::testing
