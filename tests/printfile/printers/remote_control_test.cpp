// Remote operation through the flat interface (start print, platen height,
// platen unit, push button) chosen by the access code, and configuration
// requests on the control port for any other key: the codes of the table,
// which operations touch the printer, and what the printer was sent.
// Addresses 127.0.0.250 to 127.0.0.254.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "printfile/printers/report_printer.h"
#include "printfile/remote_control.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

constexpr int kKey = 'r' << 24 | 'p' << 16 | 'w' << 8 | '3';

TEST(RemoteControl, TheAccessCodeIsRpw3AsOneBigEndianWord) { EXPECT_EQ(pf::kOperateKey, 0x72707733); }

TEST(RemoteControl, UnknownOperationsAreRefusedBeforeThePrinterIsTouched) {
  ReportPrinter printer(Transport::Usb, "127.0.0.250");
  for (const int op : {11, 0, 9, 100, 104, -1}) EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, op, 0, kKey), -2900) << op;
  for (const int op : {8, 9, -1, 255}) EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, op, 0, 0), -2400) << op;
  EXPECT_EQ(printer.opens(), 0);
  EXPECT_EQ(printer.lookups(), 0);
}

// The printer takes a platen or button value as one byte: a value beyond it
// would arrive as another value (-1 as 255, 256 as 0), so it is refused as
// an unknown operation is; 0 and 255 reach the printer.
TEST(RemoteControl, ValuesOutsideTheByteAreRefusedBeforeThePrinterIsTouched) {
  ReportPrinter printer(Transport::Usb, "127.0.0.250");
  for (const int op : {pf::kPlatenHeight, pf::kPlatenUnit, pf::kPushButton}) {
    for (const int value : {-1, 256, 511, INT_MIN, INT_MAX}) {
      EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, op, value, kKey), -2900) << op << " " << value;
    }
  }
  EXPECT_EQ(printer.opens(), 0);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, pf::kPushButton, 255, kKey), 0);
  EXPECT_EQ(printer.emulator().core().state().lastPushButton, 255u);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, pf::kPlatenHeight, 0, kKey), 0);
}

TEST(RemoteControl, StartPrintWritesThePrintIdAsEightHexDigits) {
  ReportPrinter printer(Transport::Tcp, "127.0.0.251");
  ::testing::internal::CaptureStdout();
  const int code = pf::ControlPrinter(printer.access(), "127.0.0.251", pf::kStartPrint, 0, kKey);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "00000001");
  EXPECT_EQ(code, 0);
  const auto state = printer.emulator().core().state();
  EXPECT_EQ(state.startPrintCount, 1u);
  EXPECT_EQ(state.lastStartPrint, (std::vector<std::uint8_t>{'Q', 'Z', 'X', 'L', 0, 0, 0, 0}));
}

class Operations : public ::testing::TestWithParam<Transport> {};
INSTANTIATE_TEST_SUITE_P(Transports, Operations, ::testing::Values(Transport::Tcp, Transport::Usb), TransportName);

TEST_P(Operations, PlatenAndButtonOperationsReachThePrinter) {
  ReportPrinter printer(GetParam(), "127.0.0.252");
  // Over TCP the printer is named by its address, over USB by its queue.
  const std::string name = GetParam() == Transport::Tcp ? "127.0.0.252" : kUsbQueue;
  EXPECT_EQ(pf::ControlPrinter(printer.access(), name.c_str(), pf::kPlatenHeight, 3, kKey), 0);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), name.c_str(), pf::kPlatenUnit, 1, kKey), 0);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), name.c_str(), pf::kPushButton, 2, kKey), 0);
  EXPECT_EQ(printer.emulator().core().state().lastPushButton, 2u);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), nullptr, pf::kPushButton, 2, kKey), -2901);
}

TEST_P(Operations, APrinterResultOfOneHasItsOwnCode) {
  ReportPrinter printer(GetParam(), "127.0.0.253", {"0xA2:result=1", "0xA1:result=5"});
  const std::string name = GetParam() == Transport::Tcp ? "127.0.0.253" : kUsbQueue;
  EXPECT_EQ(pf::ControlPrinter(printer.access(), name.c_str(), pf::kPushButton, 2, kKey), -2904);
  EXPECT_EQ(pf::ControlPrinter(printer.access(), name.c_str(), pf::kPlatenUnit, 1, kKey), -2902);
}

TEST(RemoteControl, ConfiguringAUsbQueueFindsNoNetworkAddress) {
  ReportPrinter printer(Transport::Usb, "127.0.0.254");
  for (int op = 0; op <= 7; ++op) EXPECT_EQ(pf::ControlPrinter(printer.access(), kUsbQueue, op, 0, 0), -2401) << op;
  EXPECT_EQ(pf::ControlPrinter(printer.access(), nullptr, 0, 0, 0), -2401);
}

}  // namespace
