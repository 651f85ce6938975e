// Direct-mode print jobs through the library's C interface: the caller's own
// output file (left as the caller made it), a print file for the viewer
// (published with mode 0777 when complete), bands with a gap between them, and
// opens that fail without leaving files behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "library/small_page_option.h"
#include "pipeline/scoped_variable.h"
#include "pipeline/stand_in_viewer.h"
#include "pipeline/stream_walker.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;
using vemra::testing::ScopedVariable;

constexpr int kDirectPageWidth = vemra::testing::kSmallPageWidth;

class DirectJob : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vemra-direct-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    cache_.emplace("VEMRA_CACHE_DIR", (folder_ / "cache").string() + "/");
  }
  void TearDown() override {
    cache_.reset();
    fs::remove_all(folder_);
  }
  // A colour-only job at 1200 x 600 dpi: one stream line a page line.
  static _VEMRA_OPTION optionTo(const fs::path& output) {
    _VEMRA_OPTION o = vemra::testing::smallPageOption("direct job");
    std::snprintf(o.outputPath, sizeof o.outputPath, "%s", output.c_str());
    return o;
  }
  static std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  fs::path folder_;
  std::optional<ScopedVariable> cache_;
};

// A band starting at line 1200 after one that ended at line 600: the lines
// between go through as blank lines, and the band prints at its own lines.
TEST_F(DirectJob, ABandAfterAGapPrintsAtItsOwnLines) {
  const fs::path out = folder_ / "gap.qovm";
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(out)), 0);
  const std::vector<std::uint8_t> band(std::size_t(kDirectPageWidth) * 600 * 3, 40);
  ASSERT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kDirectPageWidth, 600), band.data(), 0), 0);
  ASSERT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kDirectPageWidth, 600), band.data(), 1200), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);
  const auto walked = vemra::testing::walkStream(bytesOf(out));
  ASSERT_EQ(walked.error, "");
  const auto lines = vemra::testing::lineNumbers(walked);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), 0u);
  EXPECT_EQ(lines.back(), 1799u);
  EXPECT_EQ(lines.size(), 1200u);
  for (const unsigned line : lines) EXPECT_TRUE(line < 600 || line >= 1200) << line;
}

// Bands go top to bottom: a band that starts above the next line is refused,
// RGB or RGBA, into a file or the caller's stream, and nothing of it is
// written; the page prints each of its lines once, in order.
TEST_F(DirectJob, ABandAboveTheNextLineIsRefusedAndTheRestPrintsOnce) {
  struct Case {
    const char* name;
    int firstLines[3];
    int codes[3];
    unsigned printed[2];  // the page's first and last line with ink
    bool callersStream, rgba;
  };
  const Case cases[] = {
      {"bottom up", {200, 100, 0}, {0, QZ_JOB_BAND_OUTSIDE_PAGE, QZ_JOB_BAND_OUTSIDE_PAGE}, {200, 299}, true, true},
      {"overlapping", {0, 50, 100}, {0, QZ_JOB_BAND_OUTSIDE_PAGE, 0}, {0, 199}, false, false},
      {"cut at the top, then above its end", {-40, 0, 60}, {0, QZ_JOB_BAND_OUTSIDE_PAGE, 0}, {0, 159}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.callersStream ? ", caller's stream" : ", file") + (c.rgba ? ", RGBA" : ", RGB"));
    const fs::path out = folder_ / "order.qovm";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(nullptr, std::fclose);
    QZPrintJob* job = nullptr;
    if (c.callersStream) {
      stream.reset(std::fopen(out.c_str(), "wb"));
      ASSERT_EQ(QZOpenPrinterFile(&job, stream.get(), optionTo({})), 0);
    } else {
      ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(out)), 0);
    }
    std::vector<std::uint8_t> band(std::size_t(kDirectPageWidth) * 100 * 4, 40);
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t size = QZ_PACK_SIZE(kDirectPageWidth, 100);
      const int code = c.rgba ? QZProcessImage_RGBA(job, size, band.data(), c.firstLines[i], false)
                              : QZProcessImage(job, size, band.data(), c.firstLines[i]);
      EXPECT_EQ(code, c.codes[i]) << "band " << i;
    }
    ASSERT_EQ(QZClosePrinter(job), 0);
    stream.reset();
    const auto walked = vemra::testing::walkStream(bytesOf(out));
    ASSERT_EQ(walked.error, "");
    // Every band line has ink: the stream's lines are the page's, once each.
    const auto lines = vemra::testing::lineNumbers(walked);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.printed[0]);
    EXPECT_EQ(lines.back(), c.printed[1]);
    EXPECT_EQ(lines.size(), c.printed[1] - c.printed[0] + 1);
  }
}

TEST_F(DirectJob, AnOutputFileThatCannotBeMadeGives1403) {
  QZPrintJob* job = nullptr;
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(folder_ / "no-such-folder" / "out.qovm")), QZ_JOB_FILE_NOT_CREATED);
  EXPECT_EQ(job, nullptr);
}

// The caller's output file is the caller's: its mode is left alone (also
// behind a link), and an open that fails removes only a file it made itself.
TEST_F(DirectJob, TheCallersFileKeepsItsModeAndAFailedOpenLeavesOnlyWhatWasThere) {
  const fs::path existing = folder_ / "existing.qovm", link = folder_ / "link.qovm";
  std::ofstream(existing) << "old";
  ::chmod(existing.c_str(), 0640);
  fs::create_symlink(existing, link);
  for (const fs::path& out : {existing, link}) {
    QZPrintJob* job = nullptr;
    ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(out)), 0);
    ASSERT_EQ(QZClosePrinter(job), 0);
    EXPECT_EQ(modeOf(existing), 0640u) << out;
    EXPECT_EQ(vemra::testing::walkStream(bytesOf(existing)).error, "");
  }

  // A driver folder without tables: the page pipeline cannot open.
  fs::create_directories(folder_ / "empty-driver");
  const ScopedVariable driver("VEMRA_DRIVER_DIR", (folder_ / "empty-driver").string() + "/");
  const fs::path fresh = folder_ / "fresh.qovm";
  QZPrintJob* job = nullptr;
  EXPECT_LT(QZOpenPrinter(&job, "Vemra", optionTo(fresh)), 0);
  EXPECT_EQ(job, nullptr);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_LT(QZOpenPrinter(&job, "Vemra", optionTo(existing)), 0);
  EXPECT_TRUE(fs::exists(existing));
}

// A file-output queue: the print file appears in the cache folder with mode
// 0777, which the viewer waits for, only when the job is complete.
TEST_F(DirectJob, AViewerPrintFileIsPublishedWithMode0777WhenComplete) {
  vemra::testing::StandInViewer viewer(folder_ / "viewer");
  ASSERT_TRUE(viewer.running());
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra_FileOutput", vemra::testing::smallPageOption("to the viewer")), 0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_ / "cache")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".qovm");
  EXPECT_NE(modeOf(files[0]), 0777u);  // not yet for the viewer
  const std::vector<std::uint8_t> band(std::size_t(kDirectPageWidth) * 100 * 3, 90);
  ASSERT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kDirectPageWidth, 100), band.data(), 0), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);
  EXPECT_EQ(modeOf(files[0]), 0777u);
  const auto walked = vemra::testing::walkStream(bytesOf(files[0]));
  EXPECT_EQ(walked.error, "");
  EXPECT_EQ(walked.outputKind, 1);  // a print file for the viewer, with its preview
}

}  // namespace
