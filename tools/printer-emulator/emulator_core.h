// The emulated printer without any transport: request jobs, control frames and
// print-data streams in; reply bytes, printer state and journal entries out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "faults.h"
#include "journal.h"
#include "printer_state.h"
#include "wire.h"

namespace vemra::emulator {

enum class Transport : std::uint8_t { Tcp, Usb };

// What a transport does after a request.
struct ReplyPlan {
  enum class Action : std::uint8_t { Reply, Silence, Close };
  Action action = Action::Reply;
  // Bytes to send, one write each: job-port frames, bare reply jobs for USB,
  // or control frames (or the pieces of one).
  std::vector<std::vector<std::uint8_t>> writes;
  bool pauseBetweenWrites = false;  // so that split replies reach the peer apart
  std::chrono::milliseconds delay{0};  // before the first write
  bool closeAfterWrites = false;       // the connection ends (USB: the device sends nothing more)
  // Bytes made only as the peer takes them, after the writes: each call gives
  // the next block, an empty one at the end. A reply that announces far more
  // than it holds is so sent without ever being held.
  std::function<std::vector<std::uint8_t>()> tail;
};

// How far a request job id may lie from the steady clock, in hundredths of a second.
inline constexpr std::uint32_t kJobIdClockTolerance = 1000;

class EmulatorCore {
 public:
  EmulatorCore(PrinterState state, Journal& journal);

  // One request job (the bytes inside a job-port frame, or one job of the USB
  // stream). `transportRules` are the checks the transport made (framing).
  ReplyPlan handleJob(std::span<const std::uint8_t> job, Transport transport, const RuleLog& transportRules = {});

  // One control-port request frame's code and payload.
  ReplyPlan handleControl(std::uint16_t code, std::span<const std::uint8_t> payload,
                          const RuleLog& transportRules = {});

  // A whole print-data stream from the raw print port.
  void handlePrintData(std::span<const std::uint8_t> stream);

  // Bytes that could not be read as a request at all (journalled, dropped).
  void journalUnreadable(std::string_view channel, std::span<const std::uint8_t> bytes, const RuleLog& rules);

  // The firmware received by the last transfers becomes the running firmware
  // of the boards that are fitted. For `offline` after it the printer is gone:
  // its ports close new connections and its USB device is absent.
  void restart(std::chrono::milliseconds offline = std::chrono::milliseconds(0));
  bool offline() const;

  PrinterState state() const;
  void editState(const std::function<void(PrinterState&)>& edit);
  void setFaults(FaultPlan plan);
  void addFault(const Fault& fault);
  FaultPlan faults() const;

 private:
  mutable std::mutex mutex_;
  PrinterState state_;
  FaultPlan faults_;
  Journal& journal_;
  std::chrono::steady_clock::time_point offlineUntil_{};
};

// The job id a client would use now: the steady clock in hundredths of a
// second modulo 0xFFFFFFFF.
std::uint32_t steadyClockJobId();

}  // namespace vemra::emulator
