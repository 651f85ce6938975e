// Printers looked up by queue name in a real print server (the private cupsd
// of the test scripts): queues of this test's own, made and removed here, on
// network, USB and DNS-SD device addresses; and a whole request through a
// queue to the emulated printer. Addresses 127.0.0.170 to 127.0.0.179.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "comm/command_set.h"
#include "comm/error.h"
#include "comm/job_client.h"
#include "comm/network_link.h"
#include "comm/printer.h"
#include "comm/request_template.h"
#include "comm/usb_link.h"
#include "comm/emulated_printer.h"
#include "comm/error_code_of.h"

namespace QzBidi::test {
namespace {

using communications::mac::NetworkConnector;
using communications::mac::UsbConnector;

// Turns queue names into connectors through a running print server and checks which address or
// device each one ends up with. The suite makes its queues once with lpadmin and the tests share
// them, so a test that alters a queue has to put it back. FromName only yields a printer object;
// the queue is looked up in CreateConnector, which is where failures appear. The last test goes on
// from the connector through a job client to an emulated printer.
void Lpadmin(const std::string& arguments) {
  const std::string command = "lpadmin " + arguments + " >/dev/null 2>&1";
  // A fatal assertion leaves only this function, so after a failed lpadmin the caller carries on
  // with its next line.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The command goes through a shell, so the quotes keep the ? and & of the USB address from being
// taken as shell syntax.
void AddQueue(const std::string& name, const std::string& uri) { Lpadmin("-p " + name + " -v '" + uri + "' -m raw"); }

class QueueLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AddQueue("LookupNet", "socket://127.0.0.170:9100");
    AddQueue("LookupUsb", "usb://Zorvane/Vemra?serial=A1B2&interface=1");
    AddQueue("LookupDnsSd", "socket://Vemra%20Lookup._pdl-datastream._tcp.local/");
    AddQueue("LookupUserAndPort", "lpd://operator@127.0.0.171:515/queue");
    AddQueue("LookupIpv6", "socket://[::1]:9100");
  }
  static void TearDownTestSuite() {
    for (const char* q : {"LookupNet", "LookupUsb", "LookupDnsSd", "LookupUserAndPort", "LookupIpv6"})
      std::system(("lpadmin -x " + std::string(q) + " >/dev/null 2>&1").c_str());
  }

  template <typename T>
  static const T& As(const std::unique_ptr<communications::Connector>& connector) {
    // A null connector fails the cast as well and ends in the same exception.
    const T* typed = dynamic_cast<const T*>(connector.get());
    if (!typed) throw std::logic_error("another kind of connector");
    return *typed;
  }
};

TEST_F(QueueLookup, NetworkQueueGivesItsHost) {
  const auto printer = SystemPrinter::FromName("LookupNet");
  EXPECT_EQ(printer->PrinterName(), "LookupNet");
  EXPECT_EQ(As<NetworkConnector>(printer->CreateConnector()).Host(), "127.0.0.170");
  // User name, port and path are dropped from the lpd address; below, the brackets of the IPv6 one
  // go too.
  EXPECT_EQ(As<NetworkConnector>(SystemPrinter::FromName("LookupUserAndPort")->CreateConnector()).Host(),
            "127.0.0.171");
  EXPECT_EQ(As<NetworkConnector>(SystemPrinter::FromName("LookupIpv6")->CreateConnector()).Host(), "::1");
}

TEST_F(QueueLookup, UsbQueueGivesTheDeviceNames) {
  // Kept in a variable because the reference from As points into the connector; a temporary would
  // be gone after this statement.
  const auto connector = SystemPrinter::FromName("LookupUsb")->CreateConnector();
  const auto& usb = As<UsbConnector>(connector);
  EXPECT_EQ(usb.Vendor(), "Zorvane");
  EXPECT_EQ(usb.Model(), "Vemra");
  EXPECT_EQ(usb.Serial(), "A1B2") << "the serial number alone, not the query after it";
}

TEST_F(QueueLookup, DnsSdDeviceThatCannotBeFoundIsRefused) {
  const auto start = std::chrono::steady_clock::now();
  // 1003 and not 1001: the queue exists, but its device does not resolve.
  EXPECT_EQ(CodeOf([] { SystemPrinter::FromName("LookupDnsSd")->CreateConnector(); }), 1003);
  EXPECT_LT(std::chrono::steady_clock::now() - start, communications::kDnsSdResolveTimeout + std::chrono::seconds(2));
}

TEST_F(QueueLookup, UnknownNamesFailAtTheConnectorNotBefore) {
  std::unique_ptr<SystemPrinter> printer;
  ASSERT_NO_THROW(printer = SystemPrinter::FromName("NoSuchQueue"));
  EXPECT_EQ(CodeOf([&] { printer->CreateConnector(); }), 1001);
  EXPECT_EQ(CodeOf([] { SystemPrinter::FromName("lookupnet")->CreateConnector(); }), 1001)
      << "names are compared byte for byte";
}

TEST_F(QueueLookup, EveryConnectorLooksTheQueueUpAgain) {
  const auto printer = SystemPrinter::FromName("LookupNet");
  EXPECT_EQ(As<NetworkConnector>(printer->CreateConnector()).Host(), "127.0.0.170");
  Lpadmin("-p LookupNet -v socket://127.0.0.172:9100");
  // The same printer object must give the new address, so the host from the first lookup may not
  // be reused.
  EXPECT_EQ(As<NetworkConnector>(printer->CreateConnector()).Host(), "127.0.0.172");
  // Restores the shared queue: the request test below expects it at 127.0.0.170.
  Lpadmin("-p LookupNet -v socket://127.0.0.170:9100");
}

TEST_F(QueueLookup, RequestThroughAQueueReachesThePrinter) {
  EmulatedPrinter emulated("127.0.0.170");
  const auto printer = SystemPrinter::FromName("LookupNet");
  const commands::RundoCommand command{commands::FetchHostName{}};
  QzxJobClient client(printer->CreateConnector());
  const auto replies = client.Request(command.CreateRequest(ClockJobId()));
  EXPECT_EQ(command.ParseResponse(SequenceRef<RundoJob>(replies)).Text(), "vemra-emulator");
}

}  // namespace
}  // namespace QzBidi::test
