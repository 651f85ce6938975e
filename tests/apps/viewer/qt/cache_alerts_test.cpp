// Unreadable files in the cache folder, which anyone may write into: each is
// deleted and named in one alert that holds nothing up, files that arrive
// while it shows join it, and good jobs open meanwhile without a click; a
// file larger than any print file is refused unread; the window keeps
// answering while a cache file loads.
//
// The many-files case runs 300 files in CI; by hand it takes
// VEMRA_VIEWER_STRESS_FILES files and, with VEMRA_VIEWER_STRESS_QT_ALERTS=1,
// Qt's own alert (screenshots of it in test-artifacts/viewer), and reports
// the peak resident memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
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

// The alerts of Qt's dialogs that show now: modal message boxes, and the alert of damaged files.
int alertsShowing() {
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    shown += w->isVisible() && (qobject_cast<QMessageBox*>(w) != nullptr || w->objectName() == "damagedFiles");
  }
  return shown;
}

QDialog* damagedAlert() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == "damagedFiles") return qobject_cast<QDialog*>(w);
  }
  return nullptr;
}

// The names an alert of damaged files lists.
QStringList listed(QDialog* alert) {
  QStringList names;
  const auto* list = alert->findChild<QListWidget*>();
  for (int i = 0; list != nullptr && i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

class CacheAlertsTest : public ViewerApplicationFixture {
 protected:
  // The viewer with Qt's own dialogs.
  void launchWithQtDialogs() {
    ViewerSetup setup;
    setup.cacheFolder = cache_.path().string() + "/";
    setup.delivery = printers_.delivery();
    app_ = std::make_unique<ViewerApplication>(viewerStrings(), std::move(setup));
    app_->launch();
  }
};

// Three unreadable files, the second and third finished while the alert of
// the first shows: they join it (one alert, three names), each deleted. Once
// it is closed, the next one starts another.
TEST_F(CacheAlertsTest, FilesThatArriveWhileTheAlertShowsJoinIt) {
  std::vector<fs::path> bad;
  for (int i = 0; i < 4; ++i) bad.push_back(badFile(cache_.path(), i));
  std::vector<int> leftWhenShown;
  dialogs_.duringDamaged = [&] {
    leftWhenShown.push_back(static_cast<int>(std::count_if(bad.begin(), bad.begin() + 3, [](const fs::path& p) {
      return fs::exists(p);
    })));
    if (dialogs_.damagedUpdates == 1) {
      ::chmod(bad[1].c_str(), 0777);
      ::chmod(bad[2].c_str(), 0777);
    }
  };
  launch();
  ::chmod(bad[0].c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return dialogs_.damagedUpdates == 3 && app_->idle(); }));
  vemra::testing::settle();
  EXPECT_EQ(dialogs_.damagedAlerts, 1);
  EXPECT_EQ(dialogs_.damagedText,
            "3 print files could not be read. They are damaged or are not print files.");
  EXPECT_EQ(dialogs_.damagedNames, (QStringList{"1700000000.qovm", "1700000001.qovm", "1700000002.qovm"}));
  EXPECT_EQ(leftWhenShown, (std::vector<int>{2, 1, 0})) << "each is deleted before it is named";
  EXPECT_TRUE(dialogs_.alerts.isEmpty()) << "no modal alert";
  EXPECT_EQ(documentCount(), 0u);
  // Closed: the next damaged file has an alert of its own, in the words for
  // one file; a name is listed as text, control characters as "?".
  dialogs_.closeDamaged();
  const fs::path odd = cache_.path() / "line\nbreak\x1b[2J.qovm";
  fs::rename(bad[3], odd);
  ::chmod(odd.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return !fs::exists(odd) && app_->idle(); }));
  EXPECT_EQ(dialogs_.damagedAlerts, 2);
  EXPECT_EQ(dialogs_.damagedText, kUnreadable);
  EXPECT_EQ(dialogs_.damagedNames, QStringList{"line?break?[2J.qovm"});
}

// Thirty damaged files finished in the folder, then a good job: with Qt's
// own dialogs, the job's window opens with no click, and one alert shows,
// naming the thirty. (Before, thirty modal alerts showed in turn, naming
// none, and the job waited until each had been dismissed.)
TEST_F(CacheAlertsTest, ThirtyDamagedFilesThenAGoodJobOpensWithoutAClick) {
  std::vector<fs::path> bad;
  for (int i = 0; i < 30; ++i) bad.push_back(badFile(cache_.path(), i));
  const auto good = cacheFile(Kind::WhiteColour, cache_.path(), "1800000000.qovm", 0644);
  launchWithQtDialogs();
  int most = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, alertsShowing()); });
  sampler.start(1);
  for (const auto& b : bad) ::chmod(b.c_str(), 0777);
  ::chmod(good.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1 && app_->idle(); }, 20000));
  vemra::testing::settle();
  sampler.stop();
  most = std::max(most, alertsShowing());
  EXPECT_EQ(most, 1) << "alerts that showed at once";
  for (const auto& b : bad) EXPECT_FALSE(fs::exists(b)) << b;
  QDialog* alert = damagedAlert();
  ASSERT_NE(alert, nullptr);
  const auto* text = alert->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(),
            "30 print files could not be read. They are damaged or are not print files.");
  QStringList expected;
  for (int i = 0; i < 30; ++i) expected << QString("%1.qovm").arg(1700000000 + i);
  EXPECT_EQ(listed(alert), expected);
  DocumentWindow* job = app_->documents().front();
  EXPECT_EQ(job->file().toStdString(), good.string());
  EXPECT_TRUE(job->isVisible());
  EXPECT_TRUE(screenshot(*alert, "damaged-files-alert"));
  EXPECT_TRUE(screenshot(*job, "good-job-beside-the-damaged-files-alert"));
  // Closed by its button: gone, and the next damaged file shows a new one.
  alert->findChild<QPushButton*>()->click();
  ASSERT_TRUE(waitFor([&] { return damagedAlert() == nullptr; }));
  const auto late = badFile(cache_.path(), 99);
  ::chmod(late.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return damagedAlert() != nullptr && !fs::exists(late); }));
  EXPECT_EQ(listed(damagedAlert()), QStringList{"1700000099.qovm"});
}

TEST_F(CacheAlertsTest, ManyDamagedFilesShowOneAlertAndAGoodJobAfterThemOpens) {
  const char* wanted = std::getenv("VEMRA_VIEWER_STRESS_FILES");
  const int count = wanted ? std::atoi(wanted) : 300;
  const bool qtAlerts = std::getenv("VEMRA_VIEWER_STRESS_QT_ALERTS") != nullptr;
  std::vector<fs::path> bad;
  for (int i = 0; i < count; ++i) bad.push_back(badFile(cache_.path(), i));
  const auto good = cacheFile(Kind::WhiteColour, cache_.path(), "1800000000.qovm", 0644);

  // The files are finished ten at a time as the viewer gets to them, as a
  // slow copy into the folder finishes them; the good job after the last.
  std::size_t finished = 0;
  const auto finishMore = [&] {
    for (int k = 0; k < 10 && finished < bad.size(); ++k) ::chmod(bad[finished++].c_str(), 0777);
    if (finished == bad.size()) ::chmod(good.c_str(), 0777);
  };
  int most = 0;
  QTimer sampler;
  if (qtAlerts) {
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      most = std::max(most, alertsShowing());
      // More once the viewer has deleted all it was given.
      if (std::none_of(bad.begin(), bad.begin() + static_cast<long>(finished), [](const fs::path& p) { return fs::exists(p); }))
        finishMore();
    });
    sampler.start(1);
    launchWithQtDialogs();
  } else {
    dialogs_.duringDamaged = [&] {
      if (dialogs_.damagedUpdates % 10 == 0) finishMore();
    };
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
  std::printf("%d damaged files: %lld ms, peak resident memory %ld kB\n", count,
              static_cast<long long>(clock.elapsed()), peak);
  RecordProperty("peak_resident_kB", static_cast<int>(peak));
  ASSERT_TRUE(done) << finished << " finished";
  vemra::testing::settle();
  if (qtAlerts) {
    EXPECT_EQ(most, 1);
    ASSERT_NE(damagedAlert(), nullptr);
    EXPECT_TRUE(screenshot(*damagedAlert(), "stress-damaged-files-alert"));
    EXPECT_EQ(listed(damagedAlert()).size(), std::min(count, 100) + (count > 100 ? 1 : 0));
  } else {
    EXPECT_EQ(dialogs_.damagedAlerts, 1);
    EXPECT_EQ(dialogs_.damagedUpdates, count);
    EXPECT_TRUE(dialogs_.alerts.isEmpty());
    EXPECT_EQ(dialogs_.damagedText.toStdString(),
              std::to_string(count) +
                  " print files could not be read. They are damaged or are not print files.");
    // The first hundred names, then how many more.
    ASSERT_EQ(dialogs_.damagedNames.size(), std::min(count, 100) + (count > 100 ? 1 : 0));
    EXPECT_EQ(dialogs_.damagedNames.front(), "1700000000.qovm");
    if (count > 100) {
      EXPECT_EQ(dialogs_.damagedNames.back().toStdString(), "and " + std::to_string(count - 100) + " more");
    }
  }
  DocumentWindow* job = app_->documents().front();
  EXPECT_FALSE(job->isTitled());
  EXPECT_EQ(job->file().toStdString(), good.string());
  EXPECT_TRUE(screenshot(*job, "stress-good-job-after-damaged-files"));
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
  EXPECT_EQ(dialogs_.damagedText, kUnreadable);
  EXPECT_EQ(dialogs_.damagedNames, QStringList{"1700000000.qovm"});
  EXPECT_EQ(documentCount(), 0u);
  // A file the user opens is held to the same limit, and stays.
  const auto mine = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "mine.qovm");
  ASSERT_EQ(::truncate(mine.c_str(), static_cast<off_t>(kMaxPrintFileBytes) + 1), 0);
  EXPECT_EQ(openAndWait(mine), nullptr);
  EXPECT_EQ(dialogs_.alerts, QStringList{kUnreadable});
  EXPECT_TRUE(fs::exists(mine));
  // At the limit itself: read, and it opens.
  ::chmod(limit.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }, 20000));
  EXPECT_EQ(dialogs_.damagedUpdates, 1);
  EXPECT_EQ(dialogs_.alerts.size(), 1);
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
  ASSERT_TRUE(waitFor([&] { return dialogs_.damagedUpdates > 0; }, 60000));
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
