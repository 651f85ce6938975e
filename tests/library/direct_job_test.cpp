// Direct-mode print jobs through the library's C interface: the caller's own
// output file (staged and put in place whole, or streamed into a device or
// FIFO), a print file for the viewer (published with mode 0777 when
// complete), bands with a gap between them, and opens and jobs that fail
// without leaving files behind or removing what stood at the path.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "library/small_page_option.h"
#include "pipeline/scoped_variable.h"
#include "printfile/bounded_run.h"
#include "pipeline/viewer_process_table.h"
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
  // What the job's folder holds: each name with its kind and device numbers,
  // a link's target, a file's bytes.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder_)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev);
      if (S_ISREG(st.st_mode)) {
        const auto bytes = bytesOf(e.path());
        what += " " + std::string(bytes.begin(), bytes.end());
      } else if (S_ISLNK(st.st_mode)) {
        what += " -> " + fs::read_symlink(e.path()).string();
      }
      out[e.path().lexically_relative(folder_).string()] = what;
    }
    return out;
  }
  // The names in the job's folder, but for the cache folder's.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) {
      if (e.path().filename() != "cache") out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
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

// The caller's file keeps its mode when the print file replaces it; a link
// at the path is replaced by the print file, never written through; an open
// that fails leaves what stood at the path.
TEST_F(DirectJob, TheCallersFileKeepsItsModeALinkIsReplacedAndAFailedOpenLeavesWhatWasThere) {
  const fs::path existing = folder_ / "existing.qovm", link = folder_ / "link.qovm";
  std::ofstream(existing) << "old";
  ::chmod(existing.c_str(), 0640);
  fs::create_symlink(existing, link);
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(existing)), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);
  EXPECT_EQ(modeOf(existing), 0640u);
  EXPECT_EQ(vemra::testing::walkStream(bytesOf(existing)).error, "");
  const auto printed = bytesOf(existing);
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(link)), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  EXPECT_EQ(vemra::testing::walkStream(bytesOf(link)).error, "");
  EXPECT_EQ(bytesOf(existing), printed) << "written through the link";

  // A driver folder without tables: the page pipeline cannot open.
  fs::create_directories(folder_ / "empty-driver");
  const ScopedVariable driver("VEMRA_DRIVER_DIR", (folder_ / "empty-driver").string() + "/");
  const fs::path fresh = folder_ / "fresh.qovm";
  EXPECT_LT(QZOpenPrinter(&job, "Vemra", optionTo(fresh)), 0);
  EXPECT_EQ(job, nullptr);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_LT(QZOpenPrinter(&job, "Vemra", optionTo(existing)), 0);
  EXPECT_EQ(bytesOf(existing), printed);
  EXPECT_EQ(names(), (std::vector<std::string>{"empty-driver", "existing.qovm", "link.qovm"}));
}

// A job whose output stops taking bytes part way (a file that may not grow
// past 4 KiB, a FIFO whose reader goes after 100 bytes, the full device)
// fails when its page is written at close, and leaves the path as it stood:
// a file, a link, nothing; a FIFO or a device node the job streamed into
// stays, and so does a link to a device. A folder or a socket is refused at
// open.
TEST_F(DirectJob, AFailedJobLeavesWhatStoodAtItsPath) {
  struct Target {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  std::vector<Target> targets = {
      {"a new name", [](const fs::path&) {}},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "old"; }},
      {"a link to a file",
       [&](const fs::path& p) {
         std::ofstream(folder_ / "target") << "old";
         fs::create_symlink(folder_ / "target", p);
       }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
  };
  if (::geteuid() == 0) {
    // The full device's numbers: every write fails.
    targets.push_back({"a device node",
                       [](const fs::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); }});
    targets.push_back({"a link to a device node",
                       [&](const fs::path& p) {
                         ASSERT_EQ(::mknod((folder_ / "device").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
                         fs::create_symlink(folder_ / "device", p);
                       }});
  }
  const fs::path out = folder_ / "out.qovm";
  for (const Target& target : targets) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    target.make(out);
    const auto before = snapshot();
    // A reader that takes a little of the FIFO and goes (opened first: a
    // FIFO nobody reads fails the job's open at once). It is a process of
    // its own, made before the job's: a process forked while another thread
    // of the test starts up may find a lock of the sanitizer's held for good.
    pid_t reader = -1;
    if (fs::is_fifo(out)) {
      const int end = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(end, 0);
      // A pipe of one page: a few lines of the job fill it.
      ASSERT_GT(::fcntl(end, F_SETPIPE_SZ, 4096), 0);
      reader = ::fork();
      if (reader == 0) {
        char bytes[100];
        std::size_t got = 0;
        for (int wait = 0; got < sizeof bytes && wait < 5000; ++wait) {
          const ssize_t n = ::read(end, bytes, sizeof bytes - got);
          if (n > 0) {
            got += static_cast<std::size_t>(n);
          } else {
            ::usleep(1000);
          }
        }
        ::_exit(0);
      }
      ::close(end);
      ASSERT_GT(reader, 0);
    }
    const int result = vemra::testing::runBounded(
        [&] {
          ::signal(SIGPIPE, SIG_IGN);
          QZPrintJob* job = nullptr;
          if (const int opened = QZOpenPrinter(&job, "Vemra", optionTo(out)); opened < 0) return opened;
          // Lines that do not pack: about 28 KB, more than the stream's
          // buffer and the pipe hold.
          std::vector<std::uint8_t> band(std::size_t(kDirectPageWidth) * 8 * 3);
          for (std::size_t i = 0; i < band.size(); ++i) band[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
          const int r = QZProcessImage(job, QZ_PACK_SIZE(kDirectPageWidth, 8), band.data(), 0);
          const int closed = QZClosePrinter(job);
          return r < 0 ? r : closed;
        },
        60, 4096);
    if (reader > 0) ::waitpid(reader, nullptr, 0);
    EXPECT_LT(result, 0) << target.what;
    EXPECT_NE(result, vemra::testing::kStopped) << target.what;
    EXPECT_EQ(snapshot(), before) << target.what;
  }
  // Not a file to write nor a stream to write into: a folder (refused by the
  // option's own check) and a socket.
  fs::create_directories(folder_ / "folder.qovm");
  QZPrintJob* job = nullptr;
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(folder_ / "folder.qovm")), VEMRA_OPTION_OUTPUT_PATH);
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.qovm"));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder_ / "socket.qovm").c_str());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(folder_ / "socket.qovm")), QZ_JOB_FILE_NOT_CREATED);
  EXPECT_TRUE(fs::is_socket(folder_ / "socket.qovm"));
  ::close(socket);
}

// Every name the folder takes, up to 255 bytes, is a print file's; nothing
// else is left beside it. (The option holds a path of at most 259 bytes: a
// name that long is given within the folder the program works in.)
TEST_F(DirectJob, APrintFileTakesEveryNameLengthTheFolderTakes) {
  const fs::path working = fs::current_path();
  fs::current_path(folder_);
  for (const std::size_t bytes : {240u, 250u, 255u}) {
    for (const bool stood : {false, true}) {
      if (stood && bytes != 255) continue;
      const fs::path out = std::string(bytes - 5, 'p') + ".qovm";
      if (stood) std::ofstream(out) << "old";
      QZPrintJob* job = nullptr;
      ASSERT_EQ(QZOpenPrinter(&job, "Vemra", optionTo(out)), 0) << bytes;
      EXPECT_EQ(QZClosePrinter(job), 0) << bytes;
      EXPECT_EQ(vemra::testing::walkStream(bytesOf(out)).error, "") << bytes;
      EXPECT_EQ(names(), (std::vector<std::string>{out.string()})) << bytes;
      fs::remove(out);
    }
  }
  fs::current_path(working);
}

// A file-output queue: the print file appears in the cache folder with mode
// 0777, which the viewer waits for, only when the job is complete.
TEST_F(DirectJob, AViewerPrintFileIsPublishedWithMode0777WhenComplete) {
  vemra::testing::ViewerProcessTable processes(folder_);
  processes.startViewer();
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
