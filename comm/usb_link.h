// The USB link to a printer: the port that holds the printer's USB
// communicator for as long as the device is open, the stream over it, and the
// connector that opens streams to the printer a print queue names.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "comm/link.h"
#include "platform/usb_backend.h"

namespace QzBidi::usb {
class USBCommunicator;
}

namespace QzBidi::communications::mac {

// A read makes this many tries of one bulk read each, at least this far apart:
// together the bound on waiting for a printer's bytes.
inline constexpr int kUsbReadTries = 6;
inline constexpr std::chrono::milliseconds kUsbReadTryInterval{500};
inline constexpr std::chrono::milliseconds kUsbReadBound = kUsbReadTries * kUsbReadTryInterval;

// What Error 1003 says when no printer matched but a USB printer was there
// that this user may not open.
inline constexpr const char* kUsbPrinterNotPermitted =
    "A USB printer is connected but could not be opened for lack of permission: "
    "install the udev rule for Zorvane printers and add the user to the lp group.";

// The printer's USB device, open while the port lives. The constructor throws
// UsbPortBusyException when another client holds the device past the
// communicator's wait, and Error 1003 when no such printer is connected (with
// kUsbPrinterNotPermitted as its message when a printer could not be opened
// for lack of permission).
class UsbPort {
 public:
  UsbPort(const char* vendor, const char* model, const char* serial,
          std::shared_ptr<vemra::platform::UsbBackend> backend);
  ~UsbPort();
  UsbPort(UsbPort&&) noexcept;
  UsbPort& operator=(UsbPort&&) noexcept;

  // True when every byte went to the device.
  bool Write(const std::uint8_t* data, std::size_t size);
  // At most `size` bytes; each try asks for all of them again. A pipe failure
  // returns at once with `ok` false; six transaction time-outs in a row throw
  // TimeoutException "Timeout: no data to read.".
  std::size_t Read(std::uint8_t* data, std::size_t size, bool& ok);
  std::size_t MaxPacketSize() const;
  // The device ID read when the device was found; Error 1002 when it had none.
  std::string GetIEEE1284DeviceID() const;
  vemra::platform::UsbClock& Clock() const;

 private:
  std::unique_ptr<usb::USBCommunicator> communicator_;
};

class UsbStream final : public Stream {
 public:
  UsbStream(std::string_view vendor, std::string_view model, std::string_view serial,
            std::shared_ptr<vemra::platform::UsbBackend> backend);
  bool SendData(const std::uint8_t* data, std::size_t size) override { return port_.Write(data, size); }
  std::size_t RecieveData(std::vector<std::uint8_t>& buffer, bool& ok) override {
    return port_.Read(buffer.data(), buffer.size(), ok);
  }
  // The USB backend's clock, which times the port's reads.
  Clock::time_point Now() override { return port_.Clock().now(); }
  std::size_t MaxPacketSize() const { return port_.MaxPacketSize(); }

 private:
  UsbPort port_;
};

class UsbConnector final : public Connector {
 public:
  // The names as the queue's device address gives them; an empty model or
  // serial number matches any device. Without a backend, the system's USB.
  UsbConnector(std::string_view vendor, std::string_view model, std::string_view serial,
               std::shared_ptr<vemra::platform::UsbBackend> backend = nullptr);

  // Opens the device on a port of its own for the ID, and closes it again.
  std::string GetIEEE1284DeviceID() override;
  std::unique_ptr<Stream> OpenUsb() override;
  std::unique_ptr<Stream> OpenNetwork(std::uint16_t port) override;  // std::logic_error
  bool IsConnected() override { return true; }
  int Interface() const override { return kUsbInterface; }
  std::size_t MaxPacketSize() override { return packet_size_; }

  const std::string& Vendor() const { return vendor_; }
  const std::string& Model() const { return model_; }
  const std::string& Serial() const { return serial_; }

 private:
  std::string vendor_;
  std::string model_;
  std::string serial_;
  std::size_t packet_size_ = 0;
  std::shared_ptr<vemra::platform::UsbBackend> backend_;
};

}  // namespace QzBidi::communications::mac
