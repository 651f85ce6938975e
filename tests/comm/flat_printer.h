// An emulated printer behind a flat interface handle, reached over TCP (the
// handle opened by the printer's address) or over the fake USB bus (a handle
// around a print queue's USB connector, as a USB queue would make).
#pragma once

#include <memory>
#include <string>

#include "comm/flat_interface.h"
#include "comm/usb_link.h"
#include "emulated_printer.h"
#include "fake_usb_backend.h"
#include "printer_emulator.h"

namespace QzBidi::test {

enum class Transport { Tcp, Usb };

inline std::string TransportName(Transport t) { return t == Transport::Tcp ? "Tcp" : "Usb"; }

class FlatEmulatedPrinter {
 public:
  // `address` is bound only over TCP. The USB printer's handle is on a queue
  // named `queue`, with no serial-number filter.
  FlatEmulatedPrinter(Transport transport, const std::string& address, const std::string& queue = "VemraUsb") {
    if (transport == Transport::Tcp) {
      tcp_ = std::make_unique<EmulatedPrinter>(address);
      handle_ = qzbidi_open_network_printer(address.c_str(), nullptr);
      return;
    }
    vemra::emulator::EmulatorOptions options;
    options.address = address;
    usb_ = std::make_unique<vemra::emulator::PrinterEmulator>(options);
    bus_ = std::make_shared<FakeUsbBackend>();
    bus_->add(usb_->usb());
    auto bus = bus_;
    handle_ = new qzbidi_printer_tag(std::make_unique<SystemPrinter>(
        queue, [bus] { return std::make_unique<communications::mac::UsbConnector>("Zorvane", "Vemra", "", bus); }));
  }
  ~FlatEmulatedPrinter() { qzbidi_close_printer(handle_); }
  FlatEmulatedPrinter(const FlatEmulatedPrinter&) = delete;
  FlatEmulatedPrinter& operator=(const FlatEmulatedPrinter&) = delete;

  qzbidi_printer_tag* handle() { return handle_; }
  vemra::emulator::PrinterEmulator& emulator() { return tcp_ ? tcp_->emulator() : *usb_; }
  // The fake bus of a USB printer (its clock is the link's), or null.
  FakeUsbBackend* bus() { return bus_.get(); }

 private:
  std::unique_ptr<EmulatedPrinter> tcp_;
  std::unique_ptr<vemra::emulator::PrinterEmulator> usb_;
  std::shared_ptr<FakeUsbBackend> bus_;
  qzbidi_printer_tag* handle_ = nullptr;
};

}  // namespace QzBidi::test
