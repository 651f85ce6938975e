// A USB backend for tests that serves emulated printers as USB devices: their
// descriptors, the printer-class device ID and the bulk pipes come from the
// emulator's USB hook. Time is virtual: it moves only when the USB layer
// sleeps, a transfer waits for its time-out, or a transfer takes its bus time,
// so retries and time-outs of seconds run in microseconds.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/usb_backend.h"
#include "usb_hook.h"

namespace QzBidi::test {

using namespace vemra::platform;

class VirtualClock final : public UsbClock {
 public:
  TimePoint now() override { return now_; }
  void sleepFor(Duration span) override { now_ += span; }
  Duration elapsed() const { return now_ - start_; }

 private:
  TimePoint start_ = TimePoint(std::chrono::hours(1));
  TimePoint now_ = start_;
};

// A bulk IN pipe that never completes a reply: `lead` first, then `fill`
// bytes without end, at most `perTransfer` in one transfer (0: as many as
// asked for), each transfer taking `pause` of virtual time.
struct EndlessReply {
  std::vector<std::uint8_t> lead;
  std::uint8_t fill = 0;
  std::uint32_t perTransfer = 0;
  std::chrono::milliseconds pause{0};
  std::size_t sent = 0;  // bytes handed out so far
};

// How one emulated printer appears on the fake bus.
struct FakeUsbDevice {
  vemra::emulator::UsbDeviceHook* printer = nullptr;
  std::optional<std::uint16_t> vendorId;         // instead of the printer's own
  std::uint32_t location = 0x14100000;
  // Bulk OUT transfers that take only so many bytes and then time out, in turn.
  std::deque<std::uint32_t> partialWrites;
  // Held by another client until the virtual clock passes this (the printer's
  // busy mode holds it for good).
  std::optional<UsbClock::TimePoint> busyUntil;
  // A bulk IN pipe that fails with this code instead of delivering.
  std::optional<UsbResult> readFailure;
  // Bulk OUT transfers that fail with these codes, taking nothing, in turn; a
  // stall halts the pipe until a CLEAR_FEATURE(ENDPOINT_HALT) reaches it.
  std::deque<UsbResult> writeFailures;
  bool outHalted = false;
  // Opening the device fails with this code (a device node the user may not open).
  std::optional<UsbResult> openFailure;
  std::size_t opens = 0;
  // A bulk IN pipe that sends this instead of the printer's replies.
  std::optional<EndlessReply> endlessReply;
  // Interfaces listed before the printer's interface 0: (number, class).
  std::vector<std::pair<std::uint8_t, std::uint8_t>> otherInterfaces;
  // The class interface 0 reports (7: printer).
  std::uint8_t firstInterfaceClass = 7;
  // Claimed now (a second claim is refused as another client's would be).
  bool claimed = false;
};

// What the bus saw, for the tests to check.
struct FakeUsbLog {
  std::vector<std::uint8_t> written;  // every byte the bulk OUT pipes took, in order
  std::size_t writeTransfers = 0;
  std::size_t claims = 0;
  std::vector<std::uint16_t> haltsCleared;  // endpoints of CLEAR_FEATURE(ENDPOINT_HALT) requests
  std::vector<std::uint8_t> stallsCleared;  // pipes whose host side was cleared
};

class FakeUsbBackend final : public UsbBackend, public std::enable_shared_from_this<FakeUsbBackend> {
 public:
  static constexpr auto kBusTime = std::chrono::microseconds(500);  // what one transfer takes

  // Plugs the printer in; the device's behaviour is set on what this returns.
  FakeUsbDevice& add(vemra::emulator::UsbDeviceHook& printer) {
    devices_.push_back(std::make_shared<FakeUsbDevice>());
    devices_.back()->printer = &printer;
    return *devices_.back();
  }

  std::vector<std::unique_ptr<UsbDevice>> devices() override;
  UsbClock& clock() override { return clock_; }
  VirtualClock& virtualClock() { return clock_; }
  FakeUsbLog& log() { return log_; }

 private:
  friend class FakeDevice;
  std::vector<std::shared_ptr<FakeUsbDevice>> devices_;
  VirtualClock clock_;
  FakeUsbLog log_;
};

namespace fake_usb {

constexpr std::uint8_t kOutEndpoint = 0x01;
constexpr std::uint8_t kInEndpoint = 0x82;

class Interface final : public UsbInterface {
 public:
  Interface(std::shared_ptr<FakeUsbBackend> bus, std::shared_ptr<FakeUsbDevice> device, std::uint8_t number)
      : bus_(std::move(bus)), device_(std::move(device)), number_(number) {
    device_->claimed = true;
  }
  ~Interface() override { device_->claimed = false; }

  std::uint8_t number() const override { return number_; }
  UsbResult endpointCount(std::uint8_t& count) override {
    count = pipesNow() ? 2 : 0;
    return usb_result::kSuccess;
  }
  UsbResult setAlternateSetting(std::uint8_t setting) override {
    if (setting > (firstSettingHasPipes() ? 0 : 1)) return usb_result::kBadArgument;
    setting_ = setting;
    return usb_result::kSuccess;
  }
  UsbResult pipeProperties(std::uint8_t pipe, UsbPipeProperties& out) override {
    if (!pipesNow() || pipe < 1 || pipe > 2) return usb_result::kBadArgument;
    out.in = pipe == 2;
    out.number = (pipe == 2 ? kInEndpoint : kOutEndpoint) & 0x0F;
    out.type = UsbTransferType::Bulk;
    out.maxPacketSize = device_->printer->identity().packetSize;
    return usb_result::kSuccess;
  }
  UsbResult transfer(std::uint8_t pipe, std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred,
                     std::uint32_t timeoutMs) override {
    transferred = 0;
    if (!pipesNow() || pipe < 1 || pipe > 2) return usb_result::kBadArgument;
    auto& clock = bus_->virtualClock();
    const auto timeOut = [&] {
      clock.sleepFor(std::chrono::milliseconds(timeoutMs));
      return usb_result::kTransactionTimeout;
    };
    clock.sleepFor(FakeUsbBackend::kBusTime);
    if (pipe == 1) {
      ++bus_->log().writeTransfers;
      if (device_->outHalted) return usb_result::kPipeStalled;
      if (!device_->writeFailures.empty()) {
        const UsbResult failure = device_->writeFailures.front();
        device_->writeFailures.pop_front();
        if (failure == usb_result::kPipeStalled) device_->outHalted = true;
        return failure;
      }
      std::uint32_t take = length;
      const bool partial = !device_->partialWrites.empty();
      if (partial) {
        take = std::min(take, device_->partialWrites.front());
        device_->partialWrites.pop_front();
      }
      auto& log = bus_->log();
      log.written.insert(log.written.end(), data, data + take);
      device_->printer->bulkOut({data, take});
      transferred = take;
      return partial ? timeOut() : usb_result::kSuccess;
    }
    if (device_->readFailure) return *device_->readFailure;
    if (auto& endless = device_->endlessReply) {
      clock.sleepFor(endless->pause);
      const std::uint32_t n = endless->perTransfer == 0 ? length : std::min(length, endless->perTransfer);
      for (std::uint32_t i = 0; i < n; ++i, ++endless->sent)
        data[i] = endless->sent < endless->lead.size() ? endless->lead[endless->sent] : endless->fill;
      transferred = n;
      return usb_result::kSuccess;
    }
    const std::vector<std::uint8_t> bytes = device_->printer->bulkIn(length);
    if (bytes.empty()) return timeOut();
    std::copy(bytes.begin(), bytes.end(), data);
    transferred = static_cast<std::uint32_t>(bytes.size());
    return usb_result::kSuccess;
  }
  UsbResult controlRequest(UsbControlRequest& r, std::uint32_t& transferred) override {
    transferred = 0;
    if (r.requestType == 0x81 && r.request == 0x0A && !r.data.empty()) {  // GET_INTERFACE
      r.data[0] = setting_;
      transferred = 1;
      return usb_result::kSuccess;
    }
    if (r.requestType == 0x01 && r.request == 0x0B) return setAlternateSetting(static_cast<std::uint8_t>(r.value));
    if (r.requestType == 0x02 && r.request == 0x01) {  // CLEAR_FEATURE(ENDPOINT_HALT)
      bus_->log().haltsCleared.push_back(r.index);
      if (r.index == kOutEndpoint) device_->outHalted = false;
      return usb_result::kSuccess;
    }
    return usb_result::kPipeStalled;
  }
  UsbResult clearPipeStall(std::uint8_t pipe) override {
    bus_->log().stallsCleared.push_back(pipe);
    return usb_result::kSuccess;
  }
  UsbResult abortPipe(std::uint8_t) override { return usb_result::kSuccess; }
  UsbResult resetPipe(std::uint8_t) override { return usb_result::kSuccess; }

  std::uint8_t setting() const { return setting_; }

 private:
  bool firstSettingHasPipes() const { return device_->printer->identity().endpointsOnFirstSetting; }
  bool pipesNow() const { return firstSettingHasPipes() ? setting_ == 0 : setting_ == 1; }

  std::shared_ptr<FakeUsbBackend> bus_;
  std::shared_ptr<FakeUsbDevice> device_;
  std::uint8_t number_;
  std::uint8_t setting_ = 0;
};

class Handle final : public UsbDeviceHandle {
 public:
  Handle(std::shared_ptr<FakeUsbBackend> bus, std::shared_ptr<FakeUsbDevice> device)
      : bus_(std::move(bus)), device_(std::move(device)) {}

  UsbResult deviceRequest(UsbControlRequest& r, std::uint32_t& transferred) override {
    transferred = 0;
    std::optional<std::vector<std::uint8_t>> reply;
    if (r.requestType == 0xA1 && r.request == 0x00) reply = device_->printer->deviceIdReply(r.data.size());
    if (r.requestType == 0x80 && r.request == 0x06 && (r.value >> 8) == 3)
      reply = device_->printer->stringDescriptor(static_cast<std::uint8_t>(r.value), r.index, r.data.size());
    if (!reply) return usb_result::kPipeStalled;
    std::copy(reply->begin(), reply->end(), r.data.begin());
    transferred = static_cast<std::uint32_t>(reply->size());
    return usb_result::kSuccess;
  }
  UsbResult openInterface(std::uint8_t number, std::unique_ptr<UsbInterface>& out) override {
    const bool busyNow = device_->printer->busy() || device_->claimed ||
                         (device_->busyUntil && bus_->virtualClock().now() < *device_->busyUntil);
    if (busyNow) return usb_result::kExclusiveAccess;
    ++bus_->log().claims;
    out = std::make_unique<Interface>(bus_, device_, number);
    return usb_result::kSuccess;
  }

 private:
  std::shared_ptr<FakeUsbBackend> bus_;
  std::shared_ptr<FakeUsbDevice> device_;
};

}  // namespace fake_usb

class FakeDevice final : public UsbDevice {
 public:
  FakeDevice(std::shared_ptr<FakeUsbBackend> bus, std::shared_ptr<FakeUsbDevice> device)
      : bus_(std::move(bus)), device_(std::move(device)) {}
  std::uint16_t vendorId() const override {
    return device_->vendorId.value_or(device_->printer->identity().vendorId);
  }
  std::uint16_t productId() const override { return device_->printer->identity().productId; }
  std::uint32_t locationId() const override { return device_->location; }
  std::uint8_t serialNumberIndex() const override { return vemra::emulator::UsbDeviceHook::kSerialNumberIndex; }
  std::vector<UsbInterfaceInfo> interfaces() const override {
    std::vector<UsbInterfaceInfo> out;
    for (const auto& [number, interfaceClass] : device_->otherInterfaces)
      out.push_back({number, {{0, interfaceClass, interfaceClass, interfaceClass, 2}}});
    const bool first = device_->printer->identity().endpointsOnFirstSetting;
    const std::uint8_t c = device_->firstInterfaceClass;
    UsbInterfaceInfo printer{0, {{0, c, 1, 2, static_cast<std::uint8_t>(first ? 2 : 0)}}};
    if (!first) printer.settings.push_back({1, c, 1, 2, 2});
    out.push_back(printer);
    return out;
  }
  UsbResult open(std::unique_ptr<UsbDeviceHandle>& out) override {
    ++device_->opens;
    if (device_->openFailure) return *device_->openFailure;
    out = std::make_unique<fake_usb::Handle>(bus_, device_);
    return usb_result::kSuccess;
  }

 private:
  std::shared_ptr<FakeUsbBackend> bus_;
  std::shared_ptr<FakeUsbDevice> device_;
};

inline std::vector<std::unique_ptr<UsbDevice>> FakeUsbBackend::devices() {
  std::vector<std::unique_ptr<UsbDevice>> out;
  for (const auto& d : devices_)
    if (d->printer->present()) out.push_back(std::make_unique<FakeDevice>(shared_from_this(), d));
  return out;
}

}  // namespace QzBidi::test
