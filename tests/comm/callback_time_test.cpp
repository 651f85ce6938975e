// The exchange's deadline counts everything but the caller's own code. A
// healthy printer that sends its reply steadily, while its caller takes twice
// the deadline with what it is handed (a data callback that sleeps), is
// answered in full on every log fetch: the event log and the parts log on the
// job port, the parts log on the control channel, and both logs over USB
// (where the callback spends the bus's virtual time). The same time spent in
// the library's own part of an exchange (a walker's callback that is not run
// as the caller's code) counts, and ends the exchange at its deadline. A peer
// that trickles a reply, a piece now and then, still ends at the deadline
// counted without the caller's time. The deadline is made short here.
// Addresses 127.0.36.1 to 127.0.36.9.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "comm/bidi.h"
#include "comm/control_channel.h"
#include "comm/date_time.h"
#include "comm/job_client.h"
#include "comm/log_fetch.h"
#include "comm/network_control.h"
#include "comm/network_link.h"
#include "comm/usb_link.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "fake_usb_backend.h"
#include "misbehaving_peer.h"
#include "printer_emulator.h"
#include "wire_bytes.h"

namespace QzBidi::test {
namespace {

using communications::mac::NetworkConnector;
using communications::mac::UsbConnector;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kSlowCallerDeadline{1000};
const commands::LogLimits kSlowCallerLimits{kSlowCallerDeadline};
// What a callback takes each time it is called: eight calls take twice the
// deadline, and each takes longer than the steady printer needs for the next
// KiB, so that the caller, not the printer, sets the pace.
constexpr std::chrono::milliseconds kCallbackStep = kSlowCallerDeadline / 4;
constexpr std::size_t kLogSize = 8 * 1024;
constexpr std::size_t kChunk = 1024;

Bytes Be32(std::size_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// Logs that reach the callback in at least eight calls: the event log in
// eight chunk records, the parts log in nine pieces and the end mark.
void EightKiBLogs(vemra::emulator::PrinterState& s) {
  s.eventLog = Bytes(kLogSize, 0x45);
  s.eventLogChunk = kChunk;
  s.partsLog = Bytes(kLogSize, 0x50);
}

// The same replies written out by hand: the event log's eight chunk records,
// and the parts log's record (a header of result 0 and empty texts, then the
// log), on the job port in a frame around one job (whose id the peer makes
// the request's), or as a control reply.
Bytes EventLogReply() {
  Bytes records;
  for (std::size_t i = 0; i < kLogSize / kChunk; ++i)
    records = Join({records, {0x23, 0x23, 0x00, 0x06}, Be32(16 + kChunk), Be32(0), Be32(i), Be32(kChunk),
                    {i + 1 == kLogSize / kChunk ? std::uint8_t{1} : std::uint8_t{0}, 0, 0, 0}, Bytes(kChunk, 0x45)});
  const Bytes job = Join({StartBlock(0, 0, 0, 0), records, EndBlock(0, 0, 0, 0)});
  return Join({{0x40, 0x40, 0x00, 0x00}, Be32(job.size()), job});
}
const Bytes kPartsLogPayload = Join({Zeros(commands::kPartsLogHeaderSize), Bytes(kLogSize, 0x50)});
Bytes PartsLogReply() {
  const Bytes job = Join({StartBlock(0, 0, 0, 0), {0x23, 0x23, 0x00, 0x70}, Be32(kPartsLogPayload.size()),
                          kPartsLogPayload, EndBlock(0, 0, 0, 0)});
  return Join({{0x40, 0x40, 0x00, 0x00}, Be32(job.size()), job});
}
Bytes ControlPartsLogReply() { return Join({{0x40, 0x40, 0x01, 0x0B}, Be32(kPartsLogPayload.size()), kPartsLogPayload}); }

RundoRequestJob PartsLogJob() { return commands::FetchPartsLog::CreateJob(ClockJobId(), printer_base_time(), 0); }

// A printer reached over the network at `address`, or over `bus`.
SystemPrinter NetworkPrinterAt(const std::string& address) {
  return SystemPrinter([address] { return std::make_unique<NetworkConnector>(address); });
}
SystemPrinter UsbPrinterOn(const std::shared_ptr<FakeUsbBackend>& bus) {
  return SystemPrinter([bus] { return std::make_unique<UsbConnector>("Zorvane", "Vemra", "", bus); });
}

// The calls of one fetch and the log bytes they were handed.
struct Calls {
  std::size_t count = 0;
  std::size_t bytes = 0;
};

// What the caller is handed of each log: the event log in its eight chunks;
// the parts log in nine pieces (988 bytes after the header, seven of 1024,
// 36) and the end mark.
constexpr std::size_t kEventLogCalls = 8;
constexpr std::size_t kPartsLogCalls = 10;

// A steady printer at `address` sends `reply` to one fetch: `fetch(took)`
// runs it, its data callback calling took(size) each time, which sleeps.
// The fetch is answered in full however long the callback took.
template <typename Fetch>
void ExpectASlowCallerAnsweredInFull(const std::string& address, std::uint16_t port, const Bytes& reply, Fetch fetch,
                                     std::size_t calls) {
  const MisbehavingPeer peer(address, port, Misbehaviour::Steady, reply, port == kJobPort);
  const SystemPrinter printer = NetworkPrinterAt(address);
  Calls seen;
  const auto took = [&](std::size_t size) {
    ++seen.count;
    seen.bytes += size;
    std::this_thread::sleep_for(kCallbackStep);
    return true;
  };
  const auto start = Clock::now();
  const commands::DataCallback callback = [&](const std::uint8_t*, std::size_t n) { return took(n); };
  EXPECT_EQ(CodeOf([&] { fetch(printer, callback); }), 0);
  EXPECT_GE(Clock::now() - start, 2 * kSlowCallerDeadline);
  EXPECT_EQ(seen.count, calls);
  EXPECT_EQ(seen.bytes, kLogSize);
}

TEST(JobClientOverNetwork, ASlowRecordCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.1", kJobPort, EventLogReply(),
      [](const Printer& printer, const commands::DataCallback& f) { Bidi(printer, kSlowCallerLimits).FetchLog(f); },
      kEventLogCalls);
}

TEST(JobClientOverNetwork, ASlowPieceCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.2", kJobPort, PartsLogReply(),
      [](const Printer& printer, const commands::DataCallback& f) {
        Bidi(printer, kSlowCallerLimits).FetchPartsLogVemra(printer_base_time(), 0, f);
      },
      kPartsLogCalls);
}

TEST(NetworkControlClient, ASlowPieceCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.3", kControlPort, ControlPartsLogReply(),
      [](const Printer& printer, const commands::DataCallback& f) {
        NetworkControl(printer, kSlowCallerLimits)
            .FetchPartsLog(std::chrono::time_point_cast<std::chrono::microseconds>(printer_base_time()), 0, f);
      },
      kPartsLogCalls);
}

// The emulator on the fake bus, serving the eight-KiB logs.
struct UsbPrinterWithEightKiBLogs {
  UsbPrinterWithEightKiBLogs() {
    emulator.core().editState(EightKiBLogs);
    bus->add(emulator.usb());
  }
  vemra::emulator::PrinterEmulator emulator{[] {
    vemra::emulator::EmulatorOptions options;
    options.address = "127.0.0.99";  // nothing is bound
    return options;
  }()};
  std::shared_ptr<FakeUsbBackend> bus = std::make_shared<FakeUsbBackend>();
};

// The emulator's logs over the fake bus, fetched by `fetch(bidi, callback)`
// with a callback that spends kCallbackStep of the bus's time a call as the
// caller's code: the code the fetch ends with, and the bus time it took.
template <typename Fetch>
std::pair<std::int32_t, UsbClock::Duration> FetchOverUsb(Fetch fetch, Calls& calls) {
  UsbPrinterWithEightKiBLogs usb;
  const auto& bus = usb.bus;
  const SystemPrinter printer = UsbPrinterOn(bus);
  const commands::DataCallback spend = [&](const std::uint8_t* data, std::size_t size) {
    ++calls.count;
    if (data != nullptr) calls.bytes += size;
    bus->virtualClock().sleepFor(kCallbackStep);
    return true;
  };
  const auto before = bus->virtualClock().elapsed();
  const std::int32_t code = CodeOf([&] { fetch(Bidi(printer, kSlowCallerLimits), spend); });
  return {code, bus->virtualClock().elapsed() - before};
}

// Over USB the link's clock is the bus's: the callback spends its time there.
TEST(UsbLink, ASlowCallbackIsNotCountedAgainstTheDeadline) {
  for (const bool pieces : {false, true}) {
    Calls calls;
    const auto [code, took] = FetchOverUsb(
        [&](const Bidi& bidi, const commands::DataCallback& f) {
          if (pieces)
            bidi.FetchPartsLogVemra(printer_base_time(), 0, f);
          else
            bidi.FetchLog(f);
        },
        calls);
    EXPECT_EQ(code, 0) << (pieces ? "pieces" : "records");
    EXPECT_GE(took, 2 * kSlowCallerDeadline);
    EXPECT_EQ(calls.count, pieces ? kPartsLogCalls : kEventLogCalls);
    EXPECT_EQ(calls.bytes, kLogSize);
  }
}

// The time a walker's callback spends outside the caller's code is the
// library's, and counts: the sleep that a caller may take is here the
// exchange's own, and the steady reply ends with the time-out once it passes
// the deadline. `exchange(took)` runs one exchange whose callback calls took().
template <typename Exchange>
void ExpectTheLibrarysTimeCounted(const std::string& address, std::uint16_t port, const Bytes& reply,
                                  Exchange exchange) {
  const MisbehavingPeer peer(address, port, Misbehaviour::Steady, reply, port == kJobPort);
  std::size_t calls = 0;
  exchange([&] {
    ++calls;
    std::this_thread::sleep_for(kCallbackStep);
  });
  EXPECT_GE(calls, 1u);
  EXPECT_LT(calls, 8u) << "the deadline passed inside the exchange's own callbacks";
}

// Walks the whole reply job, whatever its records.
const WalkOptions kWholeJob{kMaxCollectedReply, nullptr, [] { return false; }};

TEST(JobClientOverNetwork, TimeInTheLibrarysOwnCallbackCountsAgainstTheDeadline) {
  ExpectTheLibrarysTimeCounted("127.0.36.6", kJobPort, EventLogReply(), [](const auto& took) {
    QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.6"), kSlowCallerDeadline);
    const CommandCallback records = [&](const Command&) { took(); };
    EXPECT_EQ(CodeOf([&] { client.Request(commands::FetchLog::CreateJob(ClockJobId()), records, kWholeJob); }), 1005);
  });
  ExpectTheLibrarysTimeCounted("127.0.36.7", kJobPort, PartsLogReply(), [](const auto& took) {
    QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.7"), kSlowCallerDeadline);
    const PieceCallback pieces = [&](unsigned, const std::uint8_t*, std::size_t) { took(); };
    EXPECT_EQ(CodeOf([&] { client.Request(PartsLogJob(), pieces); }), 1005);
  });
}

TEST(NetworkControlClient, TimeInTheLibrarysOwnCallbackCountsAgainstTheDeadline) {
  ExpectTheLibrarysTimeCounted("127.0.36.8", kControlPort, ControlPartsLogReply(), [](const auto& took) {
    NetworkControlClient client(std::make_unique<NetworkConnector>("127.0.36.8"), kSlowCallerDeadline);
    EXPECT_THROW(client.Request(control::PartsLog::CreateRequest(0, 0),
                                PieceCallback([&](unsigned, const std::uint8_t*, std::size_t) { took(); })),
                 communications::TimeoutException);
  });
}

TEST(UsbLink, TimeInTheLibrarysOwnCallbackCountsAgainstTheDeadline) {
  for (const bool pieces : {false, true}) {
    UsbPrinterWithEightKiBLogs usb;
    const auto& bus = usb.bus;
    QzxJobClient client(std::make_unique<UsbConnector>("Zorvane", "Vemra", "", bus), kSlowCallerDeadline);
    std::size_t calls = 0;
    const auto spend = [&] {
      ++calls;
      bus->virtualClock().sleepFor(kCallbackStep);
    };
    const PieceCallback pieceCalls = [&](unsigned, const std::uint8_t*, std::size_t) { spend(); };
    const CommandCallback recordCalls = [&](const Command&) { spend(); };
    EXPECT_EQ(CodeOf([&] {
                if (pieces)
                  client.Request(PartsLogJob(), pieceCalls);
                else
                  client.Request(commands::FetchLog::CreateJob(ClockJobId()), recordCalls, kWholeJob);
              }),
              1005)
        << (pieces ? "pieces" : "records");
    EXPECT_EQ(calls, 4u) << "the fourth call took the exchange to its deadline";
  }
}

// A reply whose pieces come one every trickle, each taking the caller a
// while: the exchange ends with the time-out once the printer's time (all of
// it but the caller's) reaches the deadline, the caller's time added.
template <typename Exchange>
void ExpectTrickleEndsAtTheDeadline(Exchange exchange) {
  constexpr std::chrono::milliseconds kShortDeadline{500};
  constexpr std::chrono::milliseconds kSlack{2000};
  const auto taking = MisbehavingPeer::kTrickle / 2;
  std::size_t pieces = 0;
  Clock::duration inCallback{};
  CallerTime caller;
  const PieceCallback callback = [&](unsigned, const std::uint8_t* data, std::size_t) {
    if (data == nullptr) return;
    ++pieces;
    caller.Run([&] {
      const auto start = Clock::now();
      std::this_thread::sleep_for(taking);
      inCallback += Clock::now() - start;
    });
  };
  const auto start = Clock::now();
  exchange(kShortDeadline, callback, caller);
  const auto printersTime = Clock::now() - start - inCallback;
  EXPECT_GE(printersTime, kShortDeadline);
  EXPECT_LT(printersTime, kShortDeadline + MisbehavingPeer::kTrickle + kSlack);
  EXPECT_GE(pieces, 3u) << "pieces reached the callback";
}

// A record of 16 MiB (within what a callback may be handed) whose bytes trickle.
const Bytes kTrickledRecord = Join({{0x40, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, StartBlock(0, 0, 0, 0),
                                    {0x23, 0x23, 0x00, 0x70, 0x01, 0x00, 0x00, 0x00}});
const Bytes kTrickledControlReply = {0x40, 0x40, 0x01, 0x0B, 0x01, 0x00, 0x00, 0x00};

TEST(JobClientOverNetwork, TrickledPiecesEndAtTheDeadlineWithoutTheCallbacksTime) {
  const MisbehavingPeer peer("127.0.36.4", kJobPort, Misbehaviour::TricklePieces, kTrickledRecord, true);
  ExpectTrickleEndsAtTheDeadline([](auto deadline, const PieceCallback& callback, CallerTime& caller) {
    QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.4"), deadline);
    EXPECT_EQ(CodeOf([&] { client.Request(PartsLogJob(), callback, {kMaxCollectedReply, &caller, {}}); }), 1005);
  });
}

TEST(NetworkControlClient, TrickledPiecesEndAtTheDeadlineWithoutTheCallbacksTime) {
  const MisbehavingPeer peer("127.0.36.5", kControlPort, Misbehaviour::TricklePieces, kTrickledControlReply);
  ExpectTrickleEndsAtTheDeadline([](auto deadline, const PieceCallback& callback, CallerTime& caller) {
    NetworkControlClient client(std::make_unique<NetworkConnector>("127.0.36.5"), deadline);
    EXPECT_THROW(client.Request(control::PartsLog::CreateRequest(0, 0), callback, kMaxCollectedReply, &caller),
                 communications::TimeoutException);
  });
}

}  // namespace
}  // namespace QzBidi::test
