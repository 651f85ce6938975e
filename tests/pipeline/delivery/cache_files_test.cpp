// Cache-folder files: exclusive creation, bumped names, publication by mode and
// removal of what a failed job left.
#include "pipeline/delivery/cache_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vemra {
namespace {

namespace fs = std::filesystem;

class CacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vemra-cache-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    folder_ = root_ / "cache";
    ::setenv("VEMRA_CACHE_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VEMRA_CACHE_DIR");
    fs::remove_all(root_);
  }
  static unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  fs::path root_, folder_;
};

TEST_F(CacheFiles, FolderIsMadeOpenToEveryone) {
  const mode_t old = ::umask(022);
  std::string error;
  ASSERT_TRUE(ensureCacheFolder(error)) << error;
  ::umask(old);
  EXPECT_EQ(modeOf(folder_), 0777u);
}

TEST_F(CacheFiles, TakenNamesAreBumpedAndLinksNeverFollowed) {
  std::string error;
  ASSERT_TRUE(ensureCacheFolder(error));
  std::ofstream(folder_ / "42.qovm") << "older job";
  const fs::path victim = root_ / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, folder_ / "42-1.qovm");

  CacheFile file;
  ASSERT_TRUE(file.create("42", ".qovm", error)) << error;
  EXPECT_EQ(file.path(), (folder_ / "42-2.qovm").string());
  std::fputs("print data", file.stream());
  ASSERT_TRUE(file.publish(error)) << error;
  EXPECT_EQ(modeOf(folder_ / "42-2.qovm"), 0777u);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

// Anyone may rename and replace names in the open folder while a job writes:
// publishing sets the mode of the file the job wrote, never of a link's target
// put in its place.
TEST_F(CacheFiles, PublishingSetsTheModeOfTheWrittenFileNotOfALinkInItsPlace) {
  std::string error;
  CacheFile file;
  ASSERT_TRUE(file.create("43", ".qovm", error)) << error;
  std::fputs("print data", file.stream());
  const fs::path victim = root_ / "victim";
  std::ofstream(victim) << "keep";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  fs::rename(file.path(), folder_ / "moved.qovm");
  fs::create_symlink(victim, file.path());
  ASSERT_TRUE(file.publish(error)) << error;
  EXPECT_EQ(modeOf(victim), 0600u);
  EXPECT_EQ(modeOf(folder_ / "moved.qovm"), 0777u);
}

TEST_F(CacheFiles, NumberedFilesTakeTheNextFreeNumber) {
  std::string error;
  ASSERT_TRUE(ensureCacheFolder(error));
  std::ofstream(folder_ / "100.tmp") << "taken";
  long number = 100;
  CacheFile file;
  ASSERT_TRUE(file.createNumbered(number, ".tmp", error, 0200)) << error;
  EXPECT_EQ(number, 101);
  EXPECT_EQ(file.path(), (folder_ / "101.tmp").string());
  EXPECT_EQ(modeOf(file.path()), 0200u);
}

TEST_F(CacheFiles, AnUnpublishedFileIsRemoved) {
  std::string error;
  fs::path path;
  {
    CacheFile file;
    ASSERT_TRUE(file.create("7", ".qovm", error)) << error;
    path = file.path();
    EXPECT_EQ(modeOf(path), 0600u);
  }
  EXPECT_FALSE(fs::exists(path));
}

// What a killed writer left (this user's, mode 0600, held by no writer) is
// removed; a file a live writer holds, a finished one, another user's, a link
// to such a file, a FIFO and files of another extension stay.
TEST_F(CacheFiles, OnlyFilesThatAKilledWriterLeftAreRemoved) {
  std::string error;
  ASSERT_TRUE(ensureCacheFolder(error)) << error;
  auto make = [&](const std::string& name, fs::perms mode) {
    std::ofstream(folder_ / name) << "cut print data";
    fs::permissions(folder_ / name, mode);
  };
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  make("1.qovm", own);
  make("2.qovm", fs::perms::all);
  make("3.tmp", own);
  make("4.qovm", own | fs::perms::group_read);
  make("5.qovm", own);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((folder_ / "5.qovm").c_str(), 65534, 65534), 0);
  }
  std::ofstream(root_ / "outside") << "keep";
  fs::permissions(root_ / "outside", own);
  fs::create_symlink(root_ / "outside", folder_ / "6.qovm");
  ASSERT_EQ(::mkfifo((folder_ / "7.qovm").c_str(), 0600), 0);
  CacheFile live;
  ASSERT_TRUE(live.create("8", ".qovm", error)) << error;

  EXPECT_EQ(removeAbandonedCacheFiles(".qovm"), root ? 1 : 2);
  EXPECT_FALSE(fs::exists(folder_ / "1.qovm"));
  for (const char* kept : {"2.qovm", "3.tmp", "4.qovm", "7.qovm", "8.qovm"}) {
    EXPECT_TRUE(fs::exists(folder_ / kept)) << kept;
  }
  EXPECT_EQ(fs::exists(folder_ / "5.qovm"), root);
  EXPECT_TRUE(fs::is_symlink(folder_ / "6.qovm"));
  EXPECT_TRUE(fs::exists(root_ / "outside"));
  ASSERT_TRUE(live.publish(error)) << error;
  EXPECT_EQ(modeOf(folder_ / "8.qovm"), 0777u);
}

TEST_F(CacheFiles, SpoolPathsAreNumberedInTheCacheFolder) {
  EXPECT_EQ(spoolFilePath(1700000000), folder_.string() + "/1700000000.tmp");
}

}  // namespace
}  // namespace vemra
