// The printer emulator for the communication tests: one emulated printer on a
// loopback address of the test's own, with faults and state set up front, and
// the job ids a client uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "printer_emulator.h"

namespace QzBidi::test {

class EmulatedPrinter {
 public:
  // Serves the job and control ports of `address` with the faults given as
  // switches ("0x4B:split-frames"), after `configure` has seen the options.
  explicit EmulatedPrinter(const std::string& address, std::initializer_list<const char*> faults = {},
                           const std::function<void(vemra::emulator::EmulatorOptions&)>& configure = {})
      : emulator_(options(address, faults, configure)) {
    emulator_.start();
  }

  vemra::emulator::PrinterEmulator& emulator() { return emulator_; }
  const std::string& address() const { return emulator_.options().address; }

 private:
  static vemra::emulator::EmulatorOptions options(
      const std::string& address, std::initializer_list<const char*> faults,
      const std::function<void(vemra::emulator::EmulatorOptions&)>& configure) {
    vemra::emulator::EmulatorOptions o;
    o.address = address;
    o.rawPort = 0;
    for (const char* f : faults) o.faults.add(vemra::emulator::parseFault(f));
    if (configure) configure(o);
    return o;
  }

  vemra::emulator::PrinterEmulator emulator_;
};

// A job id as the library's requests take it: the steady clock in hundredths
// of a second.
inline std::uint32_t ClockJobId() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<std::uint32_t>((ns / 10'000'000) % 0xFFFFFFFFll);
}

}  // namespace QzBidi::test
