// The save's copy: from an open descriptor whatever its file's name holds
// now, into a new file the user owns with the umask's permissions, over an
// existing file, on the same and on another file system (the shared-memory
// file system against the temporary folder), and a failure that leaves the
// destination as it was with nothing beside it.
#include "apps/viewer/save_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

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
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The name now holds a link to a file elsewhere: the copy is of the open file.
  std::ofstream(saved.path() / "secret") << "secret";
  fs::remove(source);
  fs::create_symlink(saved.path() / "secret", source);

  const testing::Umask mask(027);
  std::ofstream(saved.path() / "mine.qovm") << "old";
  EXPECT_EQ(saveCopy(fd, (saved.path() / "mine.qovm").string()), "");
  EXPECT_TRUE(testing::contents(saved.path() / "mine.qovm") == data);
  struct stat st {};
  ASSERT_EQ(::lstat((saved.path() / "mine.qovm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::contents(saved.path() / "secret"), "secret");
  EXPECT_EQ(entriesIn(saved.path()), 2u) << "no temporary file is left";

  const fs::path other = otherFileSystemFolder();
  if (other.empty()) {
    ::close(fd);
    GTEST_SKIP() << "no second file system here";
  }
  fs::create_directories(other);
  const testing::Umask strict(077);
  EXPECT_EQ(saveCopy(fd, (other / "there.qovm").string()), "");
  EXPECT_TRUE(testing::contents(other / "there.qovm") == data);
  ASSERT_EQ(::stat((other / "there.qovm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(entriesIn(other), 1u);
  fs::remove_all(other);
  ::close(fd);
}

TEST(SaveCopy, AFailedSaveLeavesTheDestinationAsItWasAndSaysWhy) {
  testing::TempFolder folder("save-fail");
  const auto& d = folder.path();
  std::ofstream(d / "a.qovm") << "keep";
  const int fd = ::open((d / "a.qovm").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(saveCopy(fd, (d / "no-folder" / "b.qovm").string()), "");
  // Unreadable descriptor: nothing at the destination, nothing beside it.
  std::ofstream(d / "b.qovm") << "old";
  const int writeOnly = ::open((d / "a.qovm").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  EXPECT_NE(saveCopy(writeOnly, (d / "b.qovm").string()), "");
  EXPECT_EQ(testing::contents(d / "b.qovm"), "old");
  EXPECT_EQ(testing::contents(d / "a.qovm"), "keep");
  EXPECT_EQ(entriesIn(d), 2u);
  ::close(writeOnly);
  ::close(fd);
}

}  // namespace
}  // namespace vemra::viewer
