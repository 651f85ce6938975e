// vemra-printer-emulator: an emulated Vemra printer on one loopback address,
// for running the communication roads by hand. Prints a READY line when it
// listens; SIGTERM or SIGINT stops it, SIGHUP restarts the printer (firmware
// received since the last restart becomes the running firmware).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <optional>

#include "printer_emulator.h"
#include "snmp_agent.h"

namespace {

using vemra::emulator::EmulatorOptions;
using vemra::emulator::Model;

// Runs one emulated printer from the command line until a signal ends it. The options are parsed
// in full before anything starts, then the emulator and, if asked for, the SNMP agent come up, and
// the READY line tells the caller so. From then on the main thread only waits for signals. Any
// exception on the way ends in main's handler, which prints the reason and the usage and returns
// 2.
constexpr std::string_view kUsage =
    "usage: vemra-printer-emulator --address 127.0.0.N [options]\n"
    "  --job-port P        job port (default 48000, 0 leaves it closed)\n"
    "  --control-port P    control port (default 48001, 0 leaves it closed)\n"
    "  --raw-port P        raw print-data port (default 9100, 0 leaves it closed)\n"
    "  --model M           vemra, older or lumbo (default vemra)\n"
    "  --journal FILE      append the JSON-lines journal to FILE\n"
    "  --scenario FILE     faults, one per line\n"
    "  --fault SPEC        one fault, e.g. 0xA4:truncate=100, control:0x0D:wrong-code, refuse-maintenance\n"
    "  --event-log FILE    event-log bytes to serve instead of generated records\n"
    "  --parts-log FILE    parts-log bytes to serve instead of generated entries\n"
    "  --serial TEXT       the printer's serial number\n"
    "  --snmp-port P       serve the device ID over SNMP v2c on this UDP port (a private snmpd)\n"
    "  --snmp-answer A     text (default), integer or none: what the SNMP agent answers for the device ID\n"
    "  --state FILE        printer state settings in JSON over the model's defaults\n"
    "  --max-connections N connections served at once per port (default 64)\n"
    "  --port-memory BYTES what all connections of a port may hold at once of frames and print\n"
    "                      streams as they arrive (default 268435456); one that asks for more is dropped\n"
    "  --idle-timeout MS   drop a connection that sends, or takes of a reply, nothing for MS milliseconds\n"
    "                      (default 60000)\n"
    "  --restart-offline MS  after a restart (SIGHUP) the printer is gone for MS milliseconds\n";

// The range is checked before the narrowing cast, which would otherwise turn 70000 into port 4464.
// Zero passes, since it stands for a port left closed or no SNMP agent. Text that does not start
// with a number makes std::stoul throw, which main reports like the other errors.
std::uint16_t portArgument(const std::string& text) {
  const unsigned long value = std::stoul(text);
  if (value > 65535) throw std::invalid_argument("port out of range: " + text);
  return static_cast<std::uint16_t>(value);
}

Model modelArgument(std::string_view text) {
  if (text == "vemra") return Model::Vemra;
  if (text == "older") return Model::Older;
  if (text == "lumbo") return Model::Lumbo;
  throw std::invalid_argument("unknown model: " + std::string(text));
}

// The SNMP settings stand beside the emulator's options because main itself builds the agent from
// them.
struct Arguments {
  EmulatorOptions options;
  std::uint16_t snmpPort = 0;  // 0: no SNMP agent
  vemra::emulator::SnmpAnswer snmpAnswer = vemra::emulator::SnmpAnswer::Text;
};

vemra::emulator::SnmpAnswer snmpAnswerArgument(std::string_view text) {
  if (text == "text") return vemra::emulator::SnmpAnswer::Text;
  if (text == "integer") return vemra::emulator::SnmpAnswer::Integer;
  if (text == "none") return vemra::emulator::SnmpAnswer::NoSuchObject;
  throw std::invalid_argument("unknown SNMP answer: " + std::string(text));
}

std::chrono::milliseconds millisecondsArgument(const std::string& text) {
  return std::chrono::milliseconds(std::stoul(text));
}

Arguments parseArguments(int argc, char** argv) {
  Arguments parsed;
  EmulatorOptions& options = parsed.options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // This comes before the check for a value because it is the one option that takes none. It
    // ends the program with 0 at once, so options after it are not looked at.
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(arg));
    // Moving the index here makes the loop step over the value: with the option at 1 and its value
    // at 2, the next round starts at 3. The value is taken as it stands, even when it begins with
    // "--".
    const std::string value = argv[++i];
    // A repeated option replaces its earlier value, but --fault and --scenario add to the plan in
    // command-line order. That order matters, as FaultPlan::find returns the first match.
    if (arg == "--address") options.address = value;
    else if (arg == "--job-port") options.jobPort = portArgument(value);
    else if (arg == "--control-port") options.controlPort = portArgument(value);
    else if (arg == "--raw-port") options.rawPort = portArgument(value);
    else if (arg == "--model") options.model = modelArgument(value);
    else if (arg == "--journal") options.journalPath = value;
    else if (arg == "--scenario") options.faults.addScenarioFile(value);
    else if (arg == "--fault") options.faults.add(vemra::emulator::parseFault(value));
    else if (arg == "--event-log") options.eventLogFile = value;
    else if (arg == "--parts-log") options.partsLogFile = value;
    else if (arg == "--serial") options.serialNumber = value;
    else if (arg == "--snmp-port") parsed.snmpPort = portArgument(value);
    else if (arg == "--snmp-answer") parsed.snmpAnswer = snmpAnswerArgument(value);
    else if (arg == "--state") options.stateFile = value;
    else if (arg == "--max-connections") options.maxConnections = std::stoul(value);
    else if (arg == "--port-memory") options.portMemory = std::stoull(value);
    else if (arg == "--idle-timeout") options.idleTimeout = millisecondsArgument(value);
    else if (arg == "--restart-offline") options.restartOffline = millisecondsArgument(value);
    else throw std::invalid_argument("unknown option " + std::string(arg));
  }
  // Options may come in any order, so this can only be checked after the last one. An empty value
  // counts as no address.
  if (options.address.empty()) throw std::invalid_argument("--address is required");
  options.keepJournalInMemory = false;  // the journal file is the record; memory stays flat
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  // The signals are taken by sigwait below, never by a handler, so every
  // thread started from here on inherits them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // A blocked signal stays pending instead of taking its default action, which would kill the
  // process. One that arrives during start-up is therefore taken by the first sigwait, after the
  // READY line.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    const Arguments arguments = parseArguments(argc, argv);
    vemra::emulator::PrinterEmulator emulator(arguments.options);
    emulator.start();
    // Declared after the emulator, so it is destroyed before it, also when an exception unwinds
    // the block.
    std::optional<vemra::emulator::SnmpDeviceIdAgent> snmp;
    if (arguments.snmpPort != 0)
      snmp.emplace(arguments.options.address, arguments.snmpPort, emulator.usb().ieee1284DeviceId(),
                   arguments.snmpAnswer);
    const auto& o = emulator.options();
    std::printf("READY %s job=%u control=%u raw=%u", o.address.c_str(), o.jobPort, o.controlPort, o.rawPort);
    if (snmp) std::printf(" snmp=%u", arguments.snmpPort);
    std::printf("\n");
    // Standard output to a pipe or file is buffered in full, so without the flush a program
    // waiting for READY would not see the line while this one sits in sigwait.
    std::fflush(stdout);
    while (true) {
      int signal = 0;
      // On failure sigwait returns an error number and no signal was taken, so the wait starts
      // again.
      if (sigwait(&signals, &signal) != 0) continue;
      // A restart keeps the process and the emulator object, and the loop goes on waiting. The
      // offline time from the command line applies to each restart, not just the first.
      if (signal == SIGHUP) {
        emulator.core().restart(arguments.options.restartOffline);
        continue;
      }
      // The set holds three signals, so what gets here is SIGTERM or SIGINT.
      break;
    }
    emulator.stop();
    return 0;
  } catch (const std::exception& e) {
    // The view covers a whole string literal, so its data ends in the zero that %s needs. A view
    // of part of a string would not do here.
    std::fprintf(stderr, "vemra-printer-emulator: %s\n%s", e.what(), kUsage.data());
    return 2;
  }
}
