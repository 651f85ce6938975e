// API-mode jobs through the private print server with our filter and PPD, as
// a client program in C makes them (api_job_client.c, driven line by line):
// a client that takes longer between its bands than the filter's wait for
// the spool file, and one that ends without closing its job. What the
// printer's backend received, the job's state and the cache folder tell.
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cups/wait_for_job.h"
#include "pipeline/stream_walker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kApiQueue = "Vemra";

// The client program on two pipes: a command line in, its answer line out.
class ApiClient {
 public:
  ApiClient() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(VEMRA_API_JOB_CLIENT), nullptr};
    if (posix_spawn(&pid_, VEMRA_API_JOB_CLIENT, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toClient_ = in[1];
    fromClient_ = out[0];
  }
  ~ApiClient() {
    end();
    if (fromClient_ >= 0) ::close(fromClient_);
  }
  bool running() const { return pid_ > 0; }

  // Sends a command and gives the code of its answer (-99999 when none came).
  int call(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(toClient_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return -99999;
    std::string answer;
    for (;;) {
      pollfd ready{fromClient_, POLLIN, 0};
      if (::poll(&ready, 1, 60000) != 1) return -99999;
      char c = 0;
      if (::read(fromClient_, &c, 1) != 1) return -99999;
      if (c == '\n') break;
      answer += c;
    }
    const auto space = answer.rfind(' ');
    return space == std::string::npos ? -99999 : std::atoi(answer.c_str() + space + 1);
  }

  // Ends its input: the client ends at once, closing nothing.
  void end() {
    if (toClient_ >= 0) ::close(toClient_);
    toClient_ = -1;
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toClient_ = -1;
  int fromClient_ = -1;
};

std::vector<std::uint8_t> received(int jobId) {
  const fs::path file = fs::path(std::getenv("VEMRA_CUPSD_OUTPUT")) / (std::string(kApiQueue) + "-" + std::to_string(jobId) + ".prn");
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> spoolFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(std::getenv("VEMRA_CACHE_DIR"))) {
    if (entry.path().extension() == ".tmp") files.push_back(entry.path());
  }
  return files;
}

std::string errorLog() {
  std::ifstream log(fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "log" / "error_log");
  return {std::istreambuf_iterator<char>(log), {}};
}

class ApiJobThroughThePrintServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT") || !std::getenv("VEMRA_PPD")) {
      GTEST_SKIP() << "needs the private print server with our filter (tests/cups/with-cupsd.sh)";
    }
  }
};

// The private print server's filter waits 0.5 s for a spool file to be there
// (VEMRA_SPOOL_WAIT_MS, 5 s otherwise); a client that takes 1.2 s before its
// first band and between bands still prints its whole page.
TEST_F(ApiJobThroughThePrintServer, AClientSlowerThanTheFiltersWaitPrintsItsWholePage) {
  const int before = vemra::test::newestJob(kApiQueue);
  ApiClient client;
  ASSERT_TRUE(client.running());
  ASSERT_EQ(client.call("open Vemra"), 0);
  EXPECT_EQ(client.call("pause 1200"), 0);
  EXPECT_EQ(client.call("band 0 300"), 0);
  EXPECT_EQ(client.call("pause 1200"), 0);
  EXPECT_EQ(client.call("band 300 300"), 0);
  EXPECT_EQ(client.call("close"), 0);
  const int id = vemra::test::jobAfter(kApiQueue, before);
  ASSERT_GT(id, 0);
  ASSERT_EQ(vemra::test::waitForJob(kApiQueue, id, IPP_JSTATE_STOPPED), IPP_JSTATE_COMPLETED) << errorLog();
  const auto walked = vemra::testing::walkStream(received(id));
  ASSERT_EQ(walked.error, "");
  const auto lines = vemra::testing::lineNumbers(walked);
  ASSERT_EQ(lines.size(), 600u);
  EXPECT_EQ(lines.front(), 0u);
  EXPECT_EQ(lines.back(), 599u);
  EXPECT_TRUE(spoolFiles().empty());
}

// A client that ends without closing its job (a crash, a kill) leaves the
// filter nothing to wait for: the job fails at once with the reason (not
// after the filter's 10 minutes for a writer that adds nothing), the printer
// never gets a whole job, and the spool file goes.
TEST_F(ApiJobThroughThePrintServer, AClientThatEndsWithoutClosingFailsTheJobAtOnce) {
  const int before = vemra::test::newestJob(kApiQueue);
  ApiClient client;
  ASSERT_TRUE(client.running());
  ASSERT_EQ(client.call("open Vemra"), 0);
  EXPECT_EQ(client.call("band 0 300"), 0);
  const int id = vemra::test::jobAfter(kApiQueue, before);
  ASSERT_GT(id, 0);
  client.end();
  const ipp_jstate_t state = vemra::test::waitForJob(kApiQueue, id, IPP_JSTATE_STOPPED);
  EXPECT_TRUE(state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_ABORTED) << state;
  EXPECT_NE(errorLog().find("[Job " + std::to_string(id) +
                            "] the spool file ends without its end record: its writer is gone (-998)"),
            std::string::npos)
      << errorLog();
  EXPECT_NE(vemra::testing::walkStream(received(id)).error, "");
  EXPECT_TRUE(spoolFiles().empty());
  cupsCancelJob2(CUPS_HTTP_DEFAULT, kApiQueue, id, 1);
}

}  // namespace
