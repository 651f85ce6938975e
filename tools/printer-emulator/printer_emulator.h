// The emulated Vemra printer for tests and for use by hand: the core with its
// journal, the job, control and raw print ports on one loopback address, and
// the USB hook. Tests link the static library vemra_printer_emulator and use
// this class in process; the program vemra-printer-emulator wraps it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "emulator_core.h"
#include "faults.h"
#include "journal.h"
#include "ports.h"
#include "printer_state.h"
#include "usb_hook.h"

namespace vemra::emulator {

struct EmulatorOptions {
  std::string address;  // one loopback address, 127.0.0.0/8
  std::uint16_t jobPort = kJobPort;          // 0: not opened
  std::uint16_t controlPort = kControlPort;  // 0: not opened
  std::uint16_t rawPort = kRawPrintPort;     // 0: not opened
  Model model = Model::Vemra;
  std::optional<std::filesystem::path> journalPath;
  bool keepJournalInMemory = true;  // Journal::entries() for tests; off for a long-running program
  FaultPlan faults;
  std::optional<std::filesystem::path> eventLogFile;  // fixture data instead of generated records
  std::optional<std::filesystem::path> partsLogFile;
  std::optional<std::string> serialNumber;
  std::optional<std::filesystem::path> stateFile;  // JSON settings over the default state (state_file.h)
  std::size_t maxConnections = 64;                  // per port; more are closed at once
  std::size_t portMemory = kDefaultPortMemory;      // per port, for all its connections together
  std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout;
  std::chrono::milliseconds restartOffline{0};      // how long a restart (SIGHUP) leaves the printer gone
};

class PrinterEmulator {
 public:
  // Checks the address and reads the fixture files; binds nothing yet.
  explicit PrinterEmulator(EmulatorOptions options);
  ~PrinterEmulator();
  PrinterEmulator(const PrinterEmulator&) = delete;
  PrinterEmulator& operator=(const PrinterEmulator&) = delete;

  // Binds the ports and serves them; throws std::system_error when a port is taken.
  void start();
  void stop();

  EmulatorCore& core() { return *core_; }
  UsbDeviceHook& usb() { return *usb_; }
  Journal& journal() { return *journal_; }
  const EmulatorOptions& options() const { return options_; }
  // Bytes that the connections of the job, control or raw port hold now of
  // the port's memory (0 for any other port).
  std::size_t portMemoryHeld(std::uint16_t port) const;

 private:
  EmulatorOptions options_;
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<EmulatorCore> core_;
  std::unique_ptr<UsbDeviceHook> usb_;
  // One per port, shared by its connections; they outlive the listeners.
  std::unique_ptr<PortLimits> jobLimits_;
  std::unique_ptr<PortLimits> controlLimits_;
  std::unique_ptr<PortLimits> rawLimits_;
  std::unique_ptr<TcpListener> jobListener_;
  std::unique_ptr<TcpListener> controlListener_;
  std::unique_ptr<TcpListener> rawListener_;
};

// Reads a whole file; throws std::invalid_argument naming it when it cannot.
std::vector<std::uint8_t> readFixture(const std::filesystem::path& path);

}  // namespace vemra::emulator
