// Whole print jobs through the private print server with our filter and PPD
// installed: an image printed with the distribution's image filter, the same
// to a file-output queue, an API-mode job whose bands travel through the
// spool file to the filter, raster jobs of several pages, and jobs cancelled,
// stopped or killed while the filter reads their raster.
#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The page log's line of a job ("printer user job-id [time] total pages ..."),
// empty when it has none.
std::string pageLogEntry(const char* queue, int job) {
  std::istringstream log(logText("page_log"));
  std::string entry;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string printer, user, id;
    fields >> printer >> user >> id;
    if (printer == queue && id == std::to_string(job)) entry = line;
  }
  return entry;
}

// What the print system says of a job beside its state: the last message
// its filters gave (job-printer-state-message).
std::string jobMessage(int job) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "job-printer-state-message");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* attribute = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
  std::string text = attribute ? ippGetString(attribute, 0, nullptr) : "";
  ippDelete(response);
  return text;
}

// The page log counts the job: one page, printed three times by the printer.
TEST_F(PrintServer, ThePageLogCountsThePrintedJob) {
  const int job = printImage("Vemra", "counted", {{"copies", "3"}});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED);
  const std::string entry = pageLogEntry("Vemra", job);
  EXPECT_NE(entry.find("] total 3 "), std::string::npos) << entry;
}

// The printer prints the copies: the print system renders the page once, so
// the filter sees one page, and the count reaches the printer.
TEST_F(PrintServer, CopiesAreRenderedOnceAndPrintedByThePrinter) {
  const int job = printImage("Vemra", "copies", {{"copies", "20"}});
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED);
  EXPECT_EQ(jobMessage(job).find("only page"), std::string::npos) << jobMessage(job);
  const auto walked = vemra::testing::walkStream(received("Vemra", job));
  ASSERT_EQ(walked.error, "");
  EXPECT_EQ(walked.find(0x05)->body[0] * 256 + walked.find(0x05)->body[1], 20);
  EXPECT_NE(pageLogEntry("Vemra", job).find("] total 20 "), std::string::npos) << pageLogEntry("Vemra", job);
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

// A raster document for the 7x8 platen: pages of 300 x 1300 pixels placed at
// its top left.
fs::path writeRasterDocument(const std::string& name, unsigned pages) {
  vemra::testing::RasterSpec spec = vemra::testing::placedPage(300, 1300, 0);
  spec.pages = pages;
  const fs::path path = fs::temp_directory_path() / ("vemra-raster-" + std::to_string(::getpid()) + "-" + name);
  vemra::testing::writeTestRaster(path, spec);
  return path;
}

int printDocument(const char* queue, const fs::path& document, const char* format) {
  cups_option_t* options = nullptr;
  int count = cupsAddOption("PageSize", "7x8", 0, &options);
  count = cupsAddOption("QoResolution", "1206dpi", count, &options);
  count = cupsAddOption("document-format", format, count, &options);
  const int job = cupsPrintFile(queue, document.c_str(), "raster", count, options);
  cupsFreeOptions(count, options);
  return job;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  for (auto waited = std::chrono::milliseconds(0); waited < bound; waited += 50ms) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// A job of several pages prints its first; the job's state says that the
// others were not printed, and the page log counts the one page.
TEST_F(PrintServer, AJobOfSeveralPagesSaysThatOnlyItsFirstWasPrinted) {
  const fs::path document = writeRasterDocument("three.ras", 3);
  const int job = printDocument("Vemra", document, "application/vnd.cups-raster");
  fs::remove(document);
  ASSERT_GT(job, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra", job), IPP_JSTATE_COMPLETED);
  EXPECT_EQ(jobMessage(job), "only page 1 of 3 was printed");
  EXPECT_EQ(vemra::testing::walkStream(received("Vemra", job)).error, "");
  EXPECT_NE(pageLogEntry("Vemra", job).find("] total 1 "), std::string::npos) << pageLogEntry("Vemra", job);
}

// A raster job held by the tests' own filter (with-cupsd.sh) after its
// first 400 lines, while our filter waits for the rest.
class HeldJob {
 public:
  explicit HeldJob(const char* queue) {
    const fs::path raster = writeRasterDocument("held.ras", 1);
    document_ = fs::temp_directory_path() / ("vemra-held-" + std::to_string(::getpid()));
    {
      std::ofstream out(document_, std::ios::binary);
      out << "VEMRA-HELD " << 4 + 1796 + 400 * 300 * 3 << "\n";
      std::ifstream in(raster, std::ios::binary);
      out << in.rdbuf();
    }
    fs::remove(raster);
    id_ = printDocument(queue, document_, "application/vnd.vemra-held-raster");
    if (id_ > 0 && eventually([&] { return fs::exists(held() / (std::to_string(id_) + ".held")); })) {
      eventually([&] { return filterProcess() > 0; });
    }
  }
  ~HeldJob() {
    let();
    fs::remove(document_);
  }
  int id() const { return id_; }
  // Lets the held filter pass the rest on.
  void let() const {
    if (id_ > 0) std::ofstream(held() / (std::to_string(id_) + ".go")).put('\n');
  }
  // Our filter's process for this job once it catches SIGTERM (past its
  // set-up); 0 while there is none.
  pid_t filterProcess() const {
    const fs::path program = fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "serverbin" / "filter" / "VemraFilter";
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string queue, id;
      std::getline(cmdline, queue, '\0');
      std::getline(cmdline, id, '\0');
      if (id != std::to_string(id_)) continue;
      std::ifstream status(entry.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) {
          return static_cast<pid_t>(std::stol(entry.path().filename()));
        }
      }
    }
    return 0;
  }

 private:
  static fs::path held() { return std::getenv("VEMRA_CUPSD_HELD"); }
  fs::path document_;
  int id_ = 0;
};

// What a job that ended while its filter read its raster left: no print file
// in the cache folder, nothing in the print system's temporary folder, no
// document in its spool folder, and no whole print job at the printer.
void expectNothingLeft(const char* queue, int job) {
  const fs::path root = std::getenv("VEMRA_CUPSD_ROOT");
  const fs::path printFile = fs::path(std::getenv("VEMRA_CACHE_DIR")) / (std::to_string(job) + ".qovm");
  char document[16];
  std::snprintf(document, sizeof document, "d%05d-001", job);
  EXPECT_TRUE(eventually([&] { return !fs::exists(printFile) && !fs::exists(root / "spool" / document); }));
  EXPECT_TRUE(fs::is_empty(root / "spool" / "tmp"));
  EXPECT_NE(vemra::testing::walkStream(received(queue, job)).error, "");
}

// A cancel while the filter reads ends the job at once, as cancelled.
TEST_F(PrintServer, ACancelWhileTheFilterReadsEndsTheJob) {
  for (const char* queue : {"Vemra", "Vemra_FileOutput"}) {
    SCOPED_TRACE(queue);
    HeldJob held(queue);
    ASSERT_GT(held.id(), 0) << cupsLastErrorString();
    ASSERT_GT(held.filterProcess(), 0);
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, held.id(), 0), IPP_STATUS_OK) << cupsLastErrorString();
    EXPECT_EQ(waitForJob(queue, held.id()), IPP_JSTATE_CANCELED);
    // Ended by itself, long before the print system would kill it.
    EXPECT_TRUE(eventually([&] { return held.filterProcess() == 0; }, std::chrono::seconds(10)));
    expectNothingLeft(queue, held.id());
  }
}

// A termination signal that does not come from a cancel (a shutdown, an
// operator) stops the filter while it reads: the print system stops the job,
// whose state gives the reason, instead of counting it as printed.
TEST_F(PrintServer, ATerminationWhileTheFilterReadsStopsTheJob) {
  for (const char* queue : {"Vemra", "Vemra_FileOutput"}) {
    SCOPED_TRACE(queue);
    HeldJob held(queue);
    ASSERT_GT(held.id(), 0) << cupsLastErrorString();
    const pid_t filter = held.filterProcess();
    ASSERT_GT(filter, 0);
    ASSERT_EQ(::kill(filter, SIGTERM), 0);
    EXPECT_TRUE(eventually([&] { return held.filterProcess() == 0; }, std::chrono::seconds(10)));
    held.let();
    EXPECT_EQ(waitForJob(queue, held.id(), IPP_JSTATE_STOPPED), IPP_JSTATE_STOPPED);
    EXPECT_EQ(jobMessage(held.id()).rfind("the job was stopped by a termination signal", 0), 0u)
        << jobMessage(held.id());
    const std::string pages = pageLogEntry(queue, held.id());
    EXPECT_TRUE(pages.empty() || pages.find("] total 0 ") != std::string::npos) << pages;
    // A stopped job keeps its document for a restart, until it is cancelled.
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, held.id(), 0), IPP_STATUS_OK) << cupsLastErrorString();
    expectNothingLeft(queue, held.id());
  }
}

// A file-output job killed while its filter reads leaves its unfinished print
// file (mode 0600) behind; the next file-output job removes it.
TEST_F(PrintServer, AFileOutputJobRemovesThePrintFileOfAKilledOne) {
  const fs::path cache = std::getenv("VEMRA_CACHE_DIR");
  fs::path left;
  {
    HeldJob held("Vemra_FileOutput");
    ASSERT_GT(held.id(), 0) << cupsLastErrorString();
    left = cache / (std::to_string(held.id()) + ".qovm");
    ASSERT_TRUE(eventually([&] { return fs::exists(left); }));
    ASSERT_EQ(::kill(held.filterProcess(), SIGKILL), 0);
    held.let();
    // The print system takes a filter killed by a signal for one that ended
    // well: the job is "completed".
    waitForJob("Vemra_FileOutput", held.id(), IPP_JSTATE_STOPPED);
  }
  ASSERT_TRUE(fs::exists(left));
  EXPECT_EQ(fs::status(left).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path document = writeRasterDocument("next.ras", 1);
  const int next = printDocument("Vemra_FileOutput", document, "application/vnd.cups-raster");
  fs::remove(document);
  ASSERT_GT(next, 0) << cupsLastErrorString();
  ASSERT_EQ(waitForJob("Vemra_FileOutput", next), IPP_JSTATE_COMPLETED);
  EXPECT_FALSE(fs::exists(left));
  const fs::path printed = cache / (std::to_string(next) + ".qovm");
  EXPECT_EQ(fs::status(printed).permissions(), fs::perms::all);
  fs::remove(printed);
}

// The filter keeps its temporary data in the folder the print system gives
// it: where that folder is closed to it, the job fails and says why.
TEST_F(PrintServer, TemporaryDataStaysInThePrintSystemsTemporaryFolder) {
  const fs::path temporary = fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "spool" / "tmp";
  const fs::perms before = fs::status(temporary).permissions();
  fs::permissions(temporary, fs::perms::owner_all);
  const fs::path document = writeRasterDocument("closed.ras", 1);
  const int job = printDocument("Vemra", document, "application/vnd.cups-raster");
  fs::remove(document);
  const ipp_jstate_t state = job > 0 ? waitForJob("Vemra", job, IPP_JSTATE_STOPPED) : IPP_JSTATE_PENDING;
  fs::permissions(temporary, before);
  ASSERT_GT(job, 0) << cupsLastErrorString();
  EXPECT_EQ(state, IPP_JSTATE_STOPPED);
  EXPECT_EQ(jobMessage(job), "cannot open the print job: no temporary data can be kept in " + temporary.string() +
                                 "/: Permission denied (-1406)");
  cupsCancelJob2(CUPS_HTTP_DEFAULT, "Vemra", job, 0);
}

}  // namespace
