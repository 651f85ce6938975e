// End to end through the private print server: with VemraFileViewer running,
// an image printed to the file-output queue goes through our filter into a
// print file in the cache folder, which the viewer opens in a window by itself.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "filter/test_images.h"
#include "viewer/viewer_program.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kQueue = "Vemra_FileOutput";

ipp_jstate_t waitForJob(int jobId) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < count; ++i) {
      if (jobs[i].id == jobId) state = jobs[i].state;
    }
    cupsFreeJobs(count, jobs);
    if (state >= IPP_JSTATE_CANCELED) return state;
    std::this_thread::sleep_for(100ms);
  }
  return IPP_JSTATE_PROCESSING;
}

TEST(ViewerPrintRoad, AJobPrintedToTheFileOutputQueueOpensInAWindowByItself) {
  if (!std::getenv("VEMRA_CUPSD_ROOT") || !std::getenv("VEMRA_CACHE_DIR"))
    GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
  const fs::path cache = std::getenv("VEMRA_CACHE_DIR");
  const fs::path work = fs::temp_directory_path() / ("vemra-viewer-road-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path image = work / "design.png";
  vemra::testing::writeTestPng(image, 300, 200);

  testing::ViewerProgram viewer(VEMRA_VIEWER_PROGRAM, cache.string(), work / "viewer.log");
  ASSERT_TRUE(viewer.started());
  // The print path asks for a running process of this name.
  bool named = false;
  for (int i = 0; i < 100 && !named; ++i, std::this_thread::sleep_for(20ms)) named = viewer.running();
  ASSERT_TRUE(named);
  std::this_thread::sleep_for(500ms);  // the watch is set before the program idles

  cups_option_t* options = nullptr;
  int count = cupsAddOption("PageSize", "7x8", 0, &options);
  count = cupsAddOption("QoInk", "WhiteColor", count, &options);
  count = cupsAddOption("QoResolution", "1212dpi", count, &options);
  const int job = cupsPrintFile(kQueue, image.c_str(), "viewer road", count, options);
  cupsFreeOptions(count, options);
  ASSERT_GT(job, 0) << cupsLastErrorString();
  EXPECT_EQ(waitForJob(job), IPP_JSTATE_COMPLETED);
  const fs::path printFile = cache / (std::to_string(job) + ".qovm");
  EXPECT_TRUE(viewer.waitForLog("opened " + printFile.string() + " (untitled)")) << viewer.log();
  EXPECT_TRUE(viewer.running());
  std::error_code ec;
  fs::remove(printFile, ec);
  fs::remove_all(work, ec);
}

}  // namespace
}  // namespace vemra::viewer
