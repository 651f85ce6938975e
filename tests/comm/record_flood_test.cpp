// A printer that follows or fills a log with records of nothing gets a bounded
// number of calls out of the caller, on every log fetch of the flat interface,
// on the job port, over USB and on the control channel, whether the caller
// takes no time with a call or a millisecond: chunks of nothing that never
// end cost the record charge each and end with 1006 at the log's cap; records
// after the ones a reply needs (empty parts-log records, records of a code
// nobody reads) are never read, and the fetch succeeds with its log. The caps
// are made small and the deadline short; what a fetch takes is read on the
// link's clock (the fake bus's over USB). The control channel carries one
// frame, which cannot hold records: its flood is a frame past the cap, or one
// of a code nobody reads. Addresses 127.0.143.1 to 127.0.143.29.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "comm/control_job.h"
#include "comm/flat_interface.h"
#include "flat_printer.h"

namespace QzBidi::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kDeadline{10};
constexpr std::uint64_t kCap = 1 << 20;
constexpr std::size_t kLogSize = 3000;
// The logs as the caller is handed them: the event log in three chunks of
// 1024, 1024 and 952 bytes; the parts log in three pieces (988 bytes after its
// header, 1024, 988) and the end mark.
constexpr std::size_t kEventLogCalls = 3;
constexpr std::size_t kPartsLogCalls = 4;
// What the chunks of an endless log cost until the cap: each at least the
// record charge. Records of 0x7F7F, a code no reply has, are read by nobody.
constexpr std::size_t kCappedChunks = kCap / kRecordCharge;

enum class Fetch { EventLog, PartsLog, ControlPartsLog };

struct FloodCase {
  const char* name;
  Transport transport;
  Fetch fetch;
  std::vector<std::string> faults;
  std::int32_t code;
  std::size_t calls;  // what the caller is handed, end marks included
  std::size_t bytes;  // log bytes among them
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

const FloodCase kCases[] = {
    {"chunks_of_nothing_on_the_job_port", Transport::Tcp, Fetch::EventLog, {"0x23:log-endless=0"}, 1006, kCappedChunks,
     kLogSize},
    {"chunks_of_nothing_over_usb", Transport::Usb, Fetch::EventLog, {"0x23:log-endless=0"}, 1006, kCappedChunks,
     kLogSize},
    {"empty_parts_log_records_on_the_job_port", Transport::Tcp, Fetch::PartsLog, {"0x97:empty-records"}, 0,
     kPartsLogCalls, kLogSize},
    {"empty_parts_log_records_over_usb", Transport::Usb, Fetch::PartsLog, {"0x97:empty-records"}, 0, kPartsLogCalls,
     kLogSize},
    {"unread_records_after_the_parts_log_on_the_job_port", Transport::Tcp, Fetch::PartsLog,
     {"0x97:empty-records=0x7F7F"}, 0, kPartsLogCalls, kLogSize},
    {"unread_records_after_the_parts_log_over_usb", Transport::Usb, Fetch::PartsLog, {"0x97:empty-records=0x7F7F"},
     0, kPartsLogCalls, kLogSize},
    {"unread_records_after_the_event_log_on_the_job_port", Transport::Tcp, Fetch::EventLog,
     {"0x23:empty-records=0x7F7F"}, 0, kEventLogCalls, kLogSize},
    {"unread_records_after_the_event_log_over_usb", Transport::Usb, Fetch::EventLog, {"0x23:empty-records=0x7F7F"},
     0, kEventLogCalls, kLogSize},
    {"parts_log_past_the_cap_on_the_control_channel", Transport::Tcp, Fetch::ControlPartsLog,
     {"control:0x0B:huge-length=0x100001"}, 1006, 0, 0},
    {"unread_frame_on_the_control_channel", Transport::Tcp, Fetch::ControlPartsLog,
     {"control:0x0B:wrong-code=0x7F7F", "control:0x0B:huge-length=0x80000"}, 1006, 0, 0},
};

// What the caller was handed; each call takes `cost` on the link's clock. A
// flood without bound is cut off after kRunaway calls (the fetch then fails
// with another code), so that a broken bound fails the test instead of
// holding it.
struct Caller {
  static constexpr std::size_t kRunaway = 20000;
  std::chrono::milliseconds cost{0};
  FakeUsbBackend* bus = nullptr;  // the clock over USB
  std::size_t calls = 0;
  std::size_t bytes = 0;

  static bool Receive(void* context, const std::uint8_t* data, std::size_t size) {
    auto& self = *static_cast<Caller*>(context);
    if (++self.calls > kRunaway) throw std::runtime_error("a flood without bound");
    if (data != nullptr) self.bytes += size;
    if (self.bus != nullptr) {
      self.bus->virtualClock().sleepFor(self.cost);
    } else if (self.cost.count() > 0) {
      std::this_thread::sleep_for(self.cost);
    }
    return true;
  }
};

// The start of the printer's clock: the parts log from its first entry on.
constexpr std::time_t kSince = 946684800;

class RecordFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(RecordFlood, TheCallerTakesABoundedNumberOfCalls) {
  const FloodCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kCases[index].name) != c.name) ++index;
  for (const auto cost : {std::chrono::milliseconds(0), std::chrono::milliseconds(1)}) {
    SCOPED_TRACE(testing::Message() << "a call costs " << cost.count() << " ms");
    FlatEmulatedPrinter printer(c.transport, "127.0.143." + std::to_string(1 + index));
    printer.handle()->log_limits = {kDeadline, kCap, kCap};
    for (const std::string& fault : c.faults) printer.emulator().core().addFault(vemra::emulator::parseFault(fault));
    printer.emulator().core().editState([](vemra::emulator::PrinterState& s) {
      s.eventLog = std::vector<std::uint8_t>(kLogSize, 0x45);
      s.eventLogChunk = 1024;
      s.partsLog = std::vector<std::uint8_t>(kLogSize, 0x50);
    });

    Caller caller{cost, printer.bus()};
    qzbidi_error_tag err{0, nullptr};
    char* summary = nullptr;
    const auto now = [&] { return caller.bus != nullptr ? caller.bus->virtualClock().now() : Clock::now(); };
    const auto start = now();
    switch (c.fetch) {
      case Fetch::EventLog: qzbidi_fetch_log(printer.handle(), Caller::Receive, &caller, &err); break;
      case Fetch::PartsLog:
        summary = qzbidi_fetch_parts_log_vemra(printer.handle(), kSince, 0, Caller::Receive, &caller, &err);
        break;
      case Fetch::ControlPartsLog:
        summary = qzbidictrl_fetch_parts_log(printer.handle(), kSince, 0, Caller::Receive, &caller, &err);
        break;
    }
    const auto took = now() - start;
    qzbidi_free_string(summary);
    EXPECT_EQ(err.code, c.code);
    EXPECT_EQ(caller.calls, c.calls);
    EXPECT_EQ(caller.bytes, c.bytes);
    // Bounds on time that no machine comes near: the calls are few.
    EXPECT_LT(took, cost.count() == 0 ? kDeadline + std::chrono::seconds(1) : std::chrono::minutes(2));
  }
}

INSTANTIATE_TEST_SUITE_P(Emulator, RecordFlood, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace QzBidi::test
