// Windows of the cache folder, which anyone may write into: a file opens in
// one window however many names it has, documents are known by their name in
// the folder (links are not followed) and by their file, at most the window
// limit opens at once with the other jobs waiting their turn (their count in
// the program window), and files the viewer may not open are looked at once
// each, so that a pass through a folder full of them ends.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QLabel>
#include <array>
#include <cstring>
#include <fstream>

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

// Root opens any file; without the capabilities that let it (on this thread,
// the viewer's window thread, and the threads it starts meanwhile), it is
// held to files' permissions like any user.
class HeldToPermissions {
 public:
  HeldToPermissions() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_.data()) != 0) return;
    auto lowered = saved_;
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    held_ = ::syscall(SYS_capset, &header_, lowered.data()) == 0;
  }
  ~HeldToPermissions() {
    if (held_) ::syscall(SYS_capset, &header_, saved_.data());
  }
  HeldToPermissions(const HeldToPermissions&) = delete;
  HeldToPermissions& operator=(const HeldToPermissions&) = delete;
  bool held() const { return held_; }

 private:
  __user_cap_header_struct header_{};
  std::array<__user_cap_data_struct, 2> saved_{};
  bool held_ = false;
};

// Gives the file an access list that denies one user everything while its
// mode still reads 0777 (the list's mask is rwx): what any owner may do.
bool denyUser(const fs::path& path, uid_t user) {
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kAnyone = 0xFFFFFFFF;
  // The owner's entry, the denied user, group, mask, others: in tag order.
  const Entry entries[] = {{0x01, 7, kAnyone}, {0x02, 0, user}, {0x04, 7, kAnyone}, {0x10, 7, kAnyone}, {0x20, 7, kAnyone}};
  std::string list;
  const auto put = [&list](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xFF);  // little-endian
  };
  put(2, 4);  // the list format's version
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  return ::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}

// 1,100 finished files that the viewer may not open (their access lists
// deny it) beside three good jobs: the good jobs open, the pass through the
// folder ends (the viewer goes idle) and no file is alerted. One of them
// allowed again changes, and is looked at then. (Before, the sweep took the
// same first paths of the folder again and again, never reaching the rest.)
TEST_F(CacheWindowsTest, FilesTheViewerMayNotOpenAreLookedAtOnceAndThePassEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files another owner";
  constexpr int kDenied = 1100;
  std::vector<fs::path> denied;
  for (int i = 0; i < kDenied; ++i) {
    denied.push_back(cache_.path() / (std::to_string(1700000000 + i) + ".qovm"));
    std::ofstream(denied.back()) << "not a print file";
    ::chmod(denied.back().c_str(), 0777);
    if (!denyUser(denied.back(), ::geteuid())) GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    ASSERT_EQ(::chown(denied.back().c_str(), 4242, 4242), 0);
  }
  std::vector<fs::path> good;
  for (int i = 0; i < 3; ++i) good.push_back(cacheFile(Kind::WhiteOnly, cache_.path(), "1800000000-" + std::to_string(i) + ".qovm"));
  // Paths wait 64 at a time: the pass reads the folder in many parts.
  waitingLimit_ = 64;
  {
    HeldToPermissions held;
    if (!held.held()) GTEST_SKIP() << "the capabilities cannot be lowered here";
    std::ifstream probe(denied.front());
    ASSERT_FALSE(probe.is_open()) << "the access list does not deny";
    auto& app = launch();
    ASSERT_TRUE(waitFor([&] { return documentCount() == 3 && app.idle(); }, 30000))
        << documentCount() << " windows, idle " << app.idle();
    for (const fs::path& g : good) EXPECT_NE(documentNamed(g), nullptr) << g;
    EXPECT_TRUE(dialogs_.alerts.isEmpty());
    // Allowed again: changed, so looked at, and no print file.
    ASSERT_EQ(::removexattr(denied[7].c_str(), "system.posix_acl_access"), 0);
    ASSERT_TRUE(waitFor([&] { return !fs::exists(denied[7]) && app.idle(); }));
    EXPECT_EQ(dialogs_.alerts, QStringList{kUnreadable});
    app_.reset();  // its threads end with the capabilities they were started with
  }
  for (const fs::path& d : denied) {
    if (d != denied[7]) {
      EXPECT_TRUE(fs::exists(d)) << d;
    }
  }
}

}  // namespace
}  // namespace vemra::viewer::qt
