// Test helper: an emulated printer behind the reports' printer access. Over
// TCP it is a network queue ("VemraNet") whose address is the emulator's own
// loopback address; over USB it is a USB queue ("VemraUsb") on the fake bus.
// Any other queue name is looked up in the print system as the library does.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "comm/emulated_printer.h"
#include "comm/fake_usb_backend.h"
#include "comm/flat_interface.h"
#include "comm/printer.h"
#include "comm/usb_link.h"
#include "printer_emulator.h"
#include "printfile/printer_reports.h"

namespace vemra::testing {

enum class Transport { Tcp, Usb };
inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Tcp ? "Tcp" : "Usb";
}

inline constexpr const char* kNetworkQueue = "VemraNet";
inline constexpr const char* kUsbQueue = "VemraUsb";

class ReportPrinter {
 public:
  ReportPrinter(Transport transport, const std::string& address, std::initializer_list<const char*> faults = {},
                const std::function<void(emulator::EmulatorOptions&)>& configure = {})
      : transport_(transport), address_(address) {
    if (transport == Transport::Tcp) {
      tcp_ = std::make_unique<QzBidi::test::EmulatedPrinter>(address, faults, configure);
    } else {
      emulator::EmulatorOptions options;
      options.address = address;
      for (const char* f : faults) options.faults.add(emulator::parseFault(f));
      if (configure) configure(options);
      usb_ = std::make_unique<emulator::PrinterEmulator>(options);
      bus_ = std::make_shared<QzBidi::test::FakeUsbBackend>();
      bus_->add(usb_->usb());
    }
    auto bus = bus_;
    access_.openQueue = [this, bus](const char* queue, qzbidi_error_tag* err) -> qzbidi_printer_tag* {
      ++opens_;
      if (queue != nullptr && std::string(queue) == kNetworkQueue && transport_ == Transport::Tcp)
        return qzbidi_open_network_printer(address_.c_str(), err);
      if (queue != nullptr && std::string(queue) == kUsbQueue && bus) {
        if (err != nullptr) *err = {0, nullptr};
        return new qzbidi_printer_tag(std::make_unique<QzBidi::SystemPrinter>(queue, [bus] {
          return std::unique_ptr<QzBidi::communications::Connector>(
              std::make_unique<QzBidi::communications::mac::UsbConnector>("Zorvane", "Vemra", "", bus));
        }));
      }
      return qzbidi_open_printer(queue, err);
    };
    access_.openAddress = [this](const char* address, qzbidi_error_tag* err) {
      ++opens_;
      return qzbidi_open_network_printer(address, err);
    };
    access_.queueAddress = [this](const char* queue, char* out) {
      ++lookups_;
      if (transport_ != Transport::Tcp || queue == nullptr || std::string(queue) != kNetworkQueue) return false;
      std::snprintf(out, printfile::kAddressSize, "%s", address_.c_str());
      return true;
    };
    // Every loopback address is up; nothing else is.
    access_.isOnline = [](const char* address) { return address != nullptr && std::string(address).rfind("127.", 0) == 0; };
  }

  const printfile::PrinterAccess& access() const { return access_; }
  const char* queue() const { return transport_ == Transport::Tcp ? kNetworkQueue : kUsbQueue; }
  emulator::PrinterEmulator& emulator() { return tcp_ ? tcp_->emulator() : *usb_; }
  // Handles opened and queue addresses looked up so far.
  int opens() const { return opens_; }
  int lookups() const { return lookups_; }

 private:
  Transport transport_;
  std::string address_;
  std::unique_ptr<QzBidi::test::EmulatedPrinter> tcp_;
  std::unique_ptr<emulator::PrinterEmulator> usb_;
  std::shared_ptr<QzBidi::test::FakeUsbBackend> bus_;
  printfile::PrinterAccess access_;
  std::atomic<int> opens_{0}, lookups_{0};
};

}  // namespace vemra::testing
