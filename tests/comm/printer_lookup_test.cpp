// From a print queue's device address to a connector: USB addresses give the
// vendor, model and serial number (escapes replaced, the serial number taken
// from its own query item), network addresses their host alone, and
// addresses that name no printer a clear code.
#include <gtest/gtest.h>

#include <functional>

#include "comm/error.h"
#include "comm/network_link.h"
#include "comm/printer.h"
#include "comm/usb_link.h"
#include "error_code_of.h"
#include "platform/device_uri.h"

namespace QzBidi::test {
namespace {

using communications::mac::NetworkConnector;
using communications::mac::UsbConnector;
using communications::pal::ConnectorForDeviceUri;

struct UsbCase {
  const char* uri;
  const char* vendor;
  const char* model;
  const char* serial;
};

TEST(PrinterLookup, UsbAddressesGiveTheDeviceNames) {
  const UsbCase cases[] = {
      {"usb://Zorvane/Vemra?serial=A1B2&interface=1", "Zorvane", "Vemra", "A1B2"},
      {"usb://Zorvane/Vemra?interface=1&serial=A1B2", "Zorvane", "Vemra", "A1B2"},
      {"usb://Zorvane%20Corp/Vemra%20X?serial=12%2634", "Zorvane Corp", "Vemra X", "12&34"},
      {"usb://Zorvane/Vemra", "Zorvane", "Vemra", ""},
      {"usb://Zorvane/Vemra?serial=", "Zorvane", "Vemra", ""},
  };
  for (const UsbCase& c : cases) {
    const auto connector = ConnectorForDeviceUri(c.uri);
    auto* usb = dynamic_cast<UsbConnector*>(connector.get());
    ASSERT_NE(usb, nullptr) << c.uri;
    EXPECT_EQ(usb->Interface(), 0);
    EXPECT_EQ(usb->Vendor(), c.vendor) << c.uri;
    EXPECT_EQ(usb->Model(), c.model) << c.uri;
    EXPECT_EQ(usb->Serial(), c.serial) << c.uri;
    EXPECT_EQ(usb->MaxPacketSize(), 0u) << "nothing opened yet";
  }
}

TEST(PrinterLookup, NetworkAddressesGiveTheirHostAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"socket://127.0.0.5:9100", "127.0.0.5"},
      {"socket://127.0.0.5", "127.0.0.5"},
      {"lpd://user:secret@127.0.0.5:515/queue", "127.0.0.5"},
      {"ipp://printer.example:631/ipp/print", "printer.example"},
      {"socket://[::1]:9100", "::1"},
      {"lpd://[fe80::1%25eth0]/queue", "fe80::1%eth0"},
  };
  for (const auto& [uri, host] : cases) {
    const auto connector = ConnectorForDeviceUri(uri);
    const auto* network = dynamic_cast<const NetworkConnector*>(connector.get());
    ASSERT_NE(network, nullptr) << uri;
    EXPECT_EQ(network->Host(), host) << uri;
    EXPECT_EQ(network->Interface(), 1);
  }
}

TEST(PrinterLookup, AddressesThatNameNoPrinterGiveAClearCode) {
  EXPECT_EQ(CodeOf([] { ConnectorForDeviceUri(""); }), 1001) << "no device address";
  EXPECT_EQ(CodeOf([] { ConnectorForDeviceUri("not an address"); }), 1001);
  EXPECT_EQ(CodeOf([] { ConnectorForDeviceUri("file:///dev/null"); }), 1002) << "no host to reach";
}

TEST(PrinterLookup, DnsSdDevicesAreRecognised) {
  using vemra::platform::isDnsSdDevice;
  using vemra::platform::splitDeviceUri;
  EXPECT_TRUE(isDnsSdDevice(*splitDeviceUri("dnssd://Vemra%20Shop._pdl-datastream._tcp.local/?uuid=1")));
  EXPECT_TRUE(isDnsSdDevice(*splitDeviceUri("socket://Vemra%20Shop._pdl-datastream._tcp.local/")));
  EXPECT_TRUE(isDnsSdDevice(*splitDeviceUri("ipp://Vemra._ipp._tcp.local/")));
  EXPECT_FALSE(isDnsSdDevice(*splitDeviceUri("socket://vemra.local:9100")));
  EXPECT_FALSE(isDnsSdDevice(*splitDeviceUri("usb://Zorvane/Vemra?serial=1")));
}

TEST(PrinterLookup, QueryValuesAreReadWhole) {
  using vemra::platform::queryValue;
  EXPECT_EQ(queryValue("serial=A1B2&interface=1", "serial"), "A1B2");
  EXPECT_EQ(queryValue("serialnumber=9&serial=7", "serial"), "7");
  EXPECT_EQ(queryValue("interface=1", "serial"), std::nullopt);
  EXPECT_EQ(queryValue("serial", "serial"), "");
  EXPECT_EQ(queryValue("serial=%41%zz%4", "serial"), "A%zz%4") << "broken escapes stay as written";
}

TEST(SystemPrinter, HoldsAFactoryThatRunsOnEveryCall) {
  int calls = 0;
  const SystemPrinter printer("Shop", [&calls] {
    ++calls;
    return std::make_unique<NetworkConnector>("127.0.0.9");
  });
  EXPECT_EQ(printer.PrinterName(), "Shop");
  const auto first = printer.CreateConnector();
  const auto second = printer.CreateConnector();
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(SystemPrinter(SystemPrinter::ConnectorFactory()).CreateConnector(), std::bad_function_call);
}

TEST(SystemPrinter, FromANetworkAddressHasNoName) {
  const auto printer = SystemPrinter::FromNetworkAddress("[::1]");
  EXPECT_FALSE(printer->PrinterName().has_value());
  const auto connector = printer->CreateConnector();
  EXPECT_EQ(dynamic_cast<const NetworkConnector&>(*connector).Host(), "[::1]") << "the address as given";
  EXPECT_EQ(communications::GetDriverModelCode("any queue"), "QZX9xx");
}

}  // namespace
}  // namespace QzBidi::test
