// Windows of the cache folder, which anyone may write into: a file opens in
// one window however many names it has, and goes under all of them when its
// window closes or it is saved; documents are known by their name in the
// folder (links are not followed) and by their file; at most the window
// limit opens at once, and no more than the memory budget holds, with the
// other jobs waiting their turn (their count, kept true, in the program
// window); and files the viewer may not open are looked at once each, so
// that a pass through a folder full of them ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

namespace fs = std::filesystem;
using namespace viewer::testing;
using vemra::testing::settle;
using vemra::testing::waitFor;

class CacheWindowsTest : public ViewerApplicationFixture {
 protected:
  DocumentWindow* documentNamed(const fs::path& p) const { return app_->documentFor(QString::fromStdString(p.string())); }
  // The program window's line about the jobs that wait; empty when hidden.
  QString waitingLine() const {
    for (QLabel* label : app_->window().findChildren<QLabel*>()) {
      if (label->isVisible() && label->text().startsWith("Print jobs waiting")) return label->text();
    }
    return {};
  }
};

TEST_F(CacheWindowsTest, AFileUnderManyNamesOpensInOneWindow) {
  const auto job = cacheFile(Kind::WhiteColour, cache_.path(), "1.qovm");
  for (int i = 2; i <= 5; ++i) fs::create_hard_link(job, cache_.path() / (std::to_string(i) + ".qovm"));
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() >= 1 && app.idle(); }, 20000));
  EXPECT_EQ(documentCount(), 1u);
  DocumentWindow* window = app.documents().front();
  EXPECT_EQ(window->file().toStdString(), job.string());
  // Another name made later, finished again: the same window.
  fs::create_hard_link(job, cache_.path() / "6.qovm");
  ::chmod((cache_.path() / "6.qovm").c_str(), 0777);
  settle();
  ASSERT_TRUE(waitFor([&] { return app.idle(); }));
  EXPECT_EQ(documentCount(), 1u);
  // The user opening one of its names, or a link to it: the same window.
  fs::create_symlink(cache_.path() / "3.qovm", elsewhere_.path() / "link.qovm");
  EXPECT_EQ(openAndWait(cache_.path() / "4.qovm"), window);
  EXPECT_EQ(openAndWait(elsewhere_.path() / "link.qovm"), window);
  EXPECT_EQ(documentCount(), 1u);
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// Anyone may put a link in an open window's name: the window is still known
// by its own name, and closing the window of the link's target deletes that
// target (before, the link made both windows look like one file, and the
// target was left behind).
TEST_F(CacheWindowsTest, ALinkPutInAWindowsNameDoesNotKeepAnotherWindowsFile) {
  const auto one = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  const auto two = cacheFile(Kind::ColourOnly, cache_.path(), "2.qovm");
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }, 20000));
  DocumentWindow* first = documentNamed(one);
  DocumentWindow* second = documentNamed(two);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  fs::remove(one);
  fs::create_symlink(two, one);
  EXPECT_EQ(documentNamed(one), first);
  second->pushCancel();
  settle();
  EXPECT_FALSE(fs::exists(fs::symlink_status(two))) << "the closed window's file is deleted";
  EXPECT_TRUE(fs::is_symlink(one)) << "a link is never deleted";
  first->pushCancel();
  settle();
  EXPECT_TRUE(fs::is_symlink(one));
  EXPECT_EQ(documentCount(), 0u);
}

// Another job put in an open window's name (a new file renamed over it) and
// finished: a window of its own, and closing either deletes only its own file.
TEST_F(CacheWindowsTest, AnotherJobInAnOpenWindowsNameOpensInAWindowOfItsOwn) {
  const auto name = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1 && app.idle(); }, 20000));
  DocumentWindow* first = app.documents().front();
  const auto other = cacheFile(Kind::ColourOnly, cache_.path(), "other.tmp", 0644);
  fs::rename(other, name);
  ::chmod(name.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }, 20000));
  DocumentWindow* second = app.documents().back();
  EXPECT_EQ(second->file(), first->file());
  EXPECT_FALSE(second->identity() == first->identity());
  EXPECT_EQ(second->windowTitle(), "colour only");
  first->pushCancel();
  settle();
  ASSERT_TRUE(fs::exists(name)) << "the other job stays while its window is open";
  EXPECT_EQ(documentCount(), 1u);
  second->pushCancel();
  settle();
  EXPECT_FALSE(fs::exists(name));
}

// Five good jobs with room for two windows: two open, three wait (the program
// window says so), each opens in name order as a window closes; a job
// finished meanwhile waits too, and a file the user opens is not held back.
TEST_F(CacheWindowsTest, AtMostTheWindowLimitOpensAndTheOtherJobsWaitTheirTurn) {
  std::vector<fs::path> jobs;
  for (int i = 1; i <= 5; ++i) jobs.push_back(cacheFile(Kind::WhiteOnly, cache_.path(), std::to_string(i) + ".qovm"));
  windowLimit_ = 2;
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }, 20000));
  EXPECT_EQ(documentNamed(jobs[0]), app.documents()[0]);
  EXPECT_EQ(documentNamed(jobs[1]), app.documents()[1]);
  EXPECT_EQ(app.jobsWaiting(), 3u);
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_EQ(waitingLine(), "Print jobs waiting for a window: 3. Close a window to see the next one.");
  EXPECT_TRUE(screenshot(app.window(), "program-window-jobs-waiting"));

  const auto sixth = cacheFile(Kind::WhiteOnly, cache_.path(), "6.qovm", 0644);
  ::chmod(sixth.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return app.jobsWaiting() == 4 && app.idle(); }));
  EXPECT_EQ(documentCount(), 2u);
  const auto mine = writePrintFile(Kind::ColourOnly, elsewhere_.path(), "mine.qovm");
  ASSERT_NE(openAndWait(mine), nullptr);
  EXPECT_EQ(documentCount(), 3u);

  app.documents()[0]->pushCancel();
  ASSERT_TRUE(waitFor([&] { return documentNamed(jobs[2]) != nullptr && app.idle(); }));
  EXPECT_FALSE(fs::exists(jobs[0]));
  EXPECT_EQ(app.jobsWaiting(), 3u);
  EXPECT_EQ(waitingLine(), "Print jobs waiting for a window: 3. Close a window to see the next one.");
  // Every job gets its turn, as the oldest window closes each time.
  const auto closeOldestCacheWindow = [&] {
    for (DocumentWindow* d : app.documents()) {
      if (!d->isTitled()) return d->pushCancel();
    }
  };
  for (const fs::path& next : {jobs[3], jobs[4], sixth}) {
    closeOldestCacheWindow();
    ASSERT_TRUE(waitFor([&] { return documentNamed(next) != nullptr && app.idle(); })) << next;
  }
  ASSERT_TRUE(waitFor([&] { return app.jobsWaiting() == 0 && app.idle(); }));
  EXPECT_TRUE(waitingLine().isEmpty());
  EXPECT_FALSE(app.window().isVisible()) << "documents show, and no job waits";
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// Three jobs, each its window's worth of memory (measured once loaded), with
// a budget of two and a half: two windows open; the third job loads once, is
// found not to fit and waits, without being loaded again until a window
// closes. A budget smaller than any job still opens one window.
TEST_F(CacheWindowsTest, JobsWaitWhileTheWindowsHoldTheMemoryBudgetAndOneAlwaysOpens) {
  std::vector<fs::path> jobs;
  for (int i = 1; i <= 4; ++i) jobs.push_back(cacheFile(Kind::WhiteColour, cache_.path(), std::to_string(i) + ".qovm"));
  std::atomic<int> loads = 0;
  reading_ = [&](const std::string&, std::uint64_t) { ++loads; };
  memoryBudget_ = 1;
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1 && app.idle(); }, 20000));
  const std::uint64_t one = app.memoryOf(app.documents().front());
  EXPECT_GT(one, 100000u) << "planes, bitmap and picture of a 2 x 2 inch job";
  EXPECT_EQ(app.cacheMemory(), one);
  EXPECT_EQ(app.jobsWaiting(), 3u);
  EXPECT_EQ(loads, 1) << "no job is loaded while the windows hold the budget";
  EXPECT_EQ(waitingLine(), "Print jobs waiting for a window: 3. Close a window to see the next one.");

  app.setMemoryBudget(one * 5 / 2);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && loads == 3 && app.idle(); }, 20000));
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(loads, 3) << "a job measured not to fit is not loaded again while it cannot";
  EXPECT_EQ(documentCount(), 2u);
  EXPECT_EQ(app.cacheMemory(), 2 * one);
  EXPECT_EQ(app.jobsWaiting(), 2u);
  EXPECT_NE(documentNamed(jobs[1]), nullptr);
  EXPECT_TRUE(screenshot(app.window(), "program-window-jobs-waiting-for-memory"));

  // A window closes: the job in turn opens (measured, it fits); the next is
  // measured in its turn, and waits.
  documentNamed(jobs[0])->pushCancel();
  ASSERT_TRUE(waitFor([&] { return documentNamed(jobs[2]) != nullptr && app.idle(); }, 20000));
  EXPECT_EQ(loads, 5);
  EXPECT_EQ(documentCount(), 2u);
  EXPECT_EQ(app.jobsWaiting(), 1u);
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// Jobs that wait for a window and are deleted, moved away or swapped for a
// file that is not finished no longer count as waiting; one renamed into
// the folder finished waits too.
TEST_F(CacheWindowsTest, TheWaitingCountFollowsTheFolder) {
  std::vector<fs::path> jobs;
  for (int i = 1; i <= 6; ++i) jobs.push_back(cacheFile(Kind::WhiteOnly, cache_.path(), std::to_string(i) + ".qovm"));
  windowLimit_ = 2;
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.jobsWaiting() == 4 && app.idle(); }, 20000));
  fs::remove(jobs[2]);
  fs::rename(jobs[3], elsewhere_.path() / "away.qovm");
  ::chmod(jobs[4].c_str(), 0644);
  ASSERT_TRUE(waitFor([&] { return app.jobsWaiting() == 1 && app.idle(); }));
  EXPECT_EQ(waitingLine(), "Print jobs waiting for a window: 1. Close a window to see the next one.");
  const auto moved = cacheFile(Kind::WhiteOnly, elsewhere_.path(), "7.qovm");
  fs::rename(moved, cache_.path() / "7.qovm");
  ASSERT_TRUE(waitFor([&] { return app.jobsWaiting() == 2 && app.idle(); }));
  EXPECT_EQ(waitingLine(), "Print jobs waiting for a window: 2. Close a window to see the next one.");
  // Every job left still gets its turn.
  for (const fs::path& next : {jobs[5], cache_.path() / "7.qovm"}) {
    app.documents().front()->pushCancel();
    ASSERT_TRUE(waitFor([&] { return documentNamed(next) != nullptr && app.idle(); }, 20000)) << next;
  }
  EXPECT_EQ(app.jobsWaiting(), 0u);
  EXPECT_TRUE(waitingLine().isEmpty());
}

// A job under two names (hard links in the folder) is one job: its window
// closed, or the job saved, it goes under both names, and nothing opens it
// again, at once or when the viewer starts again. (Before, the other name
// stayed, and opened the job again.)
TEST_F(CacheWindowsTest, AJobUnderTwoNamesClosedOrSavedDoesNotOpenAgain) {
  const auto closed = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  fs::create_hard_link(closed, cache_.path() / "2.qovm");
  const auto saved = cacheFile(Kind::ColourOnly, cache_.path(), "3.qovm");
  fs::create_hard_link(saved, cache_.path() / "4.qovm");
  const auto other = cacheFile(Kind::WhiteColour, cache_.path(), "5.qovm", 0644);  // not finished: left alone
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }, 20000));
  app.documentFor(QString::fromStdString(closed.string()))->pushCancel();
  saveAndWait(app.documentFor(QString::fromStdString(saved.string())), elsewhere_.path() / "saved.qovm");
  for (int i = 0; i < 10; ++i) settle();
  ASSERT_TRUE(waitFor([&] { return app.idle(); }));
  EXPECT_EQ(documentCount(), 0u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(cache_.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"5.qovm"});
  EXPECT_TRUE(contents(elsewhere_.path() / "saved.qovm") == contents(madePrintFile(Kind::ColourOnly, 2)));
  // Started again on the folder: nothing to open.
  app_.reset();
  auto& again = launch();
  ASSERT_TRUE(waitFor([&] { return again.idle(); }));
  EXPECT_EQ(documentCount(), 0u);
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// 1,100 finished files that the viewer may not open (opening them is refused
// as for a file whose access list denies its user) beside three good jobs:
// the good jobs open, the pass through the folder ends (the viewer goes
// idle) and no file is alerted. Then the folder goes away and comes back,
// and is swept again: each refused file is still looked at only once,
// until one changes. (Without the memory of the files turned down, the
// second pass opens every one of them again.)
TEST_F(CacheWindowsTest, FilesTheViewerMayNotOpenAreLookedAtOnceAndThePassEnds) {
  constexpr int kDenied = 1100;
  std::vector<fs::path> denied;
  for (int i = 0; i < kDenied; ++i) {
    denied.push_back(cache_.path() / (std::to_string(1700000000 + i) + ".qovm"));
    std::ofstream(denied.back()) << "not a print file";
    ::chmod(denied.back().c_str(), 0777);
  }
  std::vector<fs::path> good;
  for (int i = 0; i < 3; ++i) good.push_back(cacheFile(Kind::WhiteOnly, cache_.path(), "1800000000-" + std::to_string(i) + ".qovm"));
  std::mutex mutex;
  std::map<std::string, int> looks;
  std::set<std::string> refused(denied.begin(), denied.end());
  openCache_ = [&](const std::string& path) -> std::optional<CacheFile> {
    std::lock_guard lock(mutex);
    ++looks[fs::path(path).filename().string()];
    if (refused.count(path) != 0) {
      errno = EACCES;
      return std::nullopt;
    }
    return openCacheFile(path);
  };
  const auto looksAt = [&](const fs::path& p) {
    std::lock_guard lock(mutex);
    return looks[p.filename().string()];
  };
  // Paths wait 64 at a time: the pass reads the folder in many parts.
  waitingLimit_ = 64;
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 3 && app.idle(); }, 30000))
      << documentCount() << " windows, idle " << app.idle();
  for (const fs::path& g : good) EXPECT_NE(documentNamed(g), nullptr) << g;
  // Swept again: the folder moved away and back.
  const fs::path away = cache_.path().string() + "-away";
  fs::rename(cache_.path(), away);
  ASSERT_TRUE(waitFor([&] { return !app.watching(); }));
  fs::rename(away, cache_.path());
  ASSERT_TRUE(waitFor([&] { return app.watching() && app.idle(); }, 30000));
  for (const fs::path& d : denied) EXPECT_EQ(looksAt(d), 1) << d;
  EXPECT_EQ(documentCount(), 3u);
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
  EXPECT_EQ(dialogs_.damagedUpdates, 0);
  // Allowed again and changed: looked at, and no print file.
  {
    std::lock_guard lock(mutex);
    refused.erase(denied[7].string());
  }
  ::chmod(denied[7].c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return !fs::exists(denied[7]) && app.idle(); }));
  EXPECT_EQ(dialogs_.damagedNames, QStringList{denied[7].filename().string().c_str()});
  for (const fs::path& d : denied) {
    if (d != denied[7]) {
      EXPECT_TRUE(fs::exists(d)) << d;
    }
  }
}

}  // namespace
}  // namespace vemra::viewer::qt
