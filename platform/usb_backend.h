// User-space USB access behind a small table of operations: the devices on
// the bus, an opened device (its control requests and interfaces) and a
// claimed interface (its pipes). One implementation over libusb-1.0 and fakes
// in the tests; the device classes above never know which they have. Results
// are the device layer's 32-bit codes (usb_result), and the backend's clock
// times every wait, so that a fake can run retries and time-outs on a virtual
// clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemra::platform {

using UsbResult = std::uint32_t;

namespace usb_result {
inline constexpr UsbResult kSuccess = 0;
inline constexpr UsbResult kError = 0xE00002BC;              // any failure without a code of its own
inline constexpr UsbResult kNoMemory = 0xE00002BD;
inline constexpr UsbResult kNoDevice = 0xE00002C0;           // the device is gone
inline constexpr UsbResult kNotPermitted = 0xE00002C1;       // no access to the device node
inline constexpr UsbResult kBadArgument = 0xE00002C2;
inline constexpr UsbResult kExclusiveAccess = 0xE00002C5;    // another client holds the device
inline constexpr UsbResult kUnsupported = 0xE00002C7;
inline constexpr UsbResult kUnderrun = 0xE00002E7;           // fewer bytes than asked for
inline constexpr UsbResult kOverrun = 0xE00002E8;            // more bytes than the buffer holds
inline constexpr UsbResult kDeviceError = 0xE00002E9;        // the device's answer makes no sense
inline constexpr UsbResult kNotFound = 0xE00002F0;
inline constexpr UsbResult kPipeStalled = 0xE000404F;
inline constexpr UsbResult kTransactionTimeout = 0xE0004051;
}  // namespace usb_result

// Time for the USB layer: the steady clock, or a virtual one in tests.
class UsbClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  virtual ~UsbClock() = default;
  virtual TimePoint now() = 0;
  virtual void sleepFor(Duration span) = 0;
  void sleepUntil(TimePoint when) {
    const TimePoint at = now();
    if (when > at) sleepFor(when - at);
  }
};

enum class UsbTransferType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

// What a pipe of a claimed interface is (pipes are numbered from 1 in the
// order of the current setting's endpoints).
struct UsbPipeProperties {
  bool in = false;             // device to host
  std::uint8_t number = 0;     // endpoint number, without the direction bit
  UsbTransferType type = UsbTransferType::Bulk;
  std::uint16_t maxPacketSize = 0;
  std::uint8_t interval = 0;
};

// A request on the default pipe. `data` is read into (device to host) or sent
// from (host to device); its size is the request's length.
struct UsbControlRequest {
  std::uint8_t requestType = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::span<std::uint8_t> data;
  std::uint32_t timeoutMs = 5000;
};

// One interface of a device with its settings, as the descriptors tell.
struct UsbInterfaceInfo {
  std::uint8_t number = 0;
  struct Setting {
    std::uint8_t alternate = 0;
    std::uint8_t interfaceClass = 0, subclass = 0, protocol = 0;
    std::uint8_t endpoints = 0;
  };
  std::vector<Setting> settings;
};

// A claimed interface; destroying it releases the claim (and gives the
// interface back to the kernel driver it was taken from).
class UsbInterface {
 public:
  virtual ~UsbInterface() = default;
  virtual std::uint8_t number() const = 0;
  // Endpoints of the current setting.
  virtual UsbResult endpointCount(std::uint8_t& count) = 0;
  virtual UsbResult setAlternateSetting(std::uint8_t setting) = 0;
  virtual UsbResult pipeProperties(std::uint8_t pipe, UsbPipeProperties& out) = 0;
  // One bulk or interrupt transfer on a pipe, in its direction. `transferred`
  // tells the bytes moved also when it fails: a time-out keeps what arrived.
  virtual UsbResult transfer(std::uint8_t pipe, std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred,
                             std::uint32_t timeoutMs) = 0;
  // A request on the device's default pipe.
  virtual UsbResult controlRequest(UsbControlRequest& request, std::uint32_t& transferred) = 0;
  // Clears the host's side of a halted pipe (its data toggle).
  virtual UsbResult clearPipeStall(std::uint8_t pipe) = 0;
  virtual UsbResult abortPipe(std::uint8_t pipe) = 0;
  virtual UsbResult resetPipe(std::uint8_t pipe) = 0;
};

// An opened device: control requests and its interfaces.
class UsbDeviceHandle {
 public:
  virtual ~UsbDeviceHandle() = default;
  virtual UsbResult deviceRequest(UsbControlRequest& request, std::uint32_t& transferred) = 0;
  // Claims an interface (taking it from a kernel driver that holds it);
  // kExclusiveAccess when another client has it. The interface keeps the
  // device open as long as it lives.
  virtual UsbResult openInterface(std::uint8_t number, std::unique_ptr<UsbInterface>& out) = 0;
};

// A device on the bus, as listed.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual std::uint16_t vendorId() const = 0;
  virtual std::uint16_t productId() const = 0;
  // Bus number in the top byte, then the hub ports, four bits each.
  virtual std::uint32_t locationId() const = 0;
  // Index of the serial-number string descriptor, 0 when it has none.
  virtual std::uint8_t serialNumberIndex() const = 0;
  // The interfaces of its active configuration, as its descriptors tell
  // (known without opening it).
  virtual std::vector<UsbInterfaceInfo> interfaces() const = 0;
  virtual UsbResult open(std::unique_ptr<UsbDeviceHandle>& out) = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // The devices on the bus now.
  virtual std::vector<std::unique_ptr<UsbDevice>> devices() = 0;
  virtual UsbClock& clock() = 0;
};

// The system's USB through libusb-1.0, with one context for the process.
std::shared_ptr<UsbBackend> systemUsbBackend();

}  // namespace vemra::platform
