// ZVUSBDeviceController: the printer's USB device. It finds the one printer a
// print queue names (by the model in its IEEE 1284 device ID and by its serial
// number), claims its interface 0 and moves bytes over its bulk pipes with the
// short read time-out and the retrying write the job protocol needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/usb/zv_usb_controller.h"

namespace QzBidi::usb {

// Timings of the printer's pipes.
inline constexpr std::uint32_t kReadTimeoutMs = 250;
inline constexpr std::uint32_t kWriteTimeoutMs = 10000;
inline constexpr std::chrono::milliseconds kWriteRetryWindow{3000};
// The pause before a write that took nothing is tried again.
inline constexpr std::chrono::milliseconds kWriteRetryPause{100};
// Bytes per bulk write: a time-out loses no more than the rest of one chunk's
// progress, which is resumed, never sent twice.
inline constexpr std::uint32_t kWriteChunk = 64 * 1024;

class ZVUSBDeviceController : public ZVUSBController {
 public:
  // The model name and serial number filter the search (none or empty: any);
  // the vendor name is replaced by the device's manufacturer on a match.
  ZVUSBDeviceController(std::optional<std::string> vendorName, std::optional<std::string> modelName,
                        std::optional<std::string> serialNumber, std::shared_ptr<UsbBackend> backend);

  // 0 when the printer's interface is open; kExclusiveAccess when the matching
  // device is held by another client; kNotPermitted when no device matched
  // and a printer-class device could not be opened for lack of permission;
  // kNoMatchingDevice otherwise. Devices that the vendor and location
  // filters skip are never opened.
  UsbResult openUSBDevice() override;
  // closePipes, then the device marked invalid.
  void closeUSBDevice();

  // The device ID text of the last matched device.
  const std::optional<std::string>& IEEE1284DeviceID() const { return mIEEE1284DeviceID; }
  void setIEEE1284DeviceID(std::optional<std::string> id) { mIEEE1284DeviceID = std::move(id); }
  // The "CMD" value of the matched device's ID, split at ",".
  const std::vector<std::string>& deviceCommandSets() const { return mDeviceCMD; }

  std::optional<std::string> requestDeviceID(UsbDeviceHandle& device);
  std::optional<std::map<std::string, std::string>> requestDevice(UsbDeviceHandle& device);
  std::optional<std::string> requestVendorName(UsbDeviceHandle& device);  // "MFG"
  std::optional<std::string> requestDeviceName(UsbDeviceHandle& device) override;  // "MDL"

  // One bulk read with the short time-out; bytes that came before it are kept.
  UsbResult readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size) override;
  // The whole buffer, in chunks; a failing chunk is retried from the byte it
  // reached, 100 ms after a try that took nothing, until 3 s pass without
  // progress (then kBadArgument) or the write is cancelled (its failure). A
  // device that is gone or may not be used (kNoDevice, kNotPermitted) ends
  // the write at once with that code; a stalled pipe is cleared before the
  // next try. The two time-outs are not used.
  UsbResult writePipeWithBuffer(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                                std::uint32_t completionTimeout);
  // A whole message: 512-byte reads 100 ms apart until one brings nothing after
  // data came; none when a read fails or nothing came within `noDataSeconds`,
  // when `totalSeconds` pass, or when cancelled.
  std::optional<std::vector<std::uint8_t>> readPipeToBuffer(std::uint32_t noDataSeconds, std::uint32_t totalSeconds);

  void clearCancelPipe() { mCancel = 0; }
  void cancelPipe() { mCancel = 1; }
  bool didCanceled() const { return mCancel != 0; }

  UsbResult dealWithDevice(UsbDevice& device) override;
  UsbResult dealWithInterface(UsbDeviceHandle& device, std::uint8_t number) override;

 private:
  std::optional<std::string> mIEEE1284DeviceID;
  std::vector<std::string> mDeviceCMD;
  int mCancel = 0;
};

}  // namespace QzBidi::usb
