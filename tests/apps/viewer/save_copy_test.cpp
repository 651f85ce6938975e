// The save's copy: from an open descriptor whatever its file's name holds
// now, into a new file the user owns with the umask's permissions, over an
// existing file, on the same and on another file system (the shared-memory
// file system against the temporary folder); exactly the bytes loaded or
// nothing; names as long as the folder takes; and failures and stops that
// leave the destination as it was with nothing beside it.
#include "apps/viewer/save_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <stop_token>
#include <vector>

#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;

// A folder on another file system than the temporary folder, when there is one.
fs::path otherFileSystemFolder() {
  for (const fs::path& candidate : {fs::path("/dev/shm"), fs::path(VEMRA_BINARY_DIR)}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec) && ::access(candidate.c_str(), W_OK) == 0) {
      struct stat a {}, b {};
      if (::stat(candidate.c_str(), &a) == 0 && ::stat(fs::temp_directory_path().c_str(), &b) == 0 &&
          a.st_dev != b.st_dev)
        return candidate / ("vemra-save-" + std::to_string(::getpid()));
    }
  }
  return {};
}

std::size_t entriesIn(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(SaveCopy, WritesTheOpenFileIntoANewFileOfTheUsersOwn) {
  testing::TempFolder cache("save-cache");
  testing::TempFolder saved("save-to");
  const std::string data(300000, 'q');
  const auto source = cache.path() / "1.qovm";
  std::ofstream(source, std::ios::binary) << data;
  ::chmod(source.c_str(), 0777);
  ASSERT_EQ(::chown(source.c_str(), 4242, 4242), 0);  // written by another user
  const auto opened = CacheFile::open(source.string());
  ASSERT_TRUE(opened);
  // The name now holds a link to a file elsewhere: the copy is of the open file.
  std::ofstream(saved.path() / "secret") << "secret";
  fs::remove(source);
  fs::create_symlink(saved.path() / "secret", source);

  const testing::Umask mask(027);
  std::ofstream(saved.path() / "mine.qovm") << "old";
  EXPECT_EQ(saveCopy(*opened, (saved.path() / "mine.qovm").string()), "");
  EXPECT_TRUE(testing::contents(saved.path() / "mine.qovm") == data);
  struct stat st {};
  ASSERT_EQ(::lstat((saved.path() / "mine.qovm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::contents(saved.path() / "secret"), "secret");
  EXPECT_EQ(entriesIn(saved.path()), 2u) << "no temporary file is left";

  const fs::path other = otherFileSystemFolder();
  if (other.empty()) GTEST_SKIP() << "no second file system here";
  fs::create_directories(other);
  const testing::Umask strict(077);
  EXPECT_EQ(saveCopy(*opened, (other / "there.qovm").string()), "");
  EXPECT_TRUE(testing::contents(other / "there.qovm") == data);
  ASSERT_EQ(::stat((other / "there.qovm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(entriesIn(other), 1u);
  fs::remove_all(other);
}

TEST(SaveCopy, AFailedSaveLeavesTheDestinationAsItWasAndSaysWhy) {
  testing::TempFolder folder("save-fail");
  const auto& d = folder.path();
  std::ofstream(d / "a.qovm") << "keep";
  const auto fd = CacheFile::open((d / "a.qovm").string());
  ASSERT_TRUE(fd);
  EXPECT_NE(saveCopy(*fd, (d / "no-folder" / "b.qovm").string()), "");
  // Onto a folder: nothing there changes, nothing is left beside it.
  fs::create_directory(d / "b.qovm");
  EXPECT_NE(saveCopy(*fd, (d / "b.qovm").string()), "");
  EXPECT_TRUE(fs::is_directory(d / "b.qovm"));
  EXPECT_EQ(testing::contents(d / "a.qovm"), "keep");
  EXPECT_EQ(entriesIn(d), 2u);
}

// What was loaded is what is saved, or nothing: a file appended to, cut
// short, extended (sparse) to 3 GiB or rewritten at the same size after it
// was opened is refused, the destination keeps what it held and nothing is
// left beside it; the file left as it was saves exactly.
TEST(SaveCopy, OnlyTheBytesThatWereLoadedAreSaved) {
  testing::TempFolder cache("save-changed");
  testing::TempFolder saved("save-changed-to");
  const std::string data = std::string(100000, 'q') + "end";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"appended to", [](const fs::path& p) { std::ofstream(p, std::ios::app) << std::string(1 << 20, 'x'); }},
      {"cut short", [](const fs::path& p) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }},
      {"extended to 3 GiB", [](const fs::path& p) { ASSERT_EQ(::truncate(p.c_str(), off_t{3} << 30), 0); }},
      {"rewritten at the same size",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(10);
         f << "changed";
       }},
  };
  const auto destination = saved.path() / "job.qovm";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto source = cache.path() / "1.qovm";
    std::ofstream(source, std::ios::binary | std::ios::trunc) << data;
    // Written long ago: a change made now is seen however coarse the clock.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), old, 0), 0);
    const auto opened = CacheFile::open(source.string());
    ASSERT_TRUE(opened);
    std::ofstream(destination, std::ios::trunc) << "old";
    c.change(source);
    EXPECT_EQ(saveCopy(*opened, destination.string()), "the file was changed after it was opened");
    EXPECT_EQ(testing::contents(destination), "old");
    EXPECT_EQ(entriesIn(saved.path()), 1u);
  }
  std::ofstream(cache.path() / "2.qovm", std::ios::binary) << data;
  const auto opened = CacheFile::open((cache.path() / "2.qovm").string());
  ASSERT_TRUE(opened);
  EXPECT_EQ(saveCopy(*opened, destination.string()), "");
  EXPECT_TRUE(testing::contents(destination) == data);
}

// The copy is made without a name (or, where the file system makes no
// unnamed files, under a short one) and takes its own name last: a name as
// long as the folder takes is saved to, and nothing else is left there.
TEST(SaveCopy, ANameAsLongAsAnyTheFolderTakesIsSavedTo) {
  testing::TempFolder cache("save-long");
  testing::TempFolder saved("save-long-to");
  const std::string data(70000, 'v');
  std::ofstream(cache.path() / "1.qovm", std::ios::binary) << data;
  const auto opened = CacheFile::open((cache.path() / "1.qovm").string());
  ASSERT_TRUE(opened);
  const long longest = ::pathconf(saved.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 5);
  for (const Staging staging : {Staging::Unnamed, Staging::Named}) {
    SCOPED_TRACE(staging == Staging::Unnamed ? "unnamed" : "short name");
    const auto to = saved.path() / (std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".qovm");
    EXPECT_EQ(saveCopy(*opened, to.string(), {}, staging), "");
    EXPECT_TRUE(testing::contents(to) == data);
    EXPECT_EQ(entriesIn(saved.path()), 1u);
    // Over the file saved before.
    EXPECT_EQ(saveCopy(*opened, to.string(), {}, staging), "");
    EXPECT_EQ(entriesIn(saved.path()), 1u);
    fs::remove(to);
  }
}

// A save stopped (the program ends while it copies, or the user gives up a
// save that hangs) leaves the destination as it was and nothing beside it,
// also when the stop comes once every byte is copied: an empty file stands
// for a stop that comes while a destination that hangs syncs the last of
// the copy. (Before, such a copy still took the destination's name.)
TEST(SaveCopy, AStoppedSaveLeavesTheDestinationAsItWas) {
  testing::TempFolder folder("save-stop");
  const auto& d = folder.path();
  std::ofstream(d / "b.qovm") << "old";
  std::stop_source stop;
  stop.request_stop();
  for (const char* bytes : {"new", ""}) {
    std::ofstream(d / "a.qovm", std::ios::trunc) << bytes;
    const auto opened = CacheFile::open((d / "a.qovm").string());
    ASSERT_TRUE(opened);
    for (const Staging staging : {Staging::Unnamed, Staging::Named}) {
      SCOPED_TRACE(std::string(bytes).size());
      EXPECT_EQ(saveCopy(*opened, (d / "b.qovm").string(), stop.get_token(), staging), "the save was stopped");
      EXPECT_EQ(testing::contents(d / "b.qovm"), "old");
      EXPECT_EQ(entriesIn(d), 2u);
    }
  }
}

// Only a file or a link is replaced: a link at the destination is replaced,
// never written through, and stays when the save fails; a FIFO or a device
// at the destination fails the save and stays. Nothing is left beside them.
TEST(SaveCopy, OnlyAFileOrALinkAtTheDestinationIsReplaced) {
  testing::TempFolder folder("save-kind");
  const auto& d = folder.path();
  std::ofstream(d / "a.qovm") << "new";
  const auto opened = CacheFile::open((d / "a.qovm").string());
  ASSERT_TRUE(opened);

  std::ofstream(d / "victim") << "keep";
  fs::create_symlink(d / "victim", d / "link.qovm");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(saveCopy(*opened, (d / "link.qovm").string(), stop.get_token()), "the save was stopped");
  EXPECT_TRUE(fs::is_symlink(d / "link.qovm"));
  EXPECT_EQ(saveCopy(*opened, (d / "link.qovm").string()), "");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "link.qovm")));
  EXPECT_EQ(testing::contents(d / "link.qovm"), "new");
  EXPECT_EQ(testing::contents(d / "victim"), "keep");

  ASSERT_EQ(::mkfifo((d / "fifo.qovm").c_str(), 0666), 0);
  std::vector<fs::path> kept = {d / "fifo.qovm"};
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((d / "null.qovm").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    kept.push_back(d / "null.qovm");
  }
  for (const fs::path& to : kept) {
    for (const Staging staging : {Staging::Unnamed, Staging::Named}) {
      EXPECT_NE(saveCopy(*opened, to.string(), {}, staging), "") << to;
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(to))) << to;
      EXPECT_EQ(entriesIn(d), 3 + kept.size()) << to;
    }
  }
}

}  // namespace
}  // namespace vemra::viewer
