// What the libusb backend reads without a device, kept apart for its tests.
#include "platform/libusb_descriptors.h"

namespace vemra::platform::libusb {

using namespace usb_result;

// The switch names the codes that have a counterpart; callers compare against kSuccess, so any
// other value must not map to it.
UsbResult resultOf(int libusbResult) {
  switch (libusbResult) {
    case LIBUSB_SUCCESS: return kSuccess;
    case LIBUSB_ERROR_INVALID_PARAM: return kBadArgument;
    case LIBUSB_ERROR_ACCESS: return kNotPermitted;
    case LIBUSB_ERROR_NO_DEVICE: return kNoDevice;
    case LIBUSB_ERROR_NOT_FOUND: return kNotFound;
    case LIBUSB_ERROR_BUSY: return kExclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT: return kTransactionTimeout;
    case LIBUSB_ERROR_OVERFLOW: return kOverrun;
    case LIBUSB_ERROR_PIPE: return kPipeStalled;
    case LIBUSB_ERROR_NO_MEM: return kNoMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED: return kUnsupported;
    // Codes without a case, such as LIBUSB_ERROR_IO or LIBUSB_ERROR_OTHER, end here.
    default: return kError;
  }
}

// Bus 1 with ports 2 and 3 gives 0x01000000 | 0x00200000 | 0x00030000 = 0x01230000; no ports
// leaves the bus alone.
std::uint32_t locationIdOf(std::uint8_t bus, std::span<const std::uint8_t> ports) {
  std::uint32_t location = std::uint32_t{bus} << 24;
  // The sixth port is shifted by 0; a seventh would need a negative shift, which is undefined.
  for (std::size_t i = 0; i < ports.size() && i < 6; ++i)
    location |= std::uint32_t{ports[i] & 0x0Fu} << (20 - 4 * i);
  return location;
}

UsbPipeProperties pipePropertiesOf(const Endpoint& endpoint) {
  UsbPipeProperties p;
  // Address 0x81 gives an inbound pipe numbered 1.
  p.in = (endpoint.address & LIBUSB_ENDPOINT_IN) != 0;
  p.number = endpoint.address & 0x0F;
  // The bits are cast unchanged, so UsbTransferType's values must match the descriptor's encoding.
  p.type = static_cast<UsbTransferType>(endpoint.attributes & 0x03);
  p.maxPacketSize = endpoint.maxPacketSize;
  p.interval = endpoint.interval;
  return p;
}

bool endpointsOf(const libusb_config_descriptor& config, std::uint8_t number, std::uint8_t setting,
                 std::vector<Endpoint>& out) {
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& s = interface.altsetting[a];
      // Matched by the descriptor's own numbers, since array positions need not equal them.
      if (s.bInterfaceNumber != number || s.bAlternateSetting != setting) continue;
      // Cleared only on a match, so a false return leaves the caller's list untouched.
      out.clear();
      for (int e = 0; e < s.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = s.endpoint[e];
        // The mask drops the high-bandwidth bits: 0x1400 becomes 1024. The order matters, as
        // LibusbInterface takes pipe n from position n - 1.
        out.push_back({ep.bEndpointAddress, ep.bmAttributes, static_cast<std::uint16_t>(ep.wMaxPacketSize & 0x7FF),
                       ep.bInterval});
      }
      return true;
    }
  }
  return false;
}

std::vector<UsbInterfaceInfo> interfacesOf(const libusb_config_descriptor& config) {
  std::vector<UsbInterfaceInfo> out;
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    // Guards the read of altsetting[0] below.
    if (interface.num_altsetting < 1) continue;
    UsbInterfaceInfo info;
    info.number = interface.altsetting[0].bInterfaceNumber;
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& s = interface.altsetting[a];
      info.settings.push_back({s.bAlternateSetting, s.bInterfaceClass, s.bInterfaceSubClass, s.bInterfaceProtocol,
                               s.bNumEndpoints});
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace vemra::platform::libusb
