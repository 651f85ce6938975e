// Process lookup by command name over a made-up /proc, and over the real one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process_table.h"

namespace vemra::platform {
namespace {

// Each test gets an empty folder of its own to stand in for /proc. process() fills it with comm
// and stat entries, and processRunning() searches it when given its path as the second argument;
// the last test leaves that argument out.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("vemra-proc-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run with the same process id may have left entries that would count as processes
    // here.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void process(const std::string& pid, const std::string& comm, char state) {
    const auto folder = root_ / pid;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "comm") << comm << "\n";
    // For 103 this gives "103 (a (b) c) R 1 1 1 0 -1": the state follows the last closing
    // parenthesis, not the first.
    std::ofstream(folder / "stat") << pid << " (" << comm << ") " << state << " 1 1 1 0 -1\n";
  }
  std::filesystem::path root_;
};

TEST_F(FakeProc, FindsLiveProcessesAndSkipsZombies) {
  process("101", "cupsd", 'S');
  process("102", "VemraFileViewer", 'Z');  // a zombie
  process("103", "a (b) c", 'R');         // parentheses inside the name
  std::filesystem::create_directories(root_ / "self");
  std::filesystem::create_directories(root_ / "sys");
  EXPECT_TRUE(processRunning("cupsd", root_.string()));
  EXPECT_FALSE(processRunning("cups", root_.string()));
  EXPECT_FALSE(processRunning("VemraFileViewer", root_.string()));
  EXPECT_TRUE(processRunning("a (b) c", root_.string()));
  EXPECT_FALSE(processRunning("", root_.string()));
  // Zombie 102 keeps the same name, so the search must go on past it.
  process("104", "VemraFileViewer", 'S');
  EXPECT_TRUE(processRunning("VemraFileViewer", root_.string()));
  process("105", "VemraMainteAppl", 'S');  // the kernel keeps 15 bytes of a name
  // The 22-byte name matches by its first 15 bytes, "VemraMainteAppl".
  EXPECT_TRUE(processRunning("VemraMainteApplication", root_.string()));
}

TEST_F(FakeProc, MissingFolderFindsNothing) {
  EXPECT_FALSE(processRunning("cupsd", (root_ / "absent").string()));
}

TEST(ProcessTable, FindsThisTestProgram) {
  // Reading the name back from the kernel gives it as already cut.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_TRUE(processRunning(name));
}

}  // namespace
}  // namespace vemra::platform
