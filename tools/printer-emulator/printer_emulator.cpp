// Assembly of the emulated printer: state, journal, core, ports and USB hook.
#include "printer_emulator.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "state_file.h"

namespace vemra::emulator {

// Puts an emulated printer together from its options and opens and closes its ports. The
// constructor settles the printer state and builds the journal, core, USB hook and port budgets;
// start() then creates the listeners, whose connection handlers refer to that core and those
// budgets. stop(), which the destructor also calls, drops the listeners while both still exist.
std::vector<std::uint8_t> readFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PrinterEmulator::PrinterEmulator(EmulatorOptions options) : options_(std::move(options)) {
  requireLoopbackAddress(options_.address);
  PrinterState state = defaultPrinterState(options_.model);
  if (options_.eventLogFile) state.eventLog = readFixture(*options_.eventLogFile);
  if (options_.partsLogFile) state.partsLog = readFixture(*options_.partsLogFile);
  // Later steps win: the state file is applied over the fixture logs, and a serial number given as
  // an option replaces whatever the state file left there.
  if (options_.stateFile) applyStateFile(state, *options_.stateFile);
  if (options_.serialNumber) state.serialNumber = *options_.serialNumber;
  // The core is handed the journal and the USB hook the core, so they have to be made in this
  // order.
  journal_ = std::make_unique<Journal>(options_.journalPath, options_.keepJournalInMemory);
  core_ = std::make_unique<EmulatorCore>(std::move(state), *journal_);
  core_->setFaults(options_.faults);
  usb_ = std::make_unique<UsbDeviceHook>(*core_);
  jobLimits_ = std::make_unique<PortLimits>(options_.portMemory, options_.idleTimeout);
  controlLimits_ = std::make_unique<PortLimits>(options_.portMemory, options_.idleTimeout);
  rawLimits_ = std::make_unique<PortLimits>(options_.portMemory, options_.idleTimeout);
}

PrinterEmulator::~PrinterEmulator() { stop(); }

void PrinterEmulator::start() {
  EmulatorCore& core = *core_;
  using Serve = void (*)(EmulatorCore&, FileDescriptor, std::stop_token, const PortLimits&);
  const auto open = [&](std::uint16_t port, Serve serve, const PortLimits& limits) {
    if (port == 0) return std::unique_ptr<TcpListener>();
    // The handler outlives this call, so serve is captured by value; core and limits refer to
    // objects the emulator owns.
    return std::make_unique<TcpListener>(
        options_.address, port,
        [&core, serve, &limits](FileDescriptor fd, std::stop_token s) { serve(core, std::move(fd), s, limits); },
        options_.maxConnections, [&core] { return !core.offline(); });
  };
  // All three are bound before any serves, so a taken port leaves nothing half-open.
  jobListener_ = open(options_.jobPort, serveJobConnection, *jobLimits_);
  controlListener_ = open(options_.controlPort, serveControlConnection, *controlLimits_);
  rawListener_ = open(options_.rawPort, serveRawPrintConnection, *rawLimits_);
  for (auto* l : {jobListener_.get(), controlListener_.get(), rawListener_.get()})
    if (l) l->start();
}

std::size_t PrinterEmulator::portMemoryHeld(std::uint16_t port) const {
  // Port 0 is ruled out first, because a port that is not opened also has 0 in the options and
  // would match. The result is size minus what is left: a budget of 1000 bytes with 400 left
  // reports 600.
  const PortLimits* limits = port == 0                      ? nullptr
                             : port == options_.jobPort     ? jobLimits_.get()
                             : port == options_.controlPort ? controlLimits_.get()
                             : port == options_.rawPort     ? rawLimits_.get()
                                                            : nullptr;
  return limits == nullptr ? 0 : limits->memoryBytes - limits->memory.left();
}

void PrinterEmulator::stop() {
  // Resetting an empty pointer does nothing, so stop() may be called before start() or twice.
  jobListener_.reset();
  controlListener_.reset();
  rawListener_.reset();
}

}  // namespace vemra::emulator
