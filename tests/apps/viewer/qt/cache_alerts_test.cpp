// Unreadable files in the cache folder, which anyone may write into: files
// that arrive while an alert shows wait for it, so one alert shows at a
// time, each file is alerted once and deleted, and a good job after them
// still opens; a file larger than any print file is refused unread; the
// window keeps answering while a cache file loads.
//
// The many-files case runs 300 files in CI; by hand it takes
// VEMRA_VIEWER_STRESS_FILES files and, with VEMRA_VIEWER_STRESS_QT_ALERTS=1,
// Qt's own alert boxes answered as they show (screenshots of them in
// test-artifacts/viewer), and reports the peak resident memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

namespace fs = std::filesystem;
using namespace viewer::testing;
using vemra::testing::waitFor;

// A file with the print file's extension that is no print file, not finished yet.
fs::path badFile(const fs::path& folder, int n) {
  const auto path = folder / (std::to_string(1700000000 + n) + ".qovm");
  std::ofstream(path) << "not a print file " << n;
  ::chmod(path.c_str(), 0644);
  return path;
}

// Peak resident memory of this process in kB (VmHWM).
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

class CacheAlertsTest : public ViewerApplicationFixture {};

// Three unreadable files, the second and third finished while the
// first one's alert shows: each alert comes after the one before it was
// dismissed and its file deleted.
TEST_F(CacheAlertsTest, FilesThatArriveDuringAnAlertWaitForIt) {
  std::vector<fs::path> bad;
  for (int i = 0; i < 3; ++i) bad.push_back(badFile(cache_.path(), i));
  std::vector<int> leftWhenShown;
  dialogs_.nestedAlert = std::chrono::milliseconds(20);
  dialogs_.duringAlert = [&](int n) {
    leftWhenShown.push_back(static_cast<int>(std::count_if(bad.begin(), bad.end(), [](const fs::path& p) {
      return fs::exists(p);
    })));
    if (n == 1) {
      ::chmod(bad[1].c_str(), 0777);
      ::chmod(bad[2].c_str(), 0777);
    }
  };
  launch();
  ::chmod(bad[0].c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return dialogs_.alerts.size() == 3 && dialogs_.depth == 0 && !fs::exists(bad[2]); }));
  vemra::testing::settle();
  EXPECT_EQ(dialogs_.alerts, QStringList(3, kUnreadable));
  EXPECT_EQ(dialogs_.deepest, 1);
  EXPECT_EQ(leftWhenShown, (std::vector<int>{3, 2, 1}));
  for (const auto& p : bad) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(documentCount(), 0u);
}

TEST_F(CacheAlertsTest, ManyUnreadableFilesOneAlertAtATimeAndAGoodJobAfterThemOpens) {
  const char* wanted = std::getenv("VEMRA_VIEWER_STRESS_FILES");
  const int count = wanted ? std::atoi(wanted) : 300;
  const bool qtAlerts = std::getenv("VEMRA_VIEWER_STRESS_QT_ALERTS") != nullptr;
  std::vector<fs::path> bad;
  for (int i = 0; i < count; ++i) bad.push_back(badFile(cache_.path(), i));
  const auto good = cacheFile(Kind::WhiteColour, cache_.path(), "1800000000.qovm", 0644);

  // The files are finished ten at a time while alerts show, as a slow copy
  // into the folder finishes them; the good job after the last.
  std::size_t finished = 0;
  const auto finishMore = [&] {
    for (int k = 0; k < 10 && finished < bad.size(); ++k) ::chmod(bad[finished++].c_str(), 0777);
    if (finished == bad.size()) ::chmod(good.c_str(), 0777);
  };
  int shown = 0, deepest = 0;
  const auto showing = [&] {
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
    return boxes;
  };
  // Qt's alerts, answered as they show; or the fake ones that run a nested loop.
  QTimer answerer;
  if (qtAlerts) {
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      deepest = std::max(deepest, showing());
      ++shown;
      if (shown == 1 || shown == count) {
        EXPECT_TRUE(screenshot(*box, QString("stress-alert-%1").arg(shown)));
      }
      finishMore();
      box->button(QMessageBox::Ok)->click();
    });
    answerer.start(1);
  } else {
    dialogs_.nestedAlert = std::chrono::milliseconds(1);
    dialogs_.duringAlert = [&](int) { finishMore(); };
  }
  if (qtAlerts) {
    app_ = std::make_unique<ViewerApplication>(viewerStrings(),
                                               ViewerSetup{cache_.path().string() + "/", printers_.delivery(), nullptr, {}, {}});
    app_->launch();
  } else {
    launch();
  }
  app_->setWaitingLimit(32);  // far fewer than the files: the rest is found by sweeps
  finishMore();
  QElapsedTimer clock;
  clock.start();
  const bool done = waitFor(
      [&] {
        return documentCount() == 1 &&
               std::none_of(bad.begin(), bad.end(), [](const fs::path& p) { return fs::exists(p); });
      },
      count * 200 + 10000);
  const long peak = peakResidentKb();
  std::printf("%d unreadable files: %lld ms, peak resident memory %ld kB\n", count,
              static_cast<long long>(clock.elapsed()), peak);
  RecordProperty("peak_resident_kB", static_cast<int>(peak));
  ASSERT_TRUE(done) << finished << " finished, " << (qtAlerts ? shown : dialogs_.alerts.size()) << " alerts";
  vemra::testing::settle();
  if (qtAlerts) {
    EXPECT_EQ(shown, count);
    EXPECT_EQ(deepest, 1);
  } else {
    EXPECT_EQ(dialogs_.alerts, QStringList(count, kUnreadable));
    EXPECT_EQ(dialogs_.deepest, 1);
  }
  DocumentWindow* job = app_->documents().front();
  EXPECT_FALSE(job->isTitled());
  EXPECT_EQ(job->file().toStdString(), good.string());
  EXPECT_TRUE(screenshot(*job, "stress-good-job-after-unreadable-files"));
}

// A print file followed by zeros up to one byte more than the largest print
// file the viewer takes: the reader would stop at the job's end, but the
// file is refused before it is read (and deleted, being no print file).
TEST_F(CacheAlertsTest, AFileLargerThanAnyPrintFileIsRefusedUnread) {
  const auto huge = cacheFile(Kind::WhiteOnly, cache_.path(), "1700000000.qovm", 0644);
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxPrintFileBytes) + 1), 0);
  const auto limit = cacheFile(Kind::WhiteOnly, cache_.path(), "1700000001.qovm", 0644);
  ASSERT_EQ(::truncate(limit.c_str(), static_cast<off_t>(kMaxPrintFileBytes)), 0);
  launch();
  ::chmod(huge.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return !fs::exists(huge); }));
  EXPECT_EQ(dialogs_.alerts, QStringList{kUnreadable});
  EXPECT_EQ(documentCount(), 0u);
  // A file the user opens is held to the same limit, and stays.
  const auto mine = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "mine.qovm");
  ASSERT_EQ(::truncate(mine.c_str(), static_cast<off_t>(kMaxPrintFileBytes) + 1), 0);
  EXPECT_EQ(openAndWait(mine), nullptr);
  EXPECT_EQ(dialogs_.alerts.size(), 2);
  EXPECT_TRUE(fs::exists(mine));
  // At the limit itself: read, and it opens.
  ::chmod(limit.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }, 20000));
  EXPECT_EQ(dialogs_.alerts.size(), 2);
}

// 64 MiB of zeros (a sparse file) take the reader a while to refuse; the
// window's thread keeps turning meanwhile. The read waits until the window's
// timer has fired while it was under way (up to 20 s): read on the window's
// thread, it would wait the whole time, and the timer would not fire. How long
// it took, and the longest the window waited, are printed.
TEST_F(CacheAlertsTest, TheWindowKeepsAnsweringWhileACacheFileLoads) {
  const auto zeros = cache_.path() / "1700000000.qovm";
  std::ofstream(zeros).close();
  ASSERT_EQ(::truncate(zeros.c_str(), 64 << 20), 0);
  std::mutex mutex;
  std::condition_variable turned;
  bool reading = false, tickedWhileReading = false, sawTheTick = false;
  reading_ = [&](const std::string&, std::uint64_t) {
    std::unique_lock lock(mutex);
    reading = true;
    sawTheTick = turned.wait_for(lock, std::chrono::seconds(20), [&] { return tickedWhileReading; });
  };
  launch();
  QElapsedTimer clock, sinceTick;
  qint64 longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
    std::lock_guard lock(mutex);
    if (reading && !tickedWhileReading) {
      tickedWhileReading = true;
      turned.notify_all();
    }
  });
  sinceTick.start();
  ticker.start(5);
  clock.start();
  ::chmod(zeros.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return !dialogs_.alerts.isEmpty(); }, 60000));
  const qint64 load = clock.elapsed();
  longestGap = std::max(longestGap, sinceTick.elapsed());
  std::printf("refused after %lld ms; the longest the window waited: %lld ms\n", static_cast<long long>(load),
              static_cast<long long>(longestGap));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(sawTheTick) << "the window's timer did not fire while the file was read";
  }
  ASSERT_TRUE(waitFor([&] { return !fs::exists(zeros); }));
}

}  // namespace
}  // namespace vemra::viewer::qt
