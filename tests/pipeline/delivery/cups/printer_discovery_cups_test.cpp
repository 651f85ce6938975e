// Discovery against the private print server of tests/cups/with-cupsd.sh and
// its queues: this model over the network (127.0.0.21), over USB, paused and
// as file output, a sibling model and another maker's printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "pipeline/delivery/printer_discovery.h"

namespace vemra::pipeline {
namespace {

using Found = std::map<std::string, QZX_PRINTER_TYPE>;

// Shared with the callback through the untyped user pointer. Found is keyed by queue name, so a
// queue reported twice shows only in calls.
struct Walk {
  Found found;
  int calls = 0;
  int stopAfter = 1000;
};

// Counts before comparing: with stopAfter 1 the first call records its queue, then returns false
// because 1 < 1 fails.
bool collect(QZX_PRINTER_TYPE type, const char* queue, void* user) {
  auto* walk = static_cast<Walk*>(user);
  walk->found[queue] = type;
  return ++walk->calls < walk->stopAfter;
}

class PrintServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("CUPS_SERVER")) GTEST_SKIP() << "run under tests/cups/with-cupsd.sh";
  }
};

TEST_F(PrintServer, ListsExactlyThisModelsOnlineQueues) {
  Walk walk;
  // VemraUsbPaused has the same type bits as VemraUsb, so its absence below comes from its paused
  // state, not from the mask.
  EXPECT_EQ(0, QZX_EnumPrinter(0xFFFFFFFFE0000008ull, collect, &walk));
  Found expected{
      {"VemraNet", 0x20000008},
      {"VemraUsb", 0x40000008},
      {"Vemra_FileOutput", 0xFFFFFFFFC0000008ull},
  };
  // The queue with the real PPD, made when the filter's tests run too.
  if (QZX_GetPrinterType("Vemra") != 0) expected.emplace("Vemra", 0x20000008);
  EXPECT_EQ(expected, walk.found);
}

TEST_F(PrintServer, ApplicationMaskKeepsNetworkAndUsbQueues) {
  Walk walk;
  // Checked by name, not as a whole map, so an optional queue such as Vemra cannot break the test.
  EXPECT_EQ(0, QZX_EnumPrinter(0x60000008, collect, &walk));
  EXPECT_EQ(1u, walk.found.count("VemraNet"));
  EXPECT_EQ(1u, walk.found.count("VemraUsb"));
  EXPECT_EQ(0u, walk.found.count("VemraUsbPaused"));
  EXPECT_EQ(0u, walk.found.count("KolariNet"));
}

TEST_F(PrintServer, SiblingModelByItsOwnBit) {
  Walk walk;
  EXPECT_EQ(0, QZX_EnumPrinter(0xFFFFFFFFE0000010ull, collect, &walk));
  EXPECT_EQ((Found{{"KolariNet", 0x20000010}}), walk.found);
}

TEST_F(PrintServer, CallbackStopsWithMinusFour) {
  Walk walk;
  walk.stopAfter = 1;
  EXPECT_EQ(-4, QZX_EnumPrinter(0xFFFFFFFFE0000008ull, collect, &walk));
  EXPECT_EQ(1, walk.calls);
}

TEST_F(PrintServer, TypesOfNamedQueues) {
  EXPECT_EQ(0x20000008u, QZX_GetPrinterType("VemraNet"));
  EXPECT_EQ(0x40000008u, QZX_GetPrinterType("VemraUsbPaused"));
  EXPECT_EQ(0x20000010u, QZX_GetPrinterType("KolariNet"));
  // Another maker's printer keeps the USB bit but has neither model bit, 0x08 nor 0x10.
  EXPECT_EQ(0x40000000u, QZX_GetPrinterType("OtherUsb"));
  EXPECT_EQ(0xFFFFFFFFC0000008ull, QZX_GetPrinterType("Vemra_FileOutput"));
  // Zero means no such queue; the listing test relies on this to decide whether to expect Vemra.
  EXPECT_EQ(0u, QZX_GetPrinterType("NoSuchQueue"));
}

TEST_F(PrintServer, AddressIsTheDeviceHost) {
  char out[260];
  // Without a zero byte in the buffer, the string comparison holds only if the call writes its own
  // terminator.
  std::memset(out, 'z', sizeof out);
  ASSERT_TRUE(QZX_GetPrinterAddress("VemraNet", out));
  EXPECT_STREQ("127.0.0.21", out);
  // A null buffer is accepted when only the yes or no answer matters.
  EXPECT_TRUE(QZX_GetPrinterAddress("VemraNet", nullptr));
  EXPECT_FALSE(QZX_GetPrinterAddress("VemraUsb", out));
  EXPECT_FALSE(QZX_GetPrinterAddress("NoSuchQueue", out));
  EXPECT_TRUE(QZX_IsOnlineAddress("127.0.0.21"));
  EXPECT_FALSE(QZX_IsOnlineAddress("VemraNet"));
}

TEST_F(PrintServer, QueueIdentifier) {
  char out[260];
  EXPECT_EQ(0, QZX_SUB_GetPID(out, "VemraUsb"));
  EXPECT_STREQ("VemraUsb", out);
  // An unknown queue is still a success; the empty result must replace the name left by the call
  // before.
  EXPECT_EQ(0, QZX_SUB_GetPID(out, "NoSuchQueue"));
  EXPECT_STREQ("", out);
}

}  // namespace
}  // namespace vemra::pipeline
