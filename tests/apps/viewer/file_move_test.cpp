// The save's move: within one file system, over an existing file, across file
// systems (the shared-memory file system against the build folder), and a
// failure that leaves the source where it was.
#include "apps/viewer/file_move.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder on another file system than the temporary folder, when there is one.
fs::path otherFileSystemFolder() {
  for (const fs::path& candidate : {fs::path("/dev/shm"), fs::path(VEMRA_BINARY_DIR)}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec) && ::access(candidate.c_str(), W_OK) == 0) {
      struct stat a {}, b {};
      if (::stat(candidate.c_str(), &a) == 0 && ::stat(fs::temp_directory_path().c_str(), &b) == 0 &&
          a.st_dev != b.st_dev)
        return candidate / ("vemra-move-" + std::to_string(::getpid()));
    }
  }
  return {};
}

TEST(MoveFile, MovesReplacesAndCrossesFileSystems) {
  testing::TempFolder folder("move");
  const auto& d = folder.path();
  const std::string data(300000, 'q');
  std::ofstream(d / "a.qovm", std::ios::binary) << data;
  EXPECT_EQ(moveFile((d / "a.qovm").string(), (d / "b.qovm").string()), "");
  EXPECT_FALSE(fs::exists(d / "a.qovm"));
  EXPECT_EQ(contents(d / "b.qovm"), data);
  // Over an existing file: replaced.
  std::ofstream(d / "c.qovm") << "old";
  EXPECT_EQ(moveFile((d / "b.qovm").string(), (d / "c.qovm").string()), "");
  EXPECT_EQ(contents(d / "c.qovm"), data);

  const fs::path other = otherFileSystemFolder();
  if (other.empty()) GTEST_SKIP() << "no second file system here";
  fs::create_directories(other);
  std::ofstream(other / "there.qovm") << "old";
  EXPECT_EQ(moveFile((d / "c.qovm").string(), (other / "there.qovm").string()), "");
  EXPECT_FALSE(fs::exists(d / "c.qovm"));
  EXPECT_EQ(contents(other / "there.qovm"), data);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(other)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left";
  fs::remove_all(other);
}

TEST(MoveFile, AFailedMoveKeepsTheSourceAndSaysWhy) {
  testing::TempFolder folder("move-fail");
  const auto& d = folder.path();
  std::ofstream(d / "a.qovm") << "keep";
  const std::string error = moveFile((d / "a.qovm").string(), (d / "no-folder" / "b.qovm").string());
  EXPECT_NE(error, "");
  EXPECT_EQ(contents(d / "a.qovm"), "keep");
  EXPECT_NE(moveFile((d / "missing.qovm").string(), (d / "b.qovm").string()), "");
}

}  // namespace
}  // namespace vemra::viewer
