// The libusb backend's parts that need no device: libusb's results as the
// device layer's codes, location ids from bus and hub ports, and the
// interfaces, settings and pipes of a printer's configuration descriptor,
// written out by hand as libusb hands it over.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/libusb_descriptors.h"
#include "printer_pipes.h"

namespace vemra::platform {
namespace {

using namespace usb_result;

TEST(LibusbResults, EachLibusbErrorHasItsCode) {
  const std::pair<int, UsbResult> cases[] = {
      {LIBUSB_SUCCESS, kSuccess},
      {LIBUSB_ERROR_INVALID_PARAM, kBadArgument},
      {LIBUSB_ERROR_ACCESS, kNotPermitted},
      {LIBUSB_ERROR_NO_DEVICE, kNoDevice},
      {LIBUSB_ERROR_NOT_FOUND, kNotFound},
      {LIBUSB_ERROR_BUSY, kExclusiveAccess},
      {LIBUSB_ERROR_TIMEOUT, kTransactionTimeout},
      {LIBUSB_ERROR_OVERFLOW, kOverrun},
      {LIBUSB_ERROR_PIPE, kPipeStalled},
      {LIBUSB_ERROR_NO_MEM, kNoMemory},
      {LIBUSB_ERROR_NOT_SUPPORTED, kUnsupported},
      {LIBUSB_ERROR_IO, kError},
      {LIBUSB_ERROR_INTERRUPTED, kError},
      {LIBUSB_ERROR_OTHER, kError},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(libusb::resultOf(error), code) << libusb_error_name(error);
}

TEST(LibusbLocation, BusThenHubPortsFourBitsEach) {
  struct Case {
    std::uint8_t bus;
    std::vector<std::uint8_t> ports;
    std::uint32_t location;
  };
  const Case cases[] = {
      {1, {}, 0x01000000},
      {2, {3}, 0x02300000},
      {3, {1, 4, 2}, 0x03142000},
      {0xFF, {1, 2, 3, 4, 5, 6, 7}, 0xFF123456},  // six ports at the most
      {1, {0x11}, 0x01100000},                     // a port cut to four bits
  };
  for (const Case& c : cases) EXPECT_EQ(libusb::locationIdOf(c.bus, c.ports), c.location) << int(c.bus);
}

// A printer's configuration: interface 0 of the printer class, whose setting
// 0 has no endpoints and setting 1 a bulk OUT, a bulk IN and an interrupt IN
// pipe; interface 1 of the vendor class with one bulk IN pipe.
struct PrinterConfiguration {
  std::array<libusb_endpoint_descriptor, 3> printerPipes{{
      {7, LIBUSB_DT_ENDPOINT, 0x01, LIBUSB_TRANSFER_TYPE_BULK, 0x0200, 0, 0, 0, nullptr, 0},
      // wMaxPacketSize with the high-speed multiplier bits set: only bits 0 to 10 count.
      {7, LIBUSB_DT_ENDPOINT, 0x82, LIBUSB_TRANSFER_TYPE_BULK, 0x1200, 0, 0, 0, nullptr, 0},
      {7, LIBUSB_DT_ENDPOINT, 0x83, LIBUSB_TRANSFER_TYPE_INTERRUPT, 0x0008, 10, 0, 0, nullptr, 0},
  }};
  std::array<libusb_endpoint_descriptor, 1> vendorPipes{{
      {7, LIBUSB_DT_ENDPOINT, 0x84, LIBUSB_TRANSFER_TYPE_BULK, 0x0040, 0, 0, 0, nullptr, 0},
  }};
  std::array<libusb_interface_descriptor, 2> printerSettings{{
      {9, LIBUSB_DT_INTERFACE, 0, 0, 0, 7, 1, 2, 0, nullptr, nullptr, 0},
      {9, LIBUSB_DT_INTERFACE, 0, 1, 3, 7, 1, 2, 0, printerPipes.data(), nullptr, 0},
  }};
  std::array<libusb_interface_descriptor, 1> vendorSettings{{
      {9, LIBUSB_DT_INTERFACE, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0, vendorPipes.data(), nullptr, 0},
  }};
  std::array<libusb_interface, 2> interfaces{{{printerSettings.data(), 2}, {vendorSettings.data(), 1}}};
  libusb_config_descriptor config{9, LIBUSB_DT_CONFIG, 0, 2, 1, 0, 0xC0, 1, interfaces.data(), nullptr, 0};
};

TEST(LibusbDescriptors, InterfacesAndTheirSettings) {
  const PrinterConfiguration printer;
  const auto interfaces = libusb::interfacesOf(printer.config);
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[0].number, 0);
  ASSERT_EQ(interfaces[0].settings.size(), 2u);
  EXPECT_EQ(interfaces[0].settings[0].endpoints, 0);
  EXPECT_EQ(interfaces[0].settings[1].alternate, 1);
  EXPECT_EQ(interfaces[0].settings[1].interfaceClass, 7);
  EXPECT_EQ(interfaces[0].settings[1].protocol, 2);
  EXPECT_EQ(interfaces[0].settings[1].endpoints, 3);
  EXPECT_EQ(interfaces[1].number, 1);
  EXPECT_EQ(interfaces[1].settings.at(0).interfaceClass, 0xFF);
}

TEST(LibusbDescriptors, PipesOfOneSettingInDescriptorOrder) {
  const PrinterConfiguration printer;
  std::vector<libusb::Endpoint> endpoints{{9, 9, 9, 9}};
  ASSERT_TRUE(libusb::endpointsOf(printer.config, 0, 0, endpoints));
  EXPECT_TRUE(endpoints.empty()) << "setting 0 has none";
  ASSERT_TRUE(libusb::endpointsOf(printer.config, 0, 1, endpoints));
  ASSERT_EQ(endpoints.size(), 3u);

  for (int pipe = 1; pipe <= 3; ++pipe) ExpectPipe(libusb::pipePropertiesOf(endpoints[pipe - 1]), pipe);

  ASSERT_TRUE(libusb::endpointsOf(printer.config, 1, 0, endpoints));
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(endpoints[0].address, 0x84);
  EXPECT_FALSE(libusb::endpointsOf(printer.config, 0, 2, endpoints)) << "no such setting";
  EXPECT_FALSE(libusb::endpointsOf(printer.config, 2, 0, endpoints)) << "no such interface";
}

}  // namespace
}  // namespace vemra::platform
