// The emulated printer as a USB device, for a fake USB device of the
// communication tests to plug into: bulk OUT bytes in, bulk IN bytes out,
// its descriptors (identity, string descriptors, the printer-class device ID
// in wire form) and the modes of a device that is busy or not there. No
// framing: the bulk pipes carry bare request jobs and bare reply jobs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator_core.h"

namespace vemra::emulator {

class UsbDeviceHook {
 public:
  explicit UsbDeviceHook(EmulatorCore& core) : core_(core) {}

  // Bytes the host wrote to the bulk OUT pipe; each whole job is answered at once.
  void bulkOut(std::span<const std::uint8_t> bytes);
  // Up to `max` reply bytes from the bulk IN pipe, waiting at most `wait`;
  // empty when the printer has nothing to send (the host sees a time-out).
  std::vector<std::uint8_t> bulkIn(std::size_t max, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Bytes waiting on the bulk IN pipe.
  std::size_t pendingIn() const;
  // The device was closed: half-sent jobs and unread replies are dropped.
  void reset();

  std::string ieee1284DeviceId() const;
  std::string serialNumber() const;

  // String descriptor indexes the device reports.
  static constexpr std::uint8_t kManufacturerIndex = 1;
  static constexpr std::uint8_t kProductIndex = 2;
  static constexpr std::uint8_t kSerialNumberIndex = 3;

  UsbIdentity identity() const;
  // The printer-class GET_DEVICE_ID reply as the device sends it: a 2-byte
  // big-endian length that counts itself, then the text; at most `maxLength` bytes.
  std::vector<std::uint8_t> deviceIdReply(std::size_t maxLength) const;
  // String descriptor `index` (0: the language list) as the device sends it:
  // length, type 3, UTF-16LE text (surrogate pairs beyond the basic plane,
  // U+FFFD for bytes that are not UTF-8), cut to the 255 bytes a descriptor
  // can hold and its length byte telling the truth; at most `maxLength` bytes
  // of it. Nothing (the request stalls) for an index or language the device
  // does not have.
  std::optional<std::vector<std::uint8_t>> stringDescriptor(std::uint8_t index, std::uint16_t language,
                                                            std::size_t maxLength) const;

  // Another client holds the device: opening its interface is refused.
  void setBusy(bool busy);
  bool busy() const;
  // Unplugged (or restarting: see EmulatorCore::restart): not on the bus.
  void setPresent(bool present);
  bool present() const;

 private:
  EmulatorCore& core_;
  mutable std::mutex mutex_;
  std::condition_variable replyReady_;
  std::vector<std::uint8_t> out_;  // host to printer, not yet a whole job
  std::deque<std::uint8_t> in_;    // printer to host
  // The rest of a reply made only as the host reads it (ReplyPlan::tail).
  std::function<std::vector<std::uint8_t>()> tail_;
  bool busy_ = false;
  bool present_ = true;
};

}  // namespace vemra::emulator
