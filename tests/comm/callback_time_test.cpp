// The exchange's deadline counts the printer's time only. A healthy printer
// that sends its reply steadily, while its caller takes twice the deadline
// with what it is handed (a callback that sleeps), is answered in full on
// every callback form: the job port's record and piece forms, the control
// channel's piece form, and both forms over USB (where the callback spends
// the bus's virtual time). A peer that trickles a reply, a piece now and then,
// still ends at the deadline counted without the callback's time. The
// deadline is made short here. Addresses 127.0.36.1 to 127.0.36.9.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "comm/control_channel.h"
#include "comm/date_time.h"
#include "comm/job_client.h"
#include "comm/log_fetch.h"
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

RundoRequestJob EventLogJob() { return commands::FetchLog::CreateJob(ClockJobId()); }
RundoRequestJob PartsLogJob() { return commands::FetchPartsLog::CreateJob(ClockJobId(), printer_base_time(), 0); }

// The calls of one exchange and the payload bytes they were handed.
struct Calls {
  std::size_t count = 0;
  std::size_t bytes = 0;
};

// Every chunk, each with its 16-byte head; the parts log's header and data.
constexpr std::size_t kEventLogRecords = kLogSize + 8 * 16;
constexpr std::size_t kPartsLogReply = commands::kPartsLogHeaderSize + kLogSize;

// A steady printer at `address` sends `reply` to one exchange: `exchange(took)`
// makes the request, its callback calling took(size) each time, which sleeps.
// The exchange is answered in full however long the callback took.
template <typename Exchange>
void ExpectASlowCallerAnsweredInFull(const std::string& address, std::uint16_t port, const Bytes& reply,
                                     Exchange exchange, std::size_t calls, std::size_t bytes) {
  const MisbehavingPeer printer(address, port, Misbehaviour::Steady, reply, port == kJobPort);
  Calls seen;
  const auto took = [&](std::size_t size) {
    ++seen.count;
    seen.bytes += size;
    std::this_thread::sleep_for(kCallbackStep);
  };
  const auto start = Clock::now();
  EXPECT_EQ(CodeOf([&] { exchange(took); }), 0);
  EXPECT_GE(Clock::now() - start, 2 * kSlowCallerDeadline);
  EXPECT_EQ(seen.count, calls);
  EXPECT_EQ(seen.bytes, bytes);
}

TEST(JobClientOverNetwork, ASlowRecordCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.1", kJobPort, EventLogReply(),
      [](const auto& took) {
        QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.1"), kSlowCallerDeadline);
        client.Request(EventLogJob(), CommandCallback([&](const Command& c) { took(c.payload.size()); }));
      },
      8, kEventLogRecords);
}

TEST(JobClientOverNetwork, ASlowPieceCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.2", kJobPort, PartsLogReply(),
      [](const auto& took) {
        QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.2"), kSlowCallerDeadline);
        client.Request(PartsLogJob(), PieceCallback([&](unsigned, const std::uint8_t*, std::size_t n) { took(n); }));
      },
      10, kPartsLogReply);
}

TEST(NetworkControlClient, ASlowPieceCallbackIsNotCountedAgainstTheDeadline) {
  ExpectASlowCallerAnsweredInFull(
      "127.0.36.3", kControlPort, ControlPartsLogReply(),
      [](const auto& took) {
        NetworkControlClient client(std::make_unique<NetworkConnector>("127.0.36.3"), kSlowCallerDeadline);
        client.Request(control::PartsLog::CreateRequest(0, 0),
                       PieceCallback([&](unsigned, const std::uint8_t*, std::size_t n) { took(n); }));
      },
      10, kPartsLogReply);
}

// Over USB the link's clock is the bus's: the callback spends its time there.
TEST(UsbLink, ASlowCallbackIsNotCountedAgainstTheDeadline) {
  for (const bool pieces : {false, true}) {
    vemra::emulator::EmulatorOptions options;
    options.address = "127.0.0.99";  // nothing is bound
    vemra::emulator::PrinterEmulator printer(options);
    printer.core().editState(EightKiBLogs);
    auto bus = std::make_shared<FakeUsbBackend>();
    bus->add(printer.usb());
    QzxJobClient client(std::make_unique<UsbConnector>("Zorvane", "Vemra", "", bus), kSlowCallerDeadline);
    Calls calls;
    const auto spend = [&](std::size_t size) {
      ++calls.count;
      calls.bytes += size;
      bus->virtualClock().sleepFor(kCallbackStep);
    };
    const auto before = bus->virtualClock().elapsed();
    EXPECT_EQ(CodeOf([&] {
                if (pieces)
                  client.Request(PartsLogJob(),
                                 PieceCallback([&](unsigned, const std::uint8_t*, std::size_t size) { spend(size); }));
                else
                  client.Request(EventLogJob(), CommandCallback([&](const Command& c) { spend(c.payload.size()); }));
              }),
              0)
        << (pieces ? "pieces" : "records");
    EXPECT_GE(bus->virtualClock().elapsed() - before, 2 * kSlowCallerDeadline);
    EXPECT_EQ(calls.bytes, pieces ? kPartsLogReply : kEventLogRecords);
  }
}

// A reply whose pieces come one every trickle, each taking the callback a
// while: the exchange ends with the time-out once the printer's time (all of
// it but the callback's) reaches the deadline, the callback's time added.
template <typename Exchange>
void ExpectTrickleEndsAtTheDeadline(Exchange exchange) {
  constexpr std::chrono::milliseconds kShortDeadline{500};
  constexpr std::chrono::milliseconds kSlack{2000};
  const auto taking = MisbehavingPeer::kTrickle / 2;
  std::size_t pieces = 0;
  Clock::duration inCallback{};
  const PieceCallback callback = [&](unsigned, const std::uint8_t* data, std::size_t) {
    if (data == nullptr) return;
    ++pieces;
    const auto start = Clock::now();
    std::this_thread::sleep_for(taking);
    inCallback += Clock::now() - start;
  };
  const auto start = Clock::now();
  exchange(kShortDeadline, callback);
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
  ExpectTrickleEndsAtTheDeadline([](std::chrono::milliseconds deadline, const PieceCallback& callback) {
    QzxJobClient client(std::make_unique<NetworkConnector>("127.0.36.4"), deadline);
    EXPECT_EQ(CodeOf([&] { client.Request(PartsLogJob(), callback); }), 1005);
  });
}

TEST(NetworkControlClient, TrickledPiecesEndAtTheDeadlineWithoutTheCallbacksTime) {
  const MisbehavingPeer peer("127.0.36.5", kControlPort, Misbehaviour::TricklePieces, kTrickledControlReply);
  ExpectTrickleEndsAtTheDeadline([](std::chrono::milliseconds deadline, const PieceCallback& callback) {
    NetworkControlClient client(std::make_unique<NetworkConnector>("127.0.36.5"), deadline);
    EXPECT_THROW(client.Request(control::PartsLog::CreateRequest(0, 0), callback), communications::TimeoutException);
  });
}

}  // namespace
}  // namespace QzBidi::test
