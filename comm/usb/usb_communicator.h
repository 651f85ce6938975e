// USBCommunicator: what the USB byte port holds for one printer. It owns the
// printer's device controller and adds the wait for a device that another
// client holds, whole-message writes and reads, and the IEEE 1284 device ID.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/usb/zv_usb_device_controller.h"

namespace QzBidi::usb {

// How long an open waits for a device held elsewhere, and between its tries.
inline constexpr std::chrono::milliseconds kBusyRetryWindow{3000};
inline constexpr std::chrono::milliseconds kBusyRetryPause{300};
// writeOpenedDevice without data.
inline constexpr int kNoData = 1;

class USBCommunicator {
 public:
  USBCommunicator(std::optional<std::string> vendorName, std::optional<std::string> modelName,
                  std::optional<std::string> serialNumber, std::shared_ptr<UsbBackend> backend);

  // The controller's search; while another client holds the device, tried
  // again every 300 ms until 3 s have passed (then kExclusiveAccess).
  UsbResult openUSBDevice();
  void closeUSBDevice();
  std::optional<std::string> getIEEE1284DeviceIDString() const;
  // The whole buffer through the controller's retrying write: 0 on success;
  // kNoData without a buffer (nothing written).
  UsbResult writeOpenedDevice(const std::uint8_t* data, std::size_t size);
  // One bulk read; `size` becomes the bytes read.
  UsbResult readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size);
  std::uint32_t maxPacketSize() const;

  // Whole messages: a reply gathered with up to 3 s before data and 3 s in all.
  std::optional<std::vector<std::uint8_t>> readOpenedDevice();
  // Drops what the device has waiting.
  void releaseTrashDataOpenedDevice();
  // Open, write (and read), close: kNoData / none when the device did not open.
  UsbResult writeDevice(const std::uint8_t* data, std::size_t size);
  std::optional<std::vector<std::uint8_t>> readDevice();
  std::optional<std::vector<std::uint8_t>> writeAndReadDevice(const std::uint8_t* data, std::size_t size);

  ZVUSBDeviceController& controller() { return *mZVUSBDeviceController; }
  UsbClock& clock() { return backend_->clock(); }

 private:
  std::shared_ptr<UsbBackend> backend_;
  std::unique_ptr<ZVUSBDeviceController> mZVUSBDeviceController;
};

}  // namespace QzBidi::usb
