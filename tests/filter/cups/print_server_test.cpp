// Whole print jobs through the private print server with our filter and PPD
// installed: an image printed with the distribution's image filter, the same
// to a file-output queue, and an API-mode job whose bands travel through the
// spool file to the filter.
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cups/wait_for_job.h"
#include "filter/test_images.h"
#include "library/small_page_option.h"
#include "pipeline/stream_walker.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using vemra::test::jobAfter;
using vemra::test::newestJob;
using vemra::test::waitForJob;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the test backend received for a job of the queue.
std::vector<std::uint8_t> received(const char* queue, int jobId) {
  const char* folder = std::getenv("VEMRA_CUPSD_OUTPUT");
  return folder ? bytesOf(fs::path(folder) / (std::string(queue) + "-" + std::to_string(jobId) + ".prn"))
                : std::vector<std::uint8_t>{};
}

class PrintServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    image_ = fs::temp_directory_path() / ("vemra-page-" + std::to_string(::getpid()) + ".png");
    vemra::testing::writeTestPng(image_, 300, 200);
  }
  void TearDown() override { fs::remove(image_); }

  int printImage(const char* queue, const char* title, std::vector<std::pair<const char*, const char*>> extra) {
    cups_option_t* options = nullptr;
    int count = cupsAddOption("PageSize", "7x8", 0, &options);
    count = cupsAddOption("QoResolution", "1206dpi", count, &options);
    for (const auto& [name, value] : extra) count = cupsAddOption(name, value, count, &options);
    const int job = cupsPrintFile(queue, image_.c_str(), title, count, options);
    cupsFreeOptions(count, options);
    return job;
  }
  fs::path image_;
};

TEST_F(PrintServer, AnImageArrivesAtThePrinterAsACompleteStream) {
  const int job = printImage("Vemra", "garment front", {{"copies", "3"}, {"QoInk", "WhiteColor"}});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED);
  const auto bytes = received("Vemra", job);
  const auto walked = vemra::testing::walkStream(bytes);
  ASSERT_EQ(walked.error, "") << bytes.size() << " bytes";
  ASSERT_NE(walked.find(0x22), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(walked.find(0x22)->body.data()), "garment front");
  EXPECT_EQ(walked.find(0x05)->body[1], 3);
  EXPECT_NE(walked.find(0x90), nullptr);  // white-plus-colour ink
  EXPECT_FALSE(walked.layers.empty());
  EXPECT_TRUE(walked.preview.has_value());
}

std::string logText(const char* name) {
  std::ifstream log(fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "log" / name);
  return {std::istreambuf_iterator<char>(log), {}};
}

// The page log counts the job: one page, printed three times by the printer.
TEST_F(PrintServer, ThePageLogCountsThePrintedJob) {
  const int job = printImage("Vemra", "counted", {{"copies", "3"}});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED);
  // Lines of "printer user job-id [time] total pages ...".
  std::istringstream log(logText("page_log"));
  std::string entry;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string printer, user, id;
    fields >> printer >> user >> id;
    if (printer == "Vemra" && id == std::to_string(job)) entry = line;
  }
  EXPECT_NE(entry.find("] total 3 "), std::string::npos) << entry;
}

// A job that asks for no imaged side ends without output, as a completed
// job: the filter still reads the image filter's raster to its end.
TEST_F(PrintServer, AJobWithNoImagedSideCompletesEmpty) {
  const int job = printImage("Vemra", "nothing", {{"com.apple.print.PrintSettings.PMTotalSidesImaged..n.", "0"}});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  EXPECT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED) << logText("error_log");
  EXPECT_TRUE(received("Vemra", job).empty());
}

TEST_F(PrintServer, AFileOutputQueueLeavesAPrintFileForTheViewer) {
  const int job = printImage("Vemra_FileOutput", "to the viewer", {});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra_FileOutput", job), IPP_JSTATE_COMPLETED);
  const fs::path file = fs::path(std::getenv("VEMRA_CACHE_DIR")) / (std::to_string(job) + ".qovm");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::all);
  EXPECT_EQ(vemra::testing::walkStream(bytesOf(file)).error, "");
  fs::remove(file);
}

_VEMRA_OPTION apiOption() { return vemra::testing::smallPageOption("api job"); }

TEST_F(PrintServer, AnApiJobGoesThroughTheSpoolFileAndTheFilter) {
  const int before = newestJob("Vemra");
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", apiOption()), 0);
  std::vector<std::uint8_t> band(4200 * 300 * 4);
  for (std::size_t i = 0; i < band.size(); i += 4) {
    band[i] = static_cast<std::uint8_t>(i / 4 % 4200 * 255 / 4200);
    band[i + 1] = 90;
    band[i + 2] = 200;
    band[i + 3] = 255;
  }
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(4200, 300), band.data(), 0, false), 0);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(4200, 300), band.data(), 600, false), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);

  const int id = jobAfter("Vemra", before);
  ASSERT_EQ(waitForJob("Vemra", id), IPP_JSTATE_COMPLETED);
  const auto walked = vemra::testing::walkStream(received("Vemra", id));
  ASSERT_EQ(walked.error, "");
  EXPECT_STREQ(reinterpret_cast<const char*>(walked.find(0x22)->body.data()), "api job");
  for (const auto& entry : fs::directory_iterator(std::getenv("VEMRA_CACHE_DIR"))) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

// A queue without our filter leaves the spool file as the job closed it:
// readable by others, ended by 32 zero bytes.
TEST_F(PrintServer, AClosedApiJobLeavesItsSpoolFileReadableWithItsEndRecord) {
  const fs::path cache = std::getenv("VEMRA_CACHE_DIR");
  auto spoolFiles = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(cache)) {
      if (entry.path().extension() == ".tmp") files.push_back(entry.path());
    }
    return files;
  };
  const auto before = spoolFiles();
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "RawJobs", apiOption()), 0);
  std::vector<std::uint8_t> band(4200 * 20 * 4, 77);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(4200, 20), band.data(), 0, false), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);
  std::vector<fs::path> made;
  for (const auto& file : spoolFiles()) {
    if (std::find(before.begin(), before.end(), file) == before.end()) made.push_back(file);
  }
  ASSERT_EQ(made.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(made[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  const auto bytes = bytesOf(made[0]);
  ASSERT_EQ(bytes.size(), 16u + 4200 * 20 * 4 + 32);
  EXPECT_TRUE(std::all_of(bytes.end() - 32, bytes.end(), [](std::uint8_t b) { return b == 0; }));
  fs::remove(made[0]);
}

}  // namespace
