// The parts of the libusb backend that need no device: libusb's error codes
// as the device layer's, a device's location id from its bus and hub ports,
// and the interfaces and endpoints that a configuration descriptor lists.
// Private to platform/ and its tests.
#pragma once

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/usb_backend.h"

namespace vemra::platform::libusb {

// A libusb result (0 or a negative LIBUSB_ERROR_*) as the device layer's code.
UsbResult resultOf(int libusbResult);

// The location id of a device: its bus in the top byte, then its hub ports
// from the root, four bits each (at most six, each cut to four bits).
std::uint32_t locationIdOf(std::uint8_t bus, std::span<const std::uint8_t> ports);

// One endpoint of a setting, as its descriptor gives it.
struct Endpoint {
  std::uint8_t address = 0;  // the direction in bit 7
  std::uint8_t attributes = 0;  // the transfer type in bits 0 and 1
  std::uint16_t maxPacketSize = 0;  // bits 0 to 10 of wMaxPacketSize
  std::uint8_t interval = 0;
};

// The pipe an endpoint makes: its direction, number, transfer type, packet
// size and interval.
UsbPipeProperties pipePropertiesOf(const Endpoint& endpoint);

// The endpoints of setting `setting` of interface `number`, in descriptor
// order; false when the configuration has no such setting.
bool endpointsOf(const libusb_config_descriptor& config, std::uint8_t number, std::uint8_t setting,
                 std::vector<Endpoint>& out);

// Every interface of the configuration with its settings.
std::vector<UsbInterfaceInfo> interfacesOf(const libusb_config_descriptor& config);

}  // namespace vemra::platform::libusb
