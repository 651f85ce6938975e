// The standalone program as it is run by hand: READY once it listens, answers
// on the address it was given, stops on SIGTERM and leaves only its journal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emulator_test_support.h"

using namespace emulator_test;

namespace {

// Runs the built emulator binary as a child process and judges it from outside: its first output
// line, one control reply, its exit status and the files it leaves. The client connects after the
// READY line, and the folder is listed after the process has ended, so neither step races with the
// program.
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
    // 0x2F8 is 760, the length in the head; the ninth byte is the result 2 set by the fault.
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
  // The output closes without a line, so readLine() meets end of file and returns an empty string.
  EXPECT_EQ(program.readLine(), "");
  EXPECT_EQ(program.wait(), 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
