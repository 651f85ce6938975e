// VemraFilter run by hand, as the print system runs it: exit statuses and
// diagnostics for bad arguments, PPDs, options, raster and spool input, and a
// good page that comes out as a sound print-data stream.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "filter/test_images.h"
#include "pipeline/stream_walker.h"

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
  // One page, two copies, for the print system's page log.
  EXPECT_NE(r.errors.find("PAGE: 1 2\n"), std::string::npos) << r.errors;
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

// The print data's last buffer leaves when the filter flushes standard output
// at the end: when that write fails the job fails.
TEST_F(FilterProgram, AFailedLastWriteFailsTheJob) {
  const std::string arguments = std::string("1 user title 1 ") + kPage + " " + raster({}).string();
  const FilterRun whole = run(arguments);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  ASSERT_EQ(whole.output.size() % 2048, 0u);
  // Room for all but the last 1024 bytes, which only the final flush writes.
  RunSetup setup;
  setup.limits = "trap '' XFSZ; ulimit -f " + std::to_string(whole.output.size() / 1024 - 1) + ";";
  const FilterRun cut = run(arguments, setup);
  EXPECT_EQ(cut.status, low8(-401)) << cut.errors;
  EXPECT_NE(cut.errors.find("cannot write the print data"), std::string::npos) << cut.errors;
}

// The print system cancels a job with SIGTERM: a filter waiting for a spool
// file that never comes ends at once, with status 0, writing nothing.
TEST_F(FilterProgram, ATerminationWhileWaitingForTheSpoolFileEndsTheJobAtOnce) {
  const fs::path err = dir_ / "err";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("PPD", VEMRA_PPD, 1);
    ::setenv("VEMRA_CACHE_DIR", (dir_ / "cache").c_str(), 1);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nullFd = ::open("/dev/null", O_RDWR);
    ::dup2(nullFd, 0);
    ::dup2(nullFd, 1);
    ::dup2(errFd, 2);
    const std::string user = currentUser();
    ::execl(VEMRA_FILTER_PROGRAM, "Vemra", "1", user.c_str(), "title", "1",
            "PageSize=7x8 QoResolution=1206api QoJobID=777 QoReserved1=3 QoReserved2=-1", nullptr);
    ::_exit(127);
  }
  // Once the filter catches SIGTERM, it is past its set-up and waiting.
  auto catchesTermination = [pid] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return 0ull;
  };
  for (int i = 0; i < 200 && !catchesTermination(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The spool wait runs five seconds; the filter must not sit it out.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 300 && ended == 0; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the filter went on waiting after SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream e(err);
  const std::string errors{std::istreambuf_iterator<char>(e), {}};
  EXPECT_NE(errors.find("job cancelled"), std::string::npos) << errors;
}

}  // namespace
