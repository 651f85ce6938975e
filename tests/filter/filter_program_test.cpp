// VemraFilter run by hand, as the print system runs it: exit statuses and
// diagnostics for bad arguments, PPDs, options, raster and spool input, and a
// good page that comes out as a sound print-data stream.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filter/test_images.h"
#include "pipeline/stream_walker.h"

// Sanitizers take more address space for their shadow memory than a limit
// on it that a test sets leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEMRA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEMRA_TEST_SANITIZED 1
#endif
#endif
#ifndef VEMRA_TEST_SANITIZED
#define VEMRA_TEST_SANITIZED 0
#endif

namespace {

namespace fs = std::filesystem;

struct FilterRun {
  int status = -1;  // exit status, 8 bits
  std::string errors;
  std::vector<std::uint8_t> output;
  int feederStatus = -1;  // exit status of the command that fed standard input, when one did
};

// How a run is set up beyond its arguments.
struct RunSetup {
  std::string ppd = VEMRA_PPD;
  std::string queue = "Vemra";
  std::string feeder;       // a shell command whose output is standard input; else /dev/null
  std::string environment;  // more VAR=value words
  std::string limits;       // shell commands run before the filter (ulimit, trap)
};

// The user running the tests: API-mode jobs must be this user's.
std::string currentUser() {
  const passwd* user = ::getpwuid(::getuid());
  return user ? user->pw_name : "root";
}

class FilterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vemra-filter-run-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cache");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the filter with the given arguments after the program name; stdin
  // is the input file, or empty.
  FilterRun run(const std::string& arguments, const std::string& ppd = VEMRA_PPD, const std::string& stdinFile = "/dev/null",
          const std::string& queue = "Vemra") {
    RunSetup setup;
    setup.ppd = ppd;
    setup.queue = queue;
    setup.feeder = "cat '" + stdinFile + "'";
    return run(arguments, setup);
  }
  FilterRun run(const std::string& arguments, const RunSetup& setup) {
    const fs::path out = dir_ / "out", err = dir_ / "err", fed = dir_ / "fed";
    const std::string filter = "(" + setup.limits + " PPD='" + setup.ppd + "' VEMRA_CACHE_DIR='" +
                               (dir_ / "cache").string() + "/' " + setup.environment + " exec -a '" + setup.queue +
                               "' '" VEMRA_FILTER_PROGRAM "' " + arguments + " > '" + out.string() + "' 2> '" +
                               err.string() + "')";
    const std::string feeder = setup.feeder.empty() ? "cat /dev/null" : setup.feeder;
    // The feeder's status tells whether the filter left it writing into a closed pipe.
    const std::string command = feeder + " | " + filter + "; status=$?; echo ${PIPESTATUS[0]} > '" + fed.string() +
                                "'; exit $status";
    const int raw = std::system(("bash -c \"" + escape(command) + "\"").c_str());
    FilterRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err), o(out, std::ios::binary), f(fed);
    result.errors.assign(std::istreambuf_iterator<char>(e), {});
    result.output.assign(std::istreambuf_iterator<char>(o), {});
    f >> result.feederStatus;
    return result;
  }
  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$') out += '\\';
      out += c;
    }
    return out;
  }
  fs::path raster(const vemra::testing::RasterSpec& spec) {
    const fs::path path = dir_ / "page.ras";
    vemra::testing::writeTestRaster(path, spec);
    return path;
  }
  static int low8(int code) { return code & 0xFF; }

  fs::path dir_;
};

constexpr const char* kPage = "'PageSize=7x8 QoResolution=1206dpi'";

TEST_F(FilterProgram, AGoodPageBecomesASoundStream) {
  const fs::path page = raster({});
  const FilterRun r = run(std::string("7 user 'shirt job' 2 ") + kPage + " '" + page.string() + "'");
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto walked = vemra::testing::walkStream(r.output);
  EXPECT_EQ(walked.error, "");
  ASSERT_NE(walked.find(0x22), nullptr);
  EXPECT_EQ(std::string(walked.find(0x22)->body.begin(), walked.find(0x22)->body.begin() + 9), "shirt job");
  ASSERT_NE(walked.find(0x05), nullptr);
  EXPECT_EQ(walked.find(0x05)->body[1], 2);
  // One page, two copies, for the print system's page log; nothing left out.
  EXPECT_NE(r.errors.find("PAGE: 1 2\n"), std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("WARNING:"), std::string::npos) << r.errors;
}

// A job of several pages prints its first and says in the job's state how
// many it had, here through the previous filter's pipe and compressed (the
// print-server test gives them in a file; a job of one page says nothing: see
// AGoodPageBecomesASoundStream). A queue added with the older PPD, under which
// the print system made the copies, gets each page once a copy.
TEST_F(FilterProgram, AJobOfSeveralPagesPrintsItsFirstAndSaysSo) {
  vemra::testing::RasterSpec three;
  three.pages = 3;
  vemra::testing::RasterSpec compressed = three;
  compressed.compressed = true;
  const fs::path manualCopies = dir_ / "manual-copies.ppd";
  {
    std::ifstream in(VEMRA_PPD);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string line = "*cupsManualCopies: False";
    ASSERT_NE(text.find(line), std::string::npos);
    text.replace(text.find(line), line.size(), "*cupsManualCopies: True");
    std::ofstream(manualCopies) << text;
  }
  struct Case {
    const char* name;
    vemra::testing::RasterSpec spec;
    const char* warning;
    std::string ppd = VEMRA_PPD;
    int copies = 2;
  };
  const Case cases[] = {
      {"three compressed pages", compressed, "WARNING: only page 1 of 3 was printed\n"},
      {"three copies of a page made by the print system", three, nullptr, manualCopies, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = raster(c.spec).string();
    RunSetup setup;
    setup.ppd = c.ppd;
    setup.feeder = "cat '" + page + "'";
    const std::string copies = std::to_string(c.copies);
    const FilterRun r = run("7 user title " + copies + " " + kPage, setup);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(vemra::testing::walkStream(r.output).error, "");
    EXPECT_NE(r.errors.find("PAGE: 1 " + copies + "\n"), std::string::npos) << r.errors;
    if (c.warning) {
      EXPECT_NE(r.errors.find(c.warning), std::string::npos) << r.errors;
    } else {
      EXPECT_EQ(r.errors.find("WARNING:"), std::string::npos) << r.errors;
    }
    EXPECT_EQ(r.feederStatus, 0);
  }
}

// A raster that runs past the platen's last line prints down to it, and the
// job's state says how many lines were left out.
TEST_F(FilterProgram, APageRunningPastThePlatenSaysWhatWasLeftOut) {
  // 300 x 400 pixels placed 4600 lines (552 points) down the 4800 lines of the
  // 7x8 platen.
  vemra::testing::RasterSpec placed = vemra::testing::placedPage(300, 400, 552);
  placed.pages = 2;  // and what the job left out comes in one line
  const FilterRun r = run(std::string("7 user title 1 ") + kPage + " '" + raster(placed).string() + "'");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(vemra::testing::walkStream(r.output).error, "");
  EXPECT_NE(r.errors.find("WARNING: only page 1 of 2 was printed; the page's last 200 lines run past the "
                          "platen's 4800 and were not printed\n"),
            std::string::npos)
      << r.errors;
}

TEST_F(FilterProgram, BadInputsGiveTheirExitStatuses) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string ppd;
    int status;
    const char* message;
  };
  const std::string good = raster({}).string();
  const std::string grey = (dir_ / "grey.ras").string();
  vemra::testing::writeTestRaster(grey, {4200, 300, CUPS_CSPACE_K, 8});
  const std::string wide = (dir_ / "wide.ras").string();
  vemra::testing::writeTestRaster(wide, {4201, 300});
  const std::string cut = (dir_ / "cut.ras").string();
  vemra::testing::writeTestRaster(cut, {4200, 1300, CUPS_CSPACE_RGB, 24, 700});
  const Case cases[] = {
      {"too few arguments", "1 user title 1", VEMRA_PPD, 1, "usage"},
      {"missing PPD", std::string("1 user title 1 ") + kPage + " " + good, "/nonexistent.ppd", 1, "PPD"},
      {"page size not offered", "1 user title 1 'PageSize=A4' " + good, VEMRA_PPD, low8(-1105), "-1105"},
      {"grey raster", std::string("1 user title 1 ") + kPage + " " + grey, VEMRA_PPD, 1, "RGB"},
      {"raster wider than the platen", std::string("1 user title 1 ") + kPage + " " + wide, VEMRA_PPD, 1, "wide"},
      {"cut raster", std::string("1 user title 1 ") + kPage + " " + cut, VEMRA_PPD, 1, "ends at line"},
      {"missing raster file", std::string("1 user title 1 ") + kPage + " /nonexistent.ras", VEMRA_PPD, 1,
       "Unable to open raster file"},
  };
  for (const Case& c : cases) {
    const FilterRun r = run(c.arguments, c.ppd);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << "\n" << r.errors;
  }
}

TEST_F(FilterProgram, NoSideImagedMeansNoOutput) {
  const FilterRun r = run(std::string("1 user title 1 'com.apple.print.PrintSettings.PMTotalSidesImaged..n.=0 "
                                "PageSize=7x8' ") + raster({}).string());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.output.empty());
}

TEST_F(FilterProgram, AFileOutputQueueWritesAPublishedPrintFileOnlyWhenTheJobSucceeds) {
  FilterRun r = run(std::string("41 user title 1 ") + kPage + " " + raster({}).string(), VEMRA_PPD, "/dev/null",
              "Vemra_FileOutput");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(r.output.empty());
  const fs::path file = dir_ / "cache" / "41.qovm";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::all);

  r = run(std::string("42 user title 1 ") + kPage + " " + raster({4200, 1300, CUPS_CSPACE_RGB, 24, 700}).string(),
          VEMRA_PPD, "/dev/null", "Vemra_FileOutput");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "42.qovm"));
}

TEST_F(FilterProgram, ASpoolFileCutShortFails) {
  // One record header of 10 lines with only half its pixels, readable, no
  // end, and no writer holding it.
  const fs::path spool = dir_ / "cache" / "555.tmp";
  auto writeSpool = [&] {
    std::ofstream out(spool, std::ios::binary);
    const std::int32_t head[4] = {4200, 10, 4, 0};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    const std::vector<char> pixels(4200 * 5 * 4, 0x40);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    out.close();
    fs::permissions(spool, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  writeSpool();
  const std::string options = " title 1 'PageSize=7x8 QoResolution=1206api QoJobID=555 QoReserved1=3 QoReserved2=-1'";
  FilterRun r = run("1 " + currentUser() + options);
  EXPECT_EQ(r.status, low8(-998)) << r.errors;
  EXPECT_NE(r.errors.find("ends inside a record: its writer is gone"), std::string::npos) << r.errors;
  EXPECT_FALSE(fs::exists(spool));  // the filter gave up on it: no one else reads it

  // Not the job's user's file (kept: it is not the job's), or a user this
  // system does not know.
  writeSpool();
  r = run("1 nobody" + options);
  EXPECT_EQ(r.status, low8(-998)) << r.errors;
  EXPECT_NE(r.errors.find("not to the job's user"), std::string::npos) << r.errors;
  EXPECT_TRUE(fs::exists(spool));
  r = run("1 no-such-user-here" + options);
  EXPECT_EQ(r.status, low8(-998)) << r.errors;
  EXPECT_NE(r.errors.find("not known"), std::string::npos) << r.errors;
}

// Through the print system the filter reads the previous filter's output from
// standard input: every way out must read it to its end, or the previous
// filter fails on the closed pipe and the print system stops the job.
TEST_F(FilterProgram, EveryWayOutReadsStandardInputToItsEnd) {
  const std::string page = raster({}).string();  // 3.7 MB, far more than a pipe holds
  fs::create_directories(dir_ / "blocked");
  std::ofstream(dir_ / "blocked" / "file") << "x";  // a cache folder inside a file cannot be made
  struct Case {
    const char* name;
    std::string options;
    std::string queue;
    std::string environment;
    int status;
  };
  const Case cases[] = {
      {"no side imaged", "'com.apple.print.PrintSettings.PMTotalSidesImaged..n.=0 PageSize=7x8'", "Vemra", "", 0},
      {"refused option", "'PageSize=16x21'", "Vemra", "", low8(-1105)},
      {"number out of range", "'PageSize=7x8 QoChoke=260'", "Vemra", "", 1},
      {"print file not made", kPage, "Vemra_FileOutput",
       "VEMRA_CACHE_DIR='" + (dir_ / "blocked" / "file" / "cache").string() + "/'", low8(-999)},
      {"a good page", kPage, "Vemra", "", 0},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.feeder = "cat '" + page + "'";
    setup.queue = c.queue;
    setup.environment = c.environment;
    const FilterRun r = run("3 user title 1 " + c.options, setup);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.errors;
    EXPECT_EQ(r.feederStatus, 0) << c.name << ": the previous filter met a closed pipe";
  }
}

// A number that its field cannot hold is refused by name instead of wrapping
// into another value (a choke of 260 would print as choke 4).
TEST_F(FilterProgram, NumbersOutOfTheirFieldsAreRefusedByName) {
  const FilterRun r = run("1 user title 1 'PageSize=7x8 QoResolution=1206dpi QoChoke=260' " + raster({}).string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("ERROR: the option QoChoke=260"), std::string::npos) << r.errors;
  EXPECT_TRUE(r.output.empty());
}

// The print data's last buffer leaves when the filter flushes standard output,
// or the print file for the viewer, at the end: when that write fails the job
// fails, and the page log does not count it.
TEST_F(FilterProgram, AFailedLastWriteFailsTheJob) {
  const std::string arguments = std::string("1 user title 1 ") + kPage + " " + raster({}).string();
  struct Case {
    const char* queue;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"Vemra", low8(-401), "cannot write the print data: File too large"},
      {"Vemra_FileOutput", low8(-999), "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    RunSetup setup;
    setup.queue = c.queue;
    const FilterRun whole = run(arguments, setup);
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const fs::path printFile = dir_ / "cache" / "1.qovm";
    const std::size_t size = whole.output.empty() ? fs::file_size(printFile) : whole.output.size();
    fs::remove(printFile);
    ASSERT_EQ(size % 2048, 0u);
    // Room for all but the last 1024 bytes, which only the final flush writes.
    setup.limits = "trap '' XFSZ; ulimit -f " + std::to_string(size / 1024 - 1) + ";";
    const FilterRun cut = run(arguments, setup);
    EXPECT_EQ(cut.status, c.status) << cut.errors;
    EXPECT_NE(cut.errors.find(c.message), std::string::npos) << cut.errors;
    EXPECT_EQ(cut.errors.find("PAGE:"), std::string::npos) << cut.errors;
    EXPECT_FALSE(fs::exists(printFile));
  }
}

// A failure says why beside its code: the system's reason for a write that
// the print data or a temporary stream could not make (a print file for the
// viewer parks its layers in temporary streams), or for memory.
TEST_F(FilterProgram, AFailureSaysWhyBesideItsCode) {
  const std::string page = raster({}).string();
  const std::string temporary = (dir_ / "temporary").string();
  fs::create_directories(temporary);
  struct Case {
    const char* name;
    std::string queue, limits, environment, options;
    std::string message;
  };
  std::vector<Case> cases = {
      {"print data past the file size limit", "Vemra", "trap '' XFSZ; ulimit -f 16;", "", kPage,
       "the print data could not be written: File too large ("},
      {"temporary data past the file size limit", "Vemra_FileOutput", "trap '' XFSZ; ulimit -f 16;",
       "TMPDIR='" + temporary + "'", kPage,
       "temporary data could not be kept in " + temporary + "/: File too large ("},
      {"no temporary folder", "Vemra", "", "TMPDIR='" + temporary + "/missing'", kPage,
       "no temporary data can be kept in " + temporary + "/missing/: No such file or directory (-1406)"},
  };
#if !VEMRA_TEST_SANITIZED
  // The largest platen at 1212 dpi needs more address space than this limit
  // gives, the program itself less.
  cases.push_back({"memory", "Vemra", "ulimit -v 81920;", "VEMRA_THREADS=1",
                   "'PageSize=14x16 QoResolution=1212dpi QoInk=WhiteColor'", "out of memory ("});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.queue = c.queue;
    setup.limits = c.limits;
    setup.environment = c.environment;
    const FilterRun r = run("1 user title 1 " + c.options + " " + page, setup);
    EXPECT_NE(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("ERROR: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
  EXPECT_TRUE(fs::is_empty(temporary));
}

// A filter started as the print system starts it, in the background: standard
// input from a descriptor, standard output to /dev/null, standard error into
// the file "err".
pid_t startFilter(const fs::path& dir, std::string queue, std::vector<std::string> arguments, int input) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("PPD", VEMRA_PPD, 1);
  ::setenv("VEMRA_CACHE_DIR", (dir / "cache").c_str(), 1);
  const int errFd = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int nullFd = ::open("/dev/null", O_RDWR);
  ::dup2(input >= 0 ? input : nullFd, 0);
  ::dup2(nullFd, 1);
  ::dup2(errFd, 2);
  std::vector<char*> argv{queue.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(VEMRA_FILTER_PROGRAM, argv.data());
  ::_exit(127);
}

// Whether the process catches SIGTERM (then it is past its set-up), or, with
// orIgnores, ignores it (then its print data are whole).
bool catchesTermination(pid_t pid, bool orIgnores = false) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    const bool caught = line.rfind("SigCgt:", 0) == 0, ignored = orIgnores && line.rfind("SigIgn:", 0) == 0;
    if ((caught || ignored) && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) return true;
  }
  return false;
}

// The wait status of the process once it ends within the time given; else it
// is killed and the result is empty.
std::optional<int> exitWithin(pid_t pid, std::chrono::milliseconds bound) {
  int status = 0;
  for (auto waited = std::chrono::milliseconds(0); waited < bound; waited += std::chrono::milliseconds(10)) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

std::string textOf(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A page of 1300 lines, 300 pixels wide at the 7x8 platen's top left.
vemra::testing::RasterSpec tallPage() { return vemra::testing::placedPage(300, 1300, 0); }

// A raster whose first bytes (by default the header and 400 lines of a
// tallPage) the previous filter has sent into the filter's pipe, holding back
// the rest: the filter waits for more, past its set-up, with its job open and
// its first band not yet whole.
class HeldRaster {
 public:
  HeldRaster(const fs::path& dir, const fs::path& raster, const std::string& queue, const std::string& jobId,
             std::size_t held = 4 + 1796 + 400 * 300 * 3) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = startFilter(dir, queue, {jobId, "user", "title", "1", "PageSize=7x8 QoResolution=1206dpi"}, fds[0]);
    ::close(fds[0]);
    writer_ = fds[1];
    std::ifstream in(raster, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    sent_ = std::min(held, bytes_.size());
    send(0, sent_);
    for (int i = 0; i < 1000; ++i) {
      int unread = 0;
      if (catchesTermination(pid_, true) && ::ioctl(writer_, FIONREAD, &unread) == 0 && unread == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~HeldRaster() {
    if (writer_ >= 0) ::close(writer_);
  }
  pid_t pid() const { return pid_; }
  // Sends the rest and closes the pipe; false when the filter no longer read it.
  bool sendTheRest() {
    const bool sent = send(sent_, bytes_.size());
    ::close(writer_);
    writer_ = -1;
    return sent;
  }

 private:
  // The filter takes the bytes as it goes: the write ends once it has.
  bool send(std::size_t from, std::size_t to) {
    const auto ignored = std::signal(SIGPIPE, SIG_IGN);
    while (from < to) {
      const ssize_t n = ::write(writer_, bytes_.data() + from, to - from);
      if (n <= 0) break;
      from += static_cast<std::size_t>(n);
    }
    std::signal(SIGPIPE, ignored);
    return from == to;
  }

  pid_t pid_ = -1;
  int writer_ = -1;
  std::vector<char> bytes_;
  std::size_t sent_ = 0;
};

// The print system stops a job with SIGTERM. A filter that waits for more of
// the previous filter's raster ends at once, removes its unfinished print file
// and fails the job: with 0 the print system would count the job as printed.
TEST_F(FilterProgram, ATerminationWhileTheRasterIsReadFailsTheJobAtOnce) {
  HeldRaster held(dir_, raster(tallPage()), "Vemra_FileOutput", "5");
  ASSERT_GT(held.pid(), 0);
  ASSERT_TRUE(fs::exists(dir_ / "cache" / "5.qovm"));
  ASSERT_EQ(::kill(held.pid(), SIGTERM), 0);
  const auto status = exitWithin(held.pid(), std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value()) << "the filter went on waiting for its input after SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), low8(-997));
  const std::string errors = textOf(dir_ / "err");
  EXPECT_NE(errors.find("ERROR: the job was stopped by a termination signal"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("PAGE:"), std::string::npos) << errors;
  EXPECT_TRUE(fs::is_empty(dir_ / "cache"));
}

// Once the print data is whole a termination is ignored: the pages after the
// first are still read to their end, so that the previous filter, which the
// print system ends too when it cancels the job, never meets a closed pipe.
TEST_F(FilterProgram, ATerminationAfterThePrintDataIsWholeStillReadsTheRest) {
  vemra::testing::RasterSpec twoPages = tallPage();
  twoPages.pages = 2;
  const fs::path pages = raster(twoPages);
  // The first page whole, and the second page's header and 100 lines.
  const std::size_t page = 1796 + 1300 * 300 * 3;
  HeldRaster held(dir_, pages, "Vemra", "6", 4 + page + 1796 + 100 * 300 * 3);
  ASSERT_GT(held.pid(), 0);
  for (int i = 0; i < 1000 && textOf(dir_ / "err").find("PAGE:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::kill(held.pid(), SIGTERM), 0);
  EXPECT_TRUE(held.sendTheRest());
  const auto status = exitWithin(held.pid(), std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const std::string errors = textOf(dir_ / "err");
  EXPECT_NE(errors.find("PAGE: 1 1\nWARNING: only page 1 of 2 was printed\n"), std::string::npos) << errors;
}

// A file-output job killed before its end leaves its print file unfinished
// (mode 0600, no longer held by its writer): the next file-output job removes
// it, and keeps finished print files and spool files.
TEST_F(FilterProgram, AFileOutputJobRemovesThePrintFileAKilledOneLeft) {
  const fs::path cache = dir_ / "cache";
  {
    HeldRaster held(dir_, raster(tallPage()), "Vemra_FileOutput", "12");
    ASSERT_GT(held.pid(), 0);
    ASSERT_TRUE(fs::exists(cache / "12.qovm"));
    ::kill(held.pid(), SIGKILL);
    ::waitpid(held.pid(), nullptr, 0);
  }
  ASSERT_TRUE(fs::exists(cache / "12.qovm"));
  std::ofstream(cache / "13.qovm") << "finished";
  fs::permissions(cache / "13.qovm", fs::perms::all);
  std::ofstream(cache / "14.tmp") << "spooled";
  fs::permissions(cache / "14.tmp", fs::perms::owner_read | fs::perms::owner_write);

  const FilterRun r = run(std::string("15 user title 1 ") + kPage + " " + raster({}).string(), VEMRA_PPD,
                          "/dev/null", "Vemra_FileOutput");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(fs::exists(cache / "12.qovm"));
  EXPECT_TRUE(fs::exists(cache / "13.qovm"));
  EXPECT_TRUE(fs::exists(cache / "14.tmp"));
  EXPECT_TRUE(fs::exists(cache / "15.qovm"));
}

// The print system cancels a job with SIGTERM: a filter waiting for a spool
// file that never comes ends at once, writing nothing, and fails the job.
TEST_F(FilterProgram, ATerminationWhileWaitingForTheSpoolFileEndsTheJobAtOnce) {
  const pid_t pid = startFilter(dir_, "Vemra", {"1", currentUser(), "title", "1",
                                               "PageSize=7x8 QoResolution=1206api QoJobID=777 QoReserved1=3 QoReserved2=-1"},
                                -1);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 200 && !catchesTermination(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The spool wait runs five seconds; the filter must not sit it out.
  const auto status = exitWithin(pid, std::chrono::seconds(3));
  ASSERT_TRUE(status.has_value()) << "the filter went on waiting after SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), low8(-997));
  const std::string errors = textOf(dir_ / "err");
  EXPECT_NE(errors.find("stopped by a termination signal"), std::string::npos) << errors;
}

}  // namespace
