// The reports end to end against the emulated printer: its event log
// downloaded and decoded into the hand-written reports, over TCP and over
// the fake USB bus, and the configuration requests of the control port with
// the code of every kind of answer. Addresses 127.0.0.220 to 127.0.0.228.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "printfile/printer_reports.h"
#include "printfile/printers/report_printer.h"
#include "printfile/remote_control.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// Runs its test once for each transport, so both must deliver the same bytes and the same reports.
class EmulatorLog : public ReportFolder, public ::testing::WithParamInterface<Transport> {};
INSTANTIATE_TEST_SUITE_P(Transports, EmulatorLog, ::testing::Values(Transport::Tcp, Transport::Usb), TransportName);

TEST_P(EmulatorLog, DownloadedThenPickedGivesTheHandWrittenReports) {
  // Set up before the log is decoded, because the reports are compared with fixed text and must
  // not depend on the settings of the machine.
  ReportEnvironment environment("UTC", nullptr);
  ReportPrinter printer(GetParam(), "127.0.0.220");
  ASSERT_EQ(pf::GetLog(printer.access(), printer.queue(), path("event.log").c_str()), 0);
  const auto log = printer.emulator().core().state().eventLog;
  EXPECT_EQ(ReadText(path("event.log")), std::string(log.begin(), log.end()));
  // A log longer than two chunks needs at least three pieces, so the comparison above also covers
  // how the pieces are joined.
  EXPECT_GT(log.size(), 2 * printer.emulator().core().state().eventLogChunk) << "the log comes in several pieces";
  ASSERT_EQ(pf::PickLog(path("event.log").c_str(), path("print.csv").c_str(), path("oper.csv").c_str(),
                        path("maint.csv").c_str(), 0, 0),
            0);
  EXPECT_EQ(ReadText(path("print.csv")), Golden("event_log_print.csv"));
  EXPECT_EQ(ReadText(path("oper.csv")), Golden("event_log_operation.csv"));
  EXPECT_EQ(ReadText(path("maint.csv")), Golden("event_log_maintenance.csv"));
}

// Operation n is sent as request n + 1, so operation 0 is 0x01 and operation 7 is 0x08. The counts
// of 1 also show that no request is repeated, and 0x07 is absent because operation 6 goes out as
// another kind of request.
TEST(EmulatorConfigure, EveryOperationIsSentAsItsRequestAndCounted) {
  ReportPrinter printer(Transport::Tcp, "127.0.0.221");
  for (int op = 0; op <= 7; ++op) EXPECT_EQ(pf::ControlPrinter(printer.access(), kNetworkQueue, op, 99, 0), 0) << op;
  EXPECT_EQ(printer.emulator().core().state().configureRequests,
            (std::map<std::uint16_t, std::uint32_t>{
                {0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 1}, {0x05, 1}, {0x06, 1}, {0x08, 1}}))
      << "op 6 asks for the older realtime status, which is no configuration request";
  // An entry without a "violations" list counts as having none; the dump names the offending
  // exchange when there is one.
  for (const auto& entry : printer.emulator().journal().entries())
    EXPECT_TRUE(entry.value("violations", nlohmann::json::array()).empty()) << entry.dump();
}

struct ConfigureCase {
  const char* name;
  const char* address;
  // The fault names the request it applies to, so its code has to fit `op`: a fault on 0x05 is met
  // by operation 4 and would be passed by with another.
  const char* fault;
  int op;
  int code;
};

class ConfigureReply : public ::testing::TestWithParam<ConfigureCase> {};

TEST_P(ConfigureReply, HasTheCodeOfItsKind) {
  const ConfigureCase& c = GetParam();
  ReportPrinter printer(Transport::Tcp, c.address, {c.fault});
  EXPECT_EQ(pf::ConfigurePrinter(printer.access(), kNetworkQueue, c.op), c.code);
}

// A reply that arrives in several pieces is still a success. The other faults strike after the
// connection stands and share one code, whether the answer is wrong, cut, missing or a refusal.
INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigureReply,
    ::testing::Values(ConfigureCase{"SplitOverSegments", "127.0.0.222", "control:0x05:split-frames", 4, 0},
                      ConfigureCase{"ResultNotZero", "127.0.0.223", "control:0x01:result=7", 0, -2403},
                      ConfigureCase{"WrongCode", "127.0.0.224", "control:0x02:wrong-code", 1, -2403},
                      ConfigureCase{"Closed", "127.0.0.225", "control:0x08:close", 7, -2403},
                      ConfigureCase{"Silent", "127.0.0.226", "control:0x04:silence", 3, -2403},
                      ConfigureCase{"CutShort", "127.0.0.227", "control:0x07:truncate=200", 6, -2403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorConfigure, APrinterThatRefusesTheConnectionIsMinus2401) {
  ReportPrinter printer(Transport::Tcp, "127.0.0.228");
  pf::PrinterAccess access = printer.access();
  // The access is a copy, so redirecting the queue here leaves the printer's own access as it was.
  // The address is written into a buffer of `kAddressSize` bytes that the caller owns, hence the
  // bounded print.
  access.queueAddress = [](const char*, char* out) {
    std::snprintf(out, pf::kAddressSize, "%s", "127.0.0.229");  // nobody listens there
    return true;
  };
  EXPECT_EQ(pf::ConfigurePrinter(access, "Elsewhere", 0), -2401);
  access.queueAddress = [](const char*, char* out) {
    std::snprintf(out, pf::kAddressSize, "%s", "192.0.2.7");  // not online
    return true;
  };
  // A printer that is offline gives the same code as one that refuses the connection; callers
  // cannot tell the two apart.
  EXPECT_EQ(pf::ConfigurePrinter(access, "Elsewhere", 0), -2401);
}

}  // namespace
