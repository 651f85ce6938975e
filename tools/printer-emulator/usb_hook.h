// The emulated printer as a USB device, for a fake USB device of the
// communication tests to plug into: bulk OUT bytes in, bulk IN bytes out,
// the IEEE 1284 device ID and the serial number. No framing: the bulk pipes
// carry bare request jobs and bare reply jobs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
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

 private:
  EmulatorCore& core_;
  mutable std::mutex mutex_;
  std::condition_variable replyReady_;
  std::vector<std::uint8_t> out_;  // host to printer, not yet a whole job
  std::deque<std::uint8_t> in_;    // printer to host
};

}  // namespace vemra::emulator
