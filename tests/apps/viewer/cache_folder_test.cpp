// The cache folder's rules on real files: which entries open by themselves,
// links never followed nor deleted through, a job deleted under each of its
// names, the bytes loaded read back through the descriptor, and the watch's
// events.
#include "apps/viewer/cache_folder.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p, mode_t mode) {
  std::ofstream(p) << "data";
  ::chmod(p.c_str(), mode);
}

TEST(CacheFolder, OnlyFinishedRegularQovmFilesOpenByThemselves) {
  testing::TempFolder folder("rules");
  const auto& d = folder.path();
  touch(d / "1.qovm", 0777);
  touch(d / "2.QOVM", 0777);
  touch(d / "3.qovm", 0644);
  touch(d / "4.tmp", 0777);
  touch(d / "5.qord", 0777);
  touch(d / "6.qovm", 04777);  // set-id bits: not exactly 0777
  fs::create_directory(d / "7.qovm");
  ::chmod((d / "7.qovm").c_str(), 0777);
  fs::create_symlink(d / "1.qovm", d / "8.qovm");
  struct Case {
    const char* name;
    bool opens;
  };
  for (const Case c : {Case{"1.qovm", true}, Case{"2.QOVM", true}, Case{"3.qovm", false}, Case{"4.tmp", false},
                       Case{"5.qord", false}, Case{"6.qovm", false}, Case{"7.qovm", false}, Case{"8.qovm", false},
                       Case{"missing.qovm", false}}) {
    EXPECT_EQ(isFinishedPrintFile((d / c.name).string()), c.opens) << c.name;
  }
  // Opening refuses links and folders, and reads the file it checked.
  EXPECT_FALSE(CacheFile::open((d / "8.qovm").string()));
  EXPECT_FALSE(CacheFile::open((d / "7.qovm").string()));
  auto file = CacheFile::open((d / "1.qovm").string());
  ASSERT_TRUE(file);
  std::string text;
  std::ifstream(file->readPath()) >> text;
  EXPECT_EQ(text, "data");
  EXPECT_EQ(file->mode(), 0777u);
  EXPECT_EQ(file->size(), 4u);
  EXPECT_TRUE(file->unchanged());
  // Deleting by identity: a link in the file's name is left, and so is the file.
  EXPECT_EQ(removeCacheFile((d / "8.qovm").string(), file->identity()), 0);
  EXPECT_TRUE(fs::exists(fs::symlink_status(d / "8.qovm")));
  EXPECT_TRUE(fs::exists(d / "1.qovm"));
  // A pass: the finished print files, sorted, those skipped left out.
  FolderSweep sweep;
  EXPECT_FALSE(sweep.due());
  EXPECT_TRUE(sweep.next(d.string(), 10, {}).empty()) << "no pass was asked for";
  sweep.request();
  EXPECT_EQ(sweep.next(d.string(), 10, {}),
            (std::vector<std::string>{(d / "1.qovm").string(), (d / "2.QOVM").string()}));
  EXPECT_FALSE(sweep.due());
  const auto notTheFirst = [&](const std::string& p, const struct stat&) { return p == (d / "1.qovm").string(); };
  sweep.request();
  EXPECT_EQ(sweep.next(d.string(), 10, notTheFirst), std::vector<std::string>{(d / "2.QOVM").string()});
  // One at a time: the pass goes on where it was, and ends.
  sweep.request();
  const auto first = sweep.next(d.string(), 1, {});
  EXPECT_EQ(first.size(), 1u);
  EXPECT_TRUE(sweep.due());
  const auto second = sweep.next(d.string(), 1, {});
  EXPECT_EQ(second.size(), 1u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(sweep.next(d.string(), 1, {}).empty());
  EXPECT_FALSE(sweep.due());
  sweep.request();
  EXPECT_TRUE(sweep.next((d / "none").string(), 10, {}).empty());
  EXPECT_FALSE(sweep.due());
  // The name still names the opened file; through a link only when links are followed.
  EXPECT_TRUE(file->isAt((d / "1.qovm").string(), false));
  EXPECT_FALSE(file->isAt((d / "8.qovm").string(), false));
  EXPECT_TRUE(file->isAt((d / "8.qovm").string(), true));
  EXPECT_FALSE(file->isAt((d / "2.QOVM").string(), true));
  EXPECT_TRUE(isPrintFileName("a/b.QoSvO"));
  EXPECT_FALSE(isPrintFileName("a.b/c"));
  EXPECT_EQ(lowerExtension("x/y.Qord"), "qord");
}

// Deleting deletes the file that was opened: another file put in its name
// (or a link) stays, a name already gone is no failure, and a failed unlink
// says why.
TEST(CacheFolder, OnlyTheFileThatWasOpenedIsDeleted) {
  testing::TempFolder folder("remove");
  const auto& d = folder.path();
  touch(d / "a.qovm", 0777);
  auto opened = CacheFile::open((d / "a.qovm").string());
  ASSERT_TRUE(opened);
  // Swapped for another file: left alone.
  fs::rename(d / "a.qovm", d / "kept.qovm");
  touch(d / "a.qovm", 0777);
  EXPECT_EQ(removeCacheFile((d / "a.qovm").string(), opened->identity()), 0);
  EXPECT_TRUE(fs::exists(d / "a.qovm"));
  // Put back: deleted.
  fs::rename(d / "kept.qovm", d / "a.qovm");
  EXPECT_EQ(removeCacheFile((d / "a.qovm").string(), opened->identity()), 0);
  EXPECT_FALSE(fs::exists(d / "a.qovm"));
  EXPECT_EQ(removeCacheFile((d / "a.qovm").string(), opened->identity()), 0);
  // A file that cannot be deleted: the unlink's error.
  touch(d / "b.qovm", 0777);
  auto stuck = CacheFile::open((d / "b.qovm").string());
  ASSERT_TRUE(stuck);
  if (testing::setImmutable(d, true)) {
    EXPECT_EQ(removeCacheFile((d / "b.qovm").string(), stuck->identity()), EPERM);
    testing::setImmutable(d, false);
    EXPECT_TRUE(fs::exists(d / "b.qovm"));
  }
  // Grown since it was opened: no longer unchanged.
  std::ofstream(opened->readPath(), std::ios::app) << "more";
  EXPECT_FALSE(opened->unchanged());
}

// A folder of 1,100 finished files of which none is taken (a user the viewer
// is not may open them, say): a pass looks at each once and ends, in a few
// parts, however often it is asked for meanwhile; files made and deleted
// during it do not hold it up, and the files there throughout are each seen
// once.
TEST(CacheFolder, APassLooksAtEachEntryOnceAndEnds) {
  testing::TempFolder folder("pass");
  const auto& d = folder.path();
  constexpr int kFiles = 1100;
  for (int i = 0; i < kFiles; ++i) touch(d / (std::to_string(i) + ".qovm"), 0777);
  std::map<std::string, int> seen;
  const auto turnDown = [&](const std::string& p, const struct stat&) {
    ++seen[p];
    return true;
  };
  FolderSweep sweep;
  sweep.request();
  int parts = 0;
  for (; sweep.due() && parts < 100; ++parts) {
    EXPECT_TRUE(sweep.next(d.string(), 1024, turnDown).empty());
    // Entries come and go while the pass goes on.
    touch(d / ("new-" + std::to_string(parts) + ".qovm"), 0777);
    fs::remove(d / ("new-" + std::to_string(parts) + ".qovm"));
  }
  EXPECT_LE(parts, static_cast<int>(kFiles / FolderSweep::kEntriesAtATime) + 2);
  EXPECT_FALSE(sweep.due());
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(seen[(d / (std::to_string(i) + ".qovm")).string()], 1) << i;
  // Asked for again while a pass goes on: another pass follows it, and both end.
  seen.clear();
  sweep.request();
  sweep.next(d.string(), 1024, turnDown);
  sweep.request();
  for (parts = 0; sweep.due() && parts < 100; ++parts) sweep.next(d.string(), 1024, turnDown);
  EXPECT_FALSE(sweep.due());
  EXPECT_EQ(seen[(d / "0.qovm").string()], 2);
}

// The files the viewer could not take are remembered until they change (their
// change time moves on), and the oldest are forgotten past the capacity.
TEST(CacheFolder, TurnedDownFilesAreRememberedUntilTheyChange) {
  testing::TempFolder folder("turned-down");
  const auto& d = folder.path();
  const auto statOf = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st;
  };
  TurnedDownFiles files(2);
  for (const char* name : {"a.qovm", "b.qovm", "c.qovm"}) touch(d / name, 0777);
  const struct stat a = statOf(d / "a.qovm");
  files.remember(a);
  EXPECT_TRUE(files.contains(a));
  EXPECT_FALSE(files.contains(statOf(d / "b.qovm")));
  // Changed: its change time moves on.
  struct stat changed = a;
  changed.st_ctim.tv_nsec = (changed.st_ctim.tv_nsec + 1) % 1000000000;
  EXPECT_FALSE(files.contains(changed));
  files.remember(changed);  // remembered anew, once
  EXPECT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.contains(changed));
  files.remember(statOf(d / "b.qovm"));
  files.remember(statOf(d / "c.qovm"));
  EXPECT_EQ(files.size(), 2u);
  EXPECT_FALSE(files.contains(changed)) << "the oldest is forgotten";
  EXPECT_TRUE(files.contains(statOf(d / "c.qovm")));
  files.forget(statOf(d / "c.qovm"));
  EXPECT_FALSE(files.contains(statOf(d / "c.qovm")));
  EXPECT_EQ(files.size(), 1u);
}

// A job with hard links in the folder goes under every name the viewer would
// open by itself; names of other files, a name of it that would not open by
// itself (a spool file's extension), one outside the folder and a symbolic
// link stay.
TEST(CacheFolder, AJobIsDeletedUnderEachOfItsNamesInTheFolder) {
  testing::TempFolder folder("job-names");
  testing::TempFolder outside("job-names-outside");
  const auto& d = folder.path();
  touch(d / "1.qovm", 0777);
  for (const char* name : {"2.qovm", "3.QOVM", "4.tmp"}) fs::create_hard_link(d / "1.qovm", d / name);
  fs::create_hard_link(d / "1.qovm", outside.path() / "5.qovm");
  fs::create_symlink(d / "2.qovm", d / "6.qovm");
  touch(d / "7.qovm", 0777);  // another job
  const auto job = CacheFile::open((d / "1.qovm").string());
  ASSERT_TRUE(job);
  EXPECT_EQ(removeCacheJob((d / "1.qovm").string(), *job), 0);
  for (const char* gone : {"1.qovm", "2.qovm", "3.QOVM"}) EXPECT_FALSE(fs::exists(fs::symlink_status(d / gone))) << gone;
  for (const char* kept : {"4.tmp", "6.qovm", "7.qovm"}) EXPECT_TRUE(fs::exists(fs::symlink_status(d / kept))) << kept;
  EXPECT_TRUE(fs::exists(outside.path() / "5.qovm"));
  // A job of one name: only that name, without reading the folder.
  const auto other = CacheFile::open((d / "7.qovm").string());
  ASSERT_TRUE(other);
  EXPECT_EQ(removeCacheJob((d / "7.qovm").string(), *other), 0);
  EXPECT_FALSE(fs::exists(d / "7.qovm"));
  EXPECT_TRUE(fs::exists(d / "4.tmp"));
}

// What was loaded is read back through the descriptor, whatever the name
// holds now; a file written to since it was opened gives a failed read, not
// other bytes.
TEST(CacheFolder, TheBytesLoadedAreReadThroughTheDescriptor) {
  testing::TempFolder folder("loaded-bytes");
  const auto path = folder.path() / "1.qovm";
  const std::string loaded(100000, 'a');
  const auto readAll = [](const CacheFile& file) -> std::optional<std::string> {
    const auto in = file.loadedBytes();
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.append(chunk, n);
    if (std::ferror(in.get())) return std::nullopt;
    return bytes;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool readable;
  };
  const Case cases[] = {
      {"left as it was", [] {}, true},
      {"another file put in its name", [&] {
         std::ofstream(folder.path() / "other") << "other bytes";
         fs::rename(folder.path() / "other", path);
       }, true},
      {"deleted", [&] { fs::remove(path); }, true},
      {"appended to", [&] { std::ofstream(path, std::ios::app) << "more"; }, false},
      {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), 10), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << loaded;
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);  // a change made now is seen
    const auto file = CacheFile::open(path.string());
    ASSERT_TRUE(file);
    c.change();
    const auto read = readAll(*file);
    EXPECT_EQ(read.has_value(), c.readable);
    if (read) {
      EXPECT_TRUE(*read == loaded);
    }
  }
}

TEST(CacheFolder, TheWatchReportsFilesMovedInDeletedOrMovedAway) {
  testing::TempFolder folder("watch-moves");
  testing::TempFolder elsewhere("watch-moves-elsewhere");
  const auto& d = folder.path();
  touch(elsewhere.path() / "1.qovm", 0777);
  touch(d / "2.qovm", 0777);
  touch(d / "3.qovm", 0777);
  FolderWatch watch;
  ASSERT_TRUE(watch.start(d.string()));
  fs::rename(elsewhere.path() / "1.qovm", d / "1.qovm");  // a finished job renamed in
  fs::remove(d / "2.qovm");
  fs::rename(d / "3.qovm", elsewhere.path() / "3.qovm");
  EXPECT_EQ(watch.readChanged(),
            (std::vector<std::string>{(d / "1.qovm").string(), (d / "2.qovm").string(), (d / "3.qovm").string()}));
}

TEST(CacheFolder, TheWatchReportsAttributeChangesOfFilesOnce) {
  testing::TempFolder folder("watch");
  const auto& d = folder.path();
  FolderWatch watch;
  ASSERT_TRUE(watch.start(d.string()));
  const int fd = watch.fd();
  EXPECT_TRUE(watch.start(d.string()));  // a second start keeps the one watch
  EXPECT_EQ(watch.fd(), fd);
  EXPECT_TRUE(watch.readChanged().empty());
  std::ofstream(d / "a.qovm") << "x";  // creation and writing: not attribute changes
  fs::create_directory(d / "sub");
  ::chmod((d / "sub").c_str(), 0777);  // a folder's attributes: left out
  EXPECT_TRUE(watch.readChanged().empty());
  ::chmod((d / "a.qovm").c_str(), 0777);
  EXPECT_EQ(watch.readChanged(), std::vector<std::string>{(d / "a.qovm").string()});
  watch.stop();
  EXPECT_FALSE(watch.watching());
  EXPECT_FALSE(FolderWatch().start((d / "missing").string()));
}

// The kernel's limit of waiting events of one watch.
inline long queuedEventLimit() {
  long limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  return limit;
}

// Changes the attributes of two files in turn (the kernel folds a change
// into the one before it only when both are of one file), `count` times.
inline void changeAttributes(const fs::path& a, const fs::path& b, long count) {
  for (long i = 0; i < count; ++i) ::chmod((i % 2 ? b : a).c_str(), i % 4 < 2 ? 0644 : 0640);
}

TEST(CacheFolder, TheWatchSaysWhenEventsWereLostAndReadsABoundedAmountAtATime) {
  const long limit = queuedEventLimit();
  if (limit <= 0 || limit > 1 << 20) GTEST_SKIP() << "the kernel keeps " << limit << " events";
  testing::TempFolder folder("watch-overflow");
  const auto& d = folder.path();
  touch(d / "a.tmp", 0644);
  touch(d / "b.tmp", 0644);
  FolderWatch watch;
  ASSERT_TRUE(watch.start(d.string()));
  changeAttributes(d / "a.tmp", d / "b.tmp", limit + 100);
  // Each call reads a bounded amount; the rest waits for the next ones.
  std::size_t calls = 0, paths = 0;
  bool lost = false;
  for (std::vector<std::string> read; !(read = watch.readChanged()).empty() || watch.overflowed(); ++calls) {
    EXPECT_LE(read.size(), FolderWatch::kReadLimit / sizeof(inotify_event));
    paths += read.size();
    lost = lost || watch.overflowed();
  }
  EXPECT_GT(calls, 1u);
  EXPECT_GT(paths, static_cast<std::size_t>(limit) / 2);
  EXPECT_TRUE(lost);
  // Read to the end: the next change comes alone, and nothing is lost.
  ::chmod((d / "a.tmp").c_str(), 0600);
  EXPECT_EQ(watch.readChanged(), std::vector<std::string>{(d / "a.tmp").string()});
  EXPECT_FALSE(watch.overflowed());
}

TEST(CacheFolder, TheWatchTellsWhenItsFolderIsDeletedOrMovedAway) {
  testing::TempFolder folder("watch-lost");
  const auto& d = folder.path();
  const auto cache = d / "cache";
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "deleted");
    fs::create_directory(cache);
    std::ofstream(cache / "a.qovm") << "x";
    FolderWatch watch;
    ASSERT_TRUE(watch.start(cache.string()));
    ::chmod((cache / "a.qovm").c_str(), 0777);
    EXPECT_EQ(watch.readChanged().size(), 1u);
    EXPECT_FALSE(watch.lost());
    // A file of the folder still open (as a window keeps its file) holds
    // back the folder's own deletion event: the loss is told all the same.
    const auto open = CacheFile::open((cache / "a.qovm").string());
    ASSERT_TRUE(open);
    if (moved) {
      fs::rename(cache, d / "old");
      fs::remove_all(d / "old");
    } else {
      fs::remove_all(cache);
    }
    watch.readChanged();
    EXPECT_TRUE(watch.lost());
    // Started again on the folder made anew, it watches that one.
    fs::create_directory(cache);
    watch.stop();
    ASSERT_TRUE(watch.start(cache.string()));
    EXPECT_FALSE(watch.lost());
    std::ofstream(cache / "b.qovm") << "x";
    ::chmod((cache / "b.qovm").c_str(), 0777);
    EXPECT_EQ(watch.readChanged(), std::vector<std::string>{(cache / "b.qovm").string()});
    EXPECT_FALSE(watch.lost());
    fs::remove_all(cache);
  }
}

}  // namespace
}  // namespace vemra::viewer
