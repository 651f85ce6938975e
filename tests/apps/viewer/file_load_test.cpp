// Loading cache files and the queue of waiting ones, on real files: what
// opens, what is refused as no print file and what is left alone, the size
// limit, and a queue that holds each path once and asks for a sweep when full.
#include "apps/viewer/file_load.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "apps/viewer/auto_open_queue.h"
#include "pipeline/scoped_variable.h"
#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;
using Outcome = LoadedFile::Outcome;

// A cache file opened when the viewer may open it by itself, then read.
LoadedFile loadFinished(const fs::path& path, std::uint64_t limit = kMaxPrintFileBytes) {
  auto file = openCacheFile(path.string());
  if (!file) {
    LoadedFile ignored;
    ignored.path = path.string();
    return ignored;
  }
  return loadCacheFile(path.string(), std::make_shared<const CacheFile>(std::move(*file)), testing::viewerStrings(),
                       limit);
}

TEST(LoadCacheFile, OpensFinishedPrintFilesRefusesTheRestAndLeavesWhatIsNotFinished) {
  testing::TempFolder folder("load");
  const auto& d = folder.path();
  const auto job = testing::writePrintFile(testing::Kind::WhiteOnly, d, "job.qovm");
  ::chmod(job.c_str(), 0777);
  std::ofstream(d / "bad.qovm") << "not a print file";
  ::chmod((d / "bad.qovm").c_str(), 0777);
  const auto unfinished = testing::writePrintFile(testing::Kind::WhiteOnly, d, "unfinished.qovm");
  fs::create_symlink(job, d / "link.qovm");
  const auto spool = testing::writePrintFile(testing::Kind::WhiteOnly, d, "1.tmp");
  ::chmod(spool.c_str(), 0777);
  const auto size = fs::file_size(job);
  struct Case {
    fs::path path;
    std::uint64_t limit;
    Outcome outcome;
  };
  for (const Case& c : {Case{job, size, Outcome::Opened}, Case{job, size - 1, Outcome::Unreadable},
                        Case{d / "bad.qovm", size, Outcome::Unreadable}, Case{unfinished, size, Outcome::Ignored},
                        Case{d / "link.qovm", size, Outcome::Ignored}, Case{spool, size, Outcome::Ignored},
                        Case{d / "missing.qovm", size, Outcome::Ignored}}) {
    SCOPED_TRACE(c.path.filename().string() + " within " + std::to_string(c.limit));
    const LoadedFile loaded = loadFinished(c.path, c.limit);
    EXPECT_EQ(loaded.outcome, c.outcome);
    EXPECT_EQ(loaded.path, c.path.string());
    EXPECT_EQ(loaded.model != nullptr, c.outcome == Outcome::Opened);
    EXPECT_EQ(loaded.file != nullptr, c.outcome != Outcome::Ignored);
  }
  // The window keeps the descriptor that was read: the job, whatever its name becomes.
  const LoadedFile loaded = loadFinished(job);
  ASSERT_EQ(loaded.outcome, Outcome::Opened);
  struct stat st {};
  ASSERT_EQ(::stat(job.c_str(), &st), 0);
  EXPECT_EQ(loaded.file->identity(), (FileIdentity{st.st_dev, st.st_ino}));
  EXPECT_EQ(loaded.model->JobName(), "white only");
  // A file the user opens: any permissions, links followed, the same size limit, only a regular file.
  EXPECT_EQ(loadUserFile(unfinished.string(), testing::viewerStrings()).outcome, Outcome::Opened);
  EXPECT_EQ(loadUserFile((d / "link.qovm").string(), testing::viewerStrings()).outcome, Outcome::Opened);
  EXPECT_EQ(loadUserFile(unfinished.string(), testing::viewerStrings(), size - 1).outcome, Outcome::Unreadable);
  EXPECT_EQ(loadUserFile("/dev/zero", testing::viewerStrings()).outcome, Outcome::Unreadable);
  EXPECT_EQ(loadUserFile(d.string(), testing::viewerStrings()).outcome, Outcome::Unreadable);
}

// The tests' print files are made once and kept for later runs: one that
// cannot be made (no driver tables) fails the test that asked for it and is
// not kept, so that the next run makes it whole.
TEST(ViewerTestFiles, APrintFileIsKeptOnlyWhenMadeWhole) {
  testing::TempFolder noDriver("no-driver");
  constexpr int kInches = 1;  // a size no other test asks for
  fs::path made;
  ::testing::TestPartResultArray failures;
  {
    const vemra::testing::ScopedVariable driver("VEMRA_DRIVER_DIR", noDriver.path().string() + "/");
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    made = testing::madePrintFile(testing::Kind::WhiteOnly, kInches);
  }
  EXPECT_GT(failures.size(), 0);
  EXPECT_FALSE(fs::exists(made)) << "a job that could not be made is kept as " << made;
  for (const auto& e : fs::directory_iterator(made.parent_path())) {
    EXPECT_EQ(e.path().string().find(made.filename().string() + ".partial"), std::string::npos) << e.path();
  }
  // With the driver tables: made, whole.
  const auto whole = testing::madePrintFile(testing::Kind::WhiteOnly, kInches);
  EXPECT_EQ(whole, made);
  ASSERT_TRUE(fs::exists(whole));
  const std::string bytes = testing::contents(whole);
  const auto start = bytes.find("\x1b|10@");
  ASSERT_NE(start, std::string::npos);
  EXPECT_NE(bytes.find("\x1b|10$", start), std::string::npos);
  fs::remove(whole);
}

TEST(AutoOpenQueue, HoldsEachPathOnceInOrderAndAsksForASweepWhenFull) {
  AutoOpenQueue queue(3);
  EXPECT_TRUE(queue.empty());
  for (const char* p : {"a", "b", "a", "c"}) queue.add(p);
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_FALSE(queue.takeSweep());
  queue.add("d");  // full: dropped, the folder is swept instead
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.next(), "a");
  queue.add("a");  // handled, and changed again: it waits again
  EXPECT_EQ(queue.next(), "b");
  EXPECT_EQ(queue.next(), "c");
  EXPECT_EQ(queue.next(), "a");
  EXPECT_EQ(queue.next(), std::nullopt);
  EXPECT_FALSE(queue.empty());  // the sweep is still due
  EXPECT_TRUE(queue.takeSweep());
  EXPECT_FALSE(queue.takeSweep());
  EXPECT_TRUE(queue.empty());
  queue.sweepDue();
  EXPECT_TRUE(queue.takeSweep());
}

}  // namespace
}  // namespace vemra::viewer
