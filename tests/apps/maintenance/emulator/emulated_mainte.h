// The maintenance program's window driven against the printer emulator on a
// USB-type queue: the real flat interface, whose open function puts the
// queue's USB connector on a fake USB bus that the emulator is plugged into
// (time on that bus is virtual, so time-outs take no real time). The
// emulator's journal shows the jobs each page sent.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "comm/flat_interface.h"
#include "comm/printer.h"
#include "comm/usb_link.h"
#include "comm/fake_usb_backend.h"
#include "maintenance/page_set_fixture.h"
#include "maintenance/qt/page_walk_fixture.h"
#include "printer_emulator.h"

namespace vemra::mainte::qt {

// One job the printer received: its command code and payload as hex text.
struct Command {
  std::string code;
  std::string payload;
  bool operator==(const Command&) const = default;
};
inline void PrintTo(const Command& c, std::ostream* os) { *os << c.code << ":" << c.payload; }

class EmulatedMainte : public PageWalk {
 protected:
  EmulatedMainte() {
    emulator::EmulatorOptions options;
    options.address = "127.0.0.1";  // nothing is bound: the printer is only on the USB bus
    printer_ = std::make_unique<emulator::PrinterEmulator>(options);
    bus() = std::make_shared<QzBidi::test::FakeUsbBackend>();
    bus()->add(printer_->usb());
    functions_ = wizard::realQzBidiFunctions();
    functions_.open_printer = &openOnBus;
  }
  ~EmulatedMainte() override { bus().reset(); }

  // Launches the program on the USB queue "VemraUsb" and opens the menu.
  void openMenu(const char* radio) {
    print.queues = {{"VemraUsb", QZX_PRINTER_USB | QZX_PRINTER_VEMRA}};
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{functions_, print.services, folder, [this] { ++quit; }, [](std::chrono::microseconds) {},
                             &clock});
    app->launch();
    testing::settle();
    find<QRadioButton>(radio)->click();
    press("btnNext");
  }
  emulator::PrinterEmulator& emulator() { return *printer_; }
  // The wall clock the program reads, as the test sets it.
  testing::FakeClock clock;
  void injectFault(const std::string& fault) {
    emulator::FaultPlan plan;
    plan.add(emulator::parseFault(fault));
    printer_->core().setFaults(plan);
  }

  // The command of every job in the journal, in order; a job that broke a
  // protocol rule fails the test.
  std::vector<Command> commands() {
    std::vector<Command> out;
    for (const auto& entry : printer_->journal().entries()) {
      if (entry.value("channel", "") != "job") continue;
      EXPECT_TRUE(entry["violations"].empty()) << entry.dump();
      EXPECT_EQ(entry.value("transport", ""), "usb");
      const auto& records = entry["records"];
      if (records.empty()) continue;
      const auto& last = records.back();
      out.push_back({last.value("code", ""), last.value("payload", "")});
    }
    return out;
  }
  static std::shared_ptr<QzBidi::test::FakeUsbBackend>& bus() {
    static std::shared_ptr<QzBidi::test::FakeUsbBackend> current;
    return current;
  }

 private:
  static qzbidi_printer_tag* openOnBus(const char* name, qzbidi_error_tag* err) {
    if (err) *err = {0, nullptr};
    auto connectorBus = bus();
    return new qzbidi_printer_tag(std::make_unique<QzBidi::SystemPrinter>(name ? name : "", [connectorBus] {
      return std::make_unique<QzBidi::communications::mac::UsbConnector>("Zorvane", "Vemra", "", connectorBus);
    }));
  }

  std::unique_ptr<emulator::PrinterEmulator> printer_;
  wizard::QzBidiFunctions functions_;
};

}  // namespace vemra::mainte::qt
