// API-mode print jobs through the library's C interface: bands spooled into
// the cache folder with the mode handshake under the job's lock, cut to the
// page and in order, composed on white for colour-only ink, the end record
// written on close, and a job the filter gave up on told to the client.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/small_page_option.h"
#include "pipeline/scoped_variable.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;

_VEMRA_OPTION validOption(std::uint8_t ink = VEMRA_INK_COLOR_ONLY) {
  return vemra::testing::smallPageOption("/home/user/shirt.png", ink, VEMRA_RESOLUTION_1212);
}

constexpr int kJobPageWidth = vemra::testing::kSmallPageWidth;
constexpr int kHeight = vemra::testing::kSmallPageHeight;

class ApiJob : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vemra-api-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    ::setenv("VEMRA_CACHE_DIR", folder_.c_str(), 1);
    // No print server answers here: the submission fails and the spool file
    // goes; tests that read it keep a second name of it (keepSpool).
    ::setenv("CUPS_SERVER", (folder_ / "no-such-server.sock").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VEMRA_CACHE_DIR");
    ::unsetenv("CUPS_SERVER");
    fs::remove_all(folder_);
  }
  std::vector<fs::path> spoolFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(folder_))
      for (const auto& e : fs::directory_iterator(folder_))
        if (e.path().extension() == ".tmp") files.push_back(e.path());
    return files;
  }
  // A second name of the job's spool file, which outlives the job's removing it.
  fs::path keepSpool() const {
    const auto files = spoolFiles();
    if (files.size() != 1) return {};
    const fs::path kept = folder_ / "kept-spool";
    fs::create_hard_link(files[0], kept);
    return kept;
  }
  static std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::int32_t> headAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::vector<std::int32_t> head(4);
    std::memcpy(head.data(), bytes.data() + offset, 16);
    return head;
  }
  fs::path folder_;
};

TEST_F(ApiJob, BandsAreSpooledCutToThePageAndEndedByZeros) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  ASSERT_EQ(spoolFiles().size(), 1u);
  const fs::path spool = keepSpool();
  // Empty, so complete: the filter may open it and wait for the bands.
  EXPECT_EQ(fs::status(spool).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 10 * 4);
  for (std::size_t i = 0; i < band.size(); i += 4) {
    band[i] = 0;        // black at half alpha composes to 128 on white
    band[i + 1] = 255;
    band[i + 2] = 100;
    band[i + 3] = 128;
  }
  // Ten lines from -4: six lines from line 0.
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), -4, false), 0);
  EXPECT_EQ(fs::status(spool).permissions() & fs::perms::others_read, fs::perms::others_read);
  // Wholly outside the page: ignored.
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), kHeight, false), 0);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), -10, false), 0);
  // Running past the bottom: cut to the page.
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), kHeight - 3, false), 0);
  // Shapes that do not fit the page, and RGB bands, which cannot be spooled.
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth - 1, 10), band.data(), 0, false), QZ_JOB_BAND_OUTSIDE_PAGE);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 0), band.data(), 0, false), QZ_JOB_BAND_OUTSIDE_PAGE);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, kHeight + 1), band.data(), 0, false),
            QZ_JOB_BAND_OUTSIDE_PAGE);
  EXPECT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 0), QZ_JOB_NO_PIPELINE);

  EXPECT_EQ(QZClosePrinter(job), QZ_JOB_SUBMIT_FAILED);

  const auto bytes = bytesOf(spool);
  const std::size_t first = 16 + std::size_t(kJobPageWidth) * 6 * 4;
  const std::size_t second = 16 + std::size_t(kJobPageWidth) * 3 * 4;
  ASSERT_EQ(bytes.size(), first + second + 32);
  EXPECT_EQ(headAt(bytes, 0), (std::vector<std::int32_t>{kJobPageWidth, 6, 4, 0}));
  EXPECT_EQ(headAt(bytes, first), (std::vector<std::int32_t>{kJobPageWidth, 3, 4, kHeight - 3}));
  // Colour-only ink: composed on white, opaque.
  EXPECT_EQ(bytes[16], 255 - 255 * 128 / 255);
  EXPECT_EQ(bytes[17], 255);
  EXPECT_EQ(bytes[18], 255 - 155 * 128 / 255);
  EXPECT_EQ(bytes[19], 255);
  EXPECT_TRUE(std::all_of(bytes.end() - 32, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ApiJob, WhiteInkKeepsAlphaAndFixesPureWhiteOnlyWhenAsked) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption(VEMRA_INK_WHITE_COLOR)), 0);
  const fs::path spool = keepSpool();
  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 4 * 2, 255);
  band[3] = 7;
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 1), band.data(), 0, true), 0);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 1), band.data() + kJobPageWidth * 4, 1, false), 0);
  QZClosePrinter(job);
  const auto bytes = bytesOf(spool);
  EXPECT_EQ((std::vector<int>{bytes[16], bytes[17], bytes[18], bytes[19]}), (std::vector<int>{254, 254, 254, 7}));
  const std::size_t secondPixels = 16 + std::size_t(kJobPageWidth) * 4 + 16;
  EXPECT_EQ(bytes[secondPixels], 255);
}

TEST_F(ApiJob, StaleSpoolFilesAreRemovedWhenAJobOpens) {
  fs::create_directories(folder_);
  const fs::path stale = folder_ / "100.tmp", fresh = folder_ / "200.tmp", other = folder_ / "100.qovm";
  for (const auto& p : {stale, fresh, other}) std::ofstream(p) << "x";
  const std::time_t twoDaysAgo = std::time(nullptr) - 2 * 86400;
  const struct utimbuf old {twoDaysAgo, twoDaysAgo};
  ::utime(stale.c_str(), &old);
  ::utime(other.c_str(), &old);
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  QZClosePrinter(job);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(ApiJob, NullHandlesAndInvalidOptionsGiveTheirCodes) {
  std::uint8_t pixel[4] = {};
  EXPECT_EQ(QZProcessImage(nullptr, QZ_PACK_SIZE(1, 1), pixel, 0), QZ_JOB_NULL_HANDLE);
  EXPECT_EQ(QZProcessImage_RGBA(nullptr, QZ_PACK_SIZE(1, 1), pixel, 0, false), QZ_JOB_NULL_HANDLE);
  EXPECT_EQ(QZClosePrinter(nullptr), QZ_JOB_CLOSE_FAILED);
  _VEMRA_OPTION bad = validOption();
  bad.copies = 0;
  QZPrintJob* job = reinterpret_cast<QZPrintJob*>(1);
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra", bad), VEMRA_OPTION_COPIES);
  EXPECT_EQ(job, nullptr);
  EXPECT_TRUE(spoolFiles().empty());
  EXPECT_EQ(QZOpenPrinterFile(&job, nullptr, validOption()), QZ_JOB_FILE_NOT_CREATED);
}

// A C client may pass no pixels: an RGBA band without them is refused in
// either mode instead of being read through a null pointer; an RGB band
// without them stays a run of blank lines, also when cut at the page's top.
TEST_F(ApiJob, BandsWithoutPixels) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  const fs::path spool = keepSpool();
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 2), nullptr, 0, false), QZ_JOB_NULL_HANDLE);
  QZClosePrinter(job);
  const auto spooled = bytesOf(spool);
  EXPECT_EQ(spooled.size(), 32u);  // the end record alone

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), std::fclose);
  ASSERT_EQ(QZOpenPrinterFile(&job, stream.get(), validOption()), 0);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 2), nullptr, 0, true), QZ_JOB_NULL_HANDLE);
  EXPECT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kJobPageWidth, 4), nullptr, -2), 0);
  EXPECT_EQ(QZClosePrinter(job), 0);
}

// The viewer is looked up in the process table; the test hands one of its
// own, so that a VemraFileViewer running on the machine (a user's desktop)
// makes no difference: without a live viewer no file is made, with one the
// job opens.
TEST_F(ApiJob, AFileOutputQueueNeedsTheViewerBeforeAnyFileIsMade) {
  const fs::path table = fs::temp_directory_path() / ("vemra-proc-" + std::to_string(::getpid()));
  fs::remove_all(table);
  fs::create_directories(table);
  const vemra::testing::ScopedVariable proc("VEMRA_PROC_DIR", table.string());
  auto process = [&](const std::string& pid, char state) {
    fs::create_directories(table / pid);
    std::ofstream(table / pid / "comm") << "VemraFileViewer\n";
    std::ofstream(table / pid / "stat") << pid << " (VemraFileViewer) " << state << " 1 1 1 0 -1\n";
  };
  QZPrintJob* job = nullptr;
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra_FileOutput", validOption()), QZ_JOB_VIEWER_NOT_RUNNING);
  process("4242", 'Z');  // a viewer that has ended
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra_FileOutput", validOption()), QZ_JOB_VIEWER_NOT_RUNNING);
  EXPECT_TRUE(!fs::exists(folder_) || fs::is_empty(folder_));
  process("4243", 'S');
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra_FileOutput", validOption()), 0);
  EXPECT_EQ(QZClosePrinter(job), 0);
  fs::remove_all(table);
}

// The print system never took the job: no one will read the spool file, so
// it goes, and the reason is told.
TEST_F(ApiJob, AFailedSubmissionRemovesTheSpoolFileAndTellsWhy) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 4 * 4, 200);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 4), band.data(), 0, false), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(QZClosePrinter(job), QZ_JOB_SUBMIT_FAILED);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(spoolFiles().empty());
  EXPECT_NE(told.find("VemraApi: the job for queue Vemra was not submitted: "), std::string::npos) << told;
}

// Where the spool file stands while a record is written, seen from inside the
// failing write.
volatile std::sig_atomic_t modeDuringWrite = 0;
char spoolPathForSignal[512];
void noteSpoolMode(int) {
  struct stat info {};
  if (::stat(spoolPathForSignal, &info) == 0) modeDuringWrite = static_cast<int>(info.st_mode & 07777);
}

// A record that could not be written whole is kept as the job's failure:
// later records would stand behind a broken one, and close reports it. While
// it was written, nobody else could open the file for writing or read it.
TEST_F(ApiJob, AFailedAppendFailsTheJobAndTheRecordWasTheOwnersAlone) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  const fs::path spool = spoolFiles().at(0);
  std::snprintf(spoolPathForSignal, sizeof spoolPathForSignal, "%s", spool.c_str());
  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 100 * 4, 90);
  ASSERT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 0, false), 0);

  // The next record passes the file-size limit half way.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct sigaction note {}, previous {};
  note.sa_handler = noteSpoolMode;
  ::sigaction(SIGXFSZ, &note, &previous);
  struct rlimit small = saved;
  small.rlim_cur = fs::file_size(spool) + 100000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const int failed = QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 100), band.data(), 10, false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(failed, QZ_JOB_PROCESSING_FAILED);
  EXPECT_EQ(modeDuringWrite, 0200);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 110, false), QZ_JOB_PROCESSING_FAILED);
  EXPECT_EQ(QZClosePrinter(job), QZ_JOB_PROCESSING_FAILED);
  EXPECT_TRUE(spoolFiles().empty());
}

// Whether someone holds a write lock on the file, as the filter asks it.
bool writerHoldsLock(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type == F_WRLCK;
  ::close(fd);
  return held;
}

// The filter waits for the bands as long as the job holds its spool file:
// from open, before the first band, to close.
TEST_F(ApiJob, TheJobHoldsItsSpoolFileFromOpenToClose) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  const fs::path spool = keepSpool();
  EXPECT_TRUE(writerHoldsLock(spool));
  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 4 * 4, 200);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 4), band.data(), 0, false), 0);
  EXPECT_TRUE(writerHoldsLock(spool));
  QZClosePrinter(job);
  EXPECT_FALSE(writerHoldsLock(spool));
}

// The filter removes the spool file when the print system gives up on the
// job (a cancel, a failed filter): the client learns it from its next call,
// and its close leaves alone a file that has taken the name since.
TEST_F(ApiJob, AJobTheFilterGaveUpOnTellsTheClient) {
  for (const bool bandAfter : {true, false}) {
    SCOPED_TRACE(bandAfter ? "a band after it" : "close after it");
    QZPrintJob* job = nullptr;
    ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
    const fs::path spool = spoolFiles().at(0);
    std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 4 * 4, 200);
    ASSERT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 4), band.data(), 0, false), 0);
    fs::remove(spool);
    std::ofstream(spool) << "another job's";
    if (bandAfter) {
      EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 4), band.data(), 4, false), QZ_JOB_GIVEN_UP);
    }
    EXPECT_EQ(QZClosePrinter(job), QZ_JOB_GIVEN_UP);
    std::ifstream other(spool);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "another job's");
    fs::remove(spool);
  }
}

// Bands go top to bottom in API mode too: the filter would refuse a spool
// record above the last one's end after the client was told 0.
TEST_F(ApiJob, ABandAboveTheNextLineIsRefusedBeforeItIsSpooled) {
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", validOption()), 0);
  const fs::path spool = keepSpool();
  std::vector<std::uint8_t> band(std::size_t(kJobPageWidth) * 10 * 4, 200);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 20, false), 0);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 0, false), QZ_JOB_BAND_OUTSIDE_PAGE);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 25, false), QZ_JOB_BAND_OUTSIDE_PAGE);
  EXPECT_EQ(QZProcessImage_RGBA(job, QZ_PACK_SIZE(kJobPageWidth, 10), band.data(), 30, false), 0);
  QZClosePrinter(job);
  const auto bytes = bytesOf(spool);
  const std::size_t record = 16 + std::size_t(kJobPageWidth) * 10 * 4;
  ASSERT_EQ(bytes.size(), 2 * record + 32);
  EXPECT_EQ(headAt(bytes, 0)[3], 20);
  EXPECT_EQ(headAt(bytes, record)[3], 30);
}

TEST(PrintJobQueries, StubsAndVersion) {
  EXPECT_EQ(QZCheckStatus(), 0);
  EXPECT_EQ(VemraCheckStatus(), 0);
  EXPECT_EQ(GetInfoVersion(), 4);
}

}  // namespace
