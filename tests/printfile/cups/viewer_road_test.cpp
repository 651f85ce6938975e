// The viewer's road through the private print server: an image printed to a
// file-output queue becomes a print file in the cache folder, which the
// whole-file reader loads and the extraction turns into a record and a preview.
#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cups/wait_for_job.h"
#include "filter/test_images.h"
#include "printfile/extract.h"
#include "printfile/png_image.h"
#include "printfile/print_file_reader.h"

namespace vemra::printfile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Prints a generated PNG with a chosen ink and resolution, waits for the job and takes the print
// file named after the job id from the cache folder. That file goes first to the whole-file reader
// and then to the extraction, and both must report the settings the job was printed with. The test
// is skipped without VEMRA_CUPSD_ROOT.
constexpr const char* kQueue = "Vemra_FileOutput";

ipp_jstate_t waitForJob(int jobId) { return vemra::test::waitForJob(kQueue, jobId); }

class ViewerRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    image_ = fs::temp_directory_path() / ("vemra-viewer-road-" + std::to_string(::getpid()) + ".png");
    vemra::testing::writeTestPng(image_, 300, 200);
  }
  // This also runs after a skip, when image_ is still empty; fs::remove returns false for a path
  // that does not exist and does not throw.
  void TearDown() override {
    fs::remove(image_);
    if (!printFile_.empty()) fs::remove(printFile_);
  }
  // Prints the image on a 7 x 8 platen; the print file the job left.
  fs::path print(const char* title, const char* ink, const char* resolution) {
    cups_option_t* options = nullptr;
    int count = cupsAddOption("PageSize", "7x8", 0, &options);
    count = cupsAddOption("QoInk", ink, count, &options);
    count = cupsAddOption("QoResolution", resolution, count, &options);
    count = cupsAddOption("copies", "2", count, &options);
    const int job = cupsPrintFile(kQueue, image_.c_str(), title, count, options);
    cupsFreeOptions(count, options);
    // The ASSERT macros need a function returning void, so failures are only noted here and the
    // caller stops when the file does not exist.
    EXPECT_GT(job, 0) << cupsLastErrorString();
    EXPECT_EQ(waitForJob(job), IPP_JSTATE_COMPLETED);
    printFile_ = fs::path(std::getenv("VEMRA_CACHE_DIR")) / (std::to_string(job) + ".qovm");
    return printFile_;
  }
  fs::path image_, printFile_;
};

TEST_F(ViewerRoad, APrintFileOfTheFilterLoadsAndExtracts) {
  struct Case {
    const char* ink;
    const char* resolution;
    int startFlags;
  };
  for (const Case c : {Case{"WhiteColor", "1212dpi", 0x14}, Case{"BlackOnly", "1206dpi", 0x10}}) {
    const fs::path file = print("viewer road", c.ink, c.resolution);
    ASSERT_TRUE(fs::exists(file)) << c.ink;
    CQopFile reader(file.c_str());
    char message[64] = {};
    unsigned colour = 0;
    // LoadData fills in colour, which ReShow is given further down, so the load has to come first.
    ASSERT_EQ(reader.LoadData(message, 0, &colour, false, false, true, 0), 0) << c.ink << ": " << message;
    EXPECT_STREQ(reader.mJobName, "viewer road");
    EXPECT_EQ(reader.mPrintCount, 2);
    EXPECT_EQ(reader.mStartFlags, c.startFlags);
    // Exact comparison works because 7 and 8 have exact float representations.
    EXPECT_EQ(reader.mPlatenWidth, 7.0f);
    EXPECT_EQ(reader.mPlatenHeight, 8.0f);
    EXPECT_GE(reader.GetLayerCount(), 1);
    EXPECT_TRUE(reader.ReShow(reader.GetLayerCount(), false, colour));

    EXTRACT_INFO info{};
    const fs::path png = fs::path(file).replace_extension(".png");
    // The size limit packs two 32-bit numbers into one value, 400 in the upper half and 400 in the
    // lower.
    ASSERT_EQ(extractData(file.c_str(), &info, png.c_str(), (std::uint64_t(400) << 32) | 400), 0) << c.ink;
    EXPECT_STREQ(info.jobName, "viewer road");
    EXPECT_EQ(info.inkSet, c.startFlags == 0x14 ? 2 : 3);
    PngImage preview;
    ASSERT_TRUE(loadPng(png.c_str(), preview));
    // At 400 pixels for 8 inches the scale is 50 pixels an inch, so the 7-inch width needs only
    // about 350 and stays within its limit.
    EXPECT_EQ(preview.height, 400);  // 8 inches high: the height limits
    fs::remove(png);
  }
}

}  // namespace
}  // namespace vemra::printfile
