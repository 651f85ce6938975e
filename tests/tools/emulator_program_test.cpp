// The standalone program as it is run by hand: READY once it listens, answers
// on the address it was given, stops on SIGTERM and leaves only its journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emulator_test_support.h"

using namespace emulator_test;

extern char** environ;

namespace {

const std::string kProgram = std::string(VEMRA_BINARY_DIR) + "/tools/printer-emulator/vemra-printer-emulator";

// Runs the program in `folder` with its standard output on a pipe.
class Program {
 public:
  Program(const std::filesystem::path& folder, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    args.insert(args.begin(), kProgram);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  std::string readLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  int stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
};

std::filesystem::path freshFolder(const char* name) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(EmulatorProgram, ServesTheControlPortAndStopsOnSigterm) {
  const auto folder = freshFolder("emulator-program");
  Program program(folder, {"--address", "127.0.0.96", "--journal", "journal.jsonl", "--fault",
                           "control:0x0E:result=2"});
  ASSERT_GT(program.pid(), 0);
  EXPECT_EQ(program.readLine(), "READY 127.0.0.96 job=48000 control=48001 raw=9100");
  {
    Client client("127.0.0.96", 48001);
    client.send(hex("4040 000E 00000004 00000000"));
    const Bytes reply = client.readFrame();
    ASSERT_EQ(reply.size(), 8 + 760u);
    EXPECT_BYTES(Bytes(reply.begin(), reply.begin() + 9), hex("4040 010E 000002F8 02"));
  }
  EXPECT_EQ(program.stop(SIGTERM), 0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"journal.jsonl"});
  std::ifstream journal(folder / "journal.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(journal, line));
  EXPECT_NE(line.find("\"channel\":\"control\""), std::string::npos) << line;
  std::filesystem::remove_all(folder);
}

TEST(EmulatorProgram, RefusesAnAddressOutsideLoopback) {
  const auto folder = freshFolder("emulator-program-refused");
  Program program(folder, {"--address", "192.168.0.7"});
  EXPECT_EQ(program.readLine(), "");
  EXPECT_EQ(program.wait(), 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
