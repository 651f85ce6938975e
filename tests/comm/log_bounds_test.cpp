// What one log fetch hands its caller is held to its kind of log's cap, on
// every piece form of the flat interface, over the job port, the control
// channel and USB: a parts log announced at about 4 GiB is refused at its
// length with 1006, nothing handed over; an event log that never ends is 1006
// once the next chunk would pass its cap. The caps are made small, so that the
// cap ends the endless log, not the exchange's deadline, which counts the
// library's work on every chunk: over USB, whose packets are slow (the fake bus
// charges each its time), and in the sanitizers' builds, where that work is.
// Each ends well within the deadline. Addresses 127.0.36.10 to 127.0.36.19.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <string>

#include "comm/flat_interface.h"
#include "comm/job_client.h"
#include "comm/log_fetch.h"
#include "flat_printer.h"

namespace QzBidi::test {
namespace {

using Clock = std::chrono::steady_clock;

enum class Fetch { EventLog, PartsLog, PartsLogVemra, ControlPartsLog };

struct LogBoundCase {
  const char* name;
  Transport transport;
  Fetch fetch;
  const char* fault;
  std::int32_t code;
};

void PrintTo(const LogBoundCase& c, std::ostream* os) { *os << c.name; }

const LogBoundCase kCases[] = {
    {"endless_event_log_on_the_job_port", Transport::Tcp, Fetch::EventLog, "0x23:log-endless", 1006},
    {"huge_parts_log_on_the_job_port", Transport::Tcp, Fetch::PartsLog, "0x97:huge-length", 1006},
    {"huge_parts_log_of_this_model_on_the_job_port", Transport::Tcp, Fetch::PartsLogVemra, "0x97:huge-length", 1006},
    {"huge_parts_log_on_the_control_channel", Transport::Tcp, Fetch::ControlPartsLog, "control:0x0B:huge-length",
     1006},
    {"endless_event_log_over_usb", Transport::Usb, Fetch::EventLog, "0x23:log-endless", 1006},
    {"huge_parts_log_over_usb", Transport::Usb, Fetch::PartsLog, "0x97:huge-length", 1006},
    {"huge_parts_log_of_this_model_over_usb", Transport::Usb, Fetch::PartsLogVemra, "0x97:huge-length", 1006},
};

// What the caller's callback was handed.
struct Handed {
  std::uint64_t bytes = 0;
  static bool Receive(void* context, const std::uint8_t* data, std::size_t size) {
    if (data != nullptr) static_cast<Handed*>(context)->bytes += size;
    return true;
  }
};

// The caps: 1 MiB takes the fake bus 1 s.
constexpr std::uint64_t kCap = 1024 * 1024;

// The start of the printer's clock: the parts log from its first entry on.
constexpr std::time_t kSince = 946684800;

class LogFetchBounds : public ::testing::TestWithParam<LogBoundCase> {};

TEST_P(LogFetchBounds, EndsWithItsCodeHavingHandedOnNoMoreThanTheCap) {
  const LogBoundCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kCases[index].name) != c.name) ++index;
  FlatEmulatedPrinter printer(c.transport, "127.0.36." + std::to_string(10 + index));
  printer.emulator().core().addFault(vemra::emulator::parseFault(c.fault));
  printer.emulator().core().editState([](vemra::emulator::PrinterState& s) { s.eventLogChunk = 4096; });
  printer.handle()->log_limits.eventLog = kCap;
  printer.handle()->log_limits.partsLog = kCap;

  Handed handed;
  qzbidi_error_tag err{0, nullptr};
  char* summary = nullptr;
  const auto start = Clock::now();
  switch (c.fetch) {
    case Fetch::EventLog: qzbidi_fetch_log(printer.handle(), Handed::Receive, &handed, &err); break;
    case Fetch::PartsLog:
      summary = qzbidi_fetch_parts_log(printer.handle(), kSince, 0, Handed::Receive, &handed, &err);
      break;
    case Fetch::PartsLogVemra:
      summary = qzbidi_fetch_parts_log_vemra(printer.handle(), kSince, 0, Handed::Receive, &handed, &err);
      break;
    case Fetch::ControlPartsLog:
      summary = qzbidictrl_fetch_parts_log(printer.handle(), kSince, 0, Handed::Receive, &handed, &err);
      break;
  }
  const auto took = Clock::now() - start;
  EXPECT_EQ(err.code, c.code);
  EXPECT_EQ(summary, nullptr);
  qzbidi_free_string(summary);
  if (c.fetch == Fetch::EventLog) {
    EXPECT_LE(handed.bytes, kCap);
    EXPECT_GT(handed.bytes, kCap / 4 * 3) << "the log flowed up to its cap";
  } else {
    EXPECT_EQ(handed.bytes, 0u) << "refused at its length, before a byte of it was handed over";
  }
  // The cap, not the deadline, ended it (on the link's clock: USB's is the bus's).
  EXPECT_LT(c.transport == Transport::Tcp ? took : printer.bus()->virtualClock().elapsed(), kExchangeDeadline);
}

INSTANTIATE_TEST_SUITE_P(Emulator, LogFetchBounds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace QzBidi::test
