// The printer reports through libVemraApi's C interface with printers named
// by print queue, as a client calls them: queues of this test's own in the
// private print server, a network queue on the emulated printer's loopback
// address and a USB queue with no device behind it. Address 127.0.0.219.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "comm/emulated_printer.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"
#include "vemra/print_file_tools.h"

namespace {

using namespace vemra::testing;

// Sets up two raw queues with lpadmin for the whole suite, one leading to a loopback socket and
// one to a USB address, and calls the report functions with the queue names. The tests that need a
// printer start an emulated one on the loopback address and read its journal or state afterwards
// to see what arrived. Reports go to files in the folder that ReportFolder provides and are
// compared with expected text. Without VEMRA_CUPSD_ROOT no queue is made and the tests are
// skipped.
constexpr const char* kAddress = "127.0.0.219";
constexpr const char* kNetQueue = "ReportsNet";
constexpr const char* kUsbQueue = "ReportsUsb";
constexpr int kKey = 0x72707733;  // "rpw3"

class QueueReports : public ReportFolder {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) return;
    std::system((std::string("lpadmin -p ") + kNetQueue + " -v socket://" + kAddress + ":9100 -m raw >/dev/null 2>&1").c_str());
    // The address is quoted because the shell would otherwise treat its question mark as a
    // wildcard.
    std::system((std::string("lpadmin -p ") + kUsbQueue + " -v 'usb://Zorvane/Vemra?serial=RPT1' -m raw >/dev/null 2>&1").c_str());
  }
  static void TearDownTestSuite() {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) return;
    for (const char* q : {kNetQueue, kUsbQueue}) std::system(("lpadmin -x " + std::string(q) + " >/dev/null 2>&1").c_str());
  }
  // GTEST_SKIP returns from this function, so the base class set-up runs only when the server is
  // there.
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    ReportFolder::SetUp();
  }
};

TEST_F(QueueReports, ANetworkQueueGivesStatusIdentifiersAndTheLogReports) {
  ReportEnvironment environment("UTC", nullptr);
  QzBidi::test::EmulatedPrinter printer(kAddress);
  ASSERT_EQ(QZGetStatus(kNetQueue, path("status.csv").c_str(), path("option.csv").c_str(), path("maint.csv").c_str()), 0);
  EXPECT_NE(ReadText(path("option.csv")).find("\"Host Name\",\"vemra-emulator\"\n"), std::string::npos);
  const auto control = printer.emulator().journal().entries();
  EXPECT_TRUE(std::any_of(control.begin(), control.end(), [](const auto& e) { return e.value("channel", "") == "control"; }))
      << "a network queue's status comes from the control port";

  ASSERT_EQ(VemraGetNumber(kNetQueue, path("code").c_str(), path("serial").c_str(), path("mac").c_str()), 0);
  EXPECT_EQ(ReadText(path("serial")), "VE0000001");

  // The log is first fetched into event.log; QZPickLog then works from that file alone and sorts
  // it into the three reports, so the fetch has to come first.
  ASSERT_EQ(QZGetLog(kNetQueue, path("event.log").c_str()), 0);
  ASSERT_EQ(QZPickLog(path("event.log").c_str(), path("print.csv").c_str(), path("oper.csv").c_str(),
                      path("maintenance.csv").c_str(), 0, 0),
            0);
  EXPECT_EQ(ReadText(path("print.csv")), Golden("event_log_print.csv"));
  EXPECT_EQ(ReadText(path("oper.csv")), Golden("event_log_operation.csv"));
  EXPECT_EQ(ReadText(path("maintenance.csv")), Golden("event_log_maintenance.csv"));
}

TEST_F(QueueReports, ConfigurationGoesToTheQueuesAddressAndOperationToTheNamedAddress) {
  QzBidi::test::EmulatedPrinter printer(kAddress);
  EXPECT_EQ(QZControlPrinter(kNetQueue, 3, 0, 0), 0);
  // Command 3 must reach the emulator as exactly one configure request, counted under 0x04.
  EXPECT_EQ(printer.emulator().core().state().configureRequests.at(0x04), 1u);
  EXPECT_EQ(QZControlPrinter(kUsbQueue, 3, 0, 0), -2401) << "a USB queue has no network address";
  // This call names the address itself instead of a queue, and its third argument, 2, is what the
  // emulator records as the last push button.
  EXPECT_EQ(VemraControlPrinter(kAddress, 103, 2, kKey), 0);
  EXPECT_EQ(printer.emulator().core().state().lastPushButton, 2u);
}

TEST_F(QueueReports, AUsbQueueWithoutItsDeviceFailsAtTheFetch) {
  EXPECT_EQ(QZGetStatus(kUsbQueue, path("status.csv").c_str(), "", ""), -2702);
  EXPECT_EQ(QZGetNumber(kUsbQueue, path("code").c_str(), "", ""), -3202);
  EXPECT_FALSE(std::filesystem::exists(path("status.csv")));
}

}  // namespace
