// The job client on the network job port against the printer emulator, each
// fault the emulator can inject giving its code without a hang, and the
// client's reading rules over a scripted link: nothing read past the last byte
// a reply needs, and a link time-out never taken for the end of the data.
// Addresses 127.0.0.110 to 127.0.0.139.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "comm/command_set.h"
#include "comm/error.h"
#include "comm/job_client.h"
#include "comm/log_fetch.h"
#include "comm/network_link.h"
#include "comm/request_builders.h"
#include "comm/request_template.h"
#include "platform/tcp_connection.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "loopback_server.h"
#include "scripted_link.h"
#include "wire_bytes.h"

namespace QzBidi::test {
namespace {

using communications::mac::NetworkConnector;
using Clock = std::chrono::steady_clock;

QzxJobClient ClientFor(const std::string& address) {
  return QzxJobClient(std::make_unique<NetworkConnector>(address));
}

// The host name request: the maintenance-mode record, then 0x4B.
commands::RundoCommand<commands::FetchHostName> HostName() { return commands::RundoCommand(commands::FetchHostName{}); }

std::string HostNameOf(const std::vector<RundoJob>& replies) {
  return HostName().ParseResponse(SequenceRef<RundoJob>(replies)).Text();
}

TEST(JobClientOverNetwork, MaintenanceModeRequestIsAnswered) {
  EmulatedPrinter printer("127.0.0.110");
  const RundoRequestJob job = HostName().CreateRequest(ClockJobId());
  const auto replies = ClientFor(printer.address()).Request(job);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_EQ(replies[0].commands.size(), 2u);
  EXPECT_EQ(replies[0].commands[0].code, commands::kMaintenanceModeResponseCode);
  EXPECT_EQ(HostNameOf(replies), "vemra-emulator");
  // The printer found nothing wrong with the request on the wire.
  const auto entries = printer.emulator().journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]["violations"].empty()) << entries[0].dump();
}

TEST(JobClientOverNetwork, ReplyJobOfAnotherIdIsSkipped) {
  EmulatedPrinter printer("127.0.0.111", {"0x4B:foreign-job-id"});
  const RundoRequestJob job = HostName().CreateRequest(ClockJobId());
  const auto replies = ClientFor(printer.address()).Request(job);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].start.id, job.start.id);
  EXPECT_EQ(HostNameOf(replies), "vemra-emulator");
}

TEST(JobClientOverNetwork, RepliesSplitOverFramesAreJoined) {
  EmulatedPrinter printer("127.0.0.112", {"0x4B:split-frames"});
  const auto replies = ClientFor(printer.address()).Request(HostName().CreateRequest(ClockJobId()));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].commands.at(0).code, commands::kMaintenanceModeResponseCode);
  EXPECT_EQ(HostNameOf(replies), "vemra-emulator");
}

TEST(JobClientOverNetwork, RecordsAndPiecesReachTheCallbacks) {
  EmulatedPrinter printer("127.0.0.113", {"0x4B:split-frames"});
  std::vector<std::uint16_t> codes;
  ClientFor(printer.address())
      .Request(HostName().CreateRequest(ClockJobId()), CommandCallback([&](const Command& c) { codes.push_back(c.code); }));
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x30, 0x40}));

  // The event log: every chunk record's payload, in pieces, each ended by the end mark.
  const std::vector<std::uint8_t> log = printer.emulator().core().state().eventLog;
  std::size_t records = 0, data = 0, ends = 0;
  const PieceCallback pieces = [&](unsigned code, const std::uint8_t* bytes, std::size_t size) {
    EXPECT_EQ(code, commands::kFetchLogChunkCode);
    EXPECT_LE(size, kPieceSize);
    if (bytes == nullptr) {
      ++ends;
      ++records;
    } else {
      data += size;
    }
  };
  // One record was asked for, so the walk ends after the first...
  ClientFor(printer.address()).Request(commands::FetchLog::CreateJob(ClockJobId()), pieces);
  EXPECT_EQ(records, 1u);
  // ...unless the caller says when the reply is in: here never, so the one
  // reply job, which holds them all, is walked whole.
  records = data = ends = 0;
  const WalkOptions wholeJob{kMaxCollectedReply, nullptr, [] { return false; }};
  ClientFor(printer.address()).Request(commands::FetchLog::CreateJob(ClockJobId()), pieces, wholeJob);
  const std::size_t chunk = printer.emulator().core().state().eventLogChunk;
  EXPECT_EQ(records, (log.size() + chunk - 1) / chunk);
  EXPECT_EQ(ends, records);
  EXPECT_EQ(data, log.size() + 16 * records) << "each chunk: a 16-byte head and its data";
}

TEST(JobClientOverNetwork, RequestWithoutRepliesReturnsWithoutReading) {
  EmulatedPrinter printer("127.0.0.114", {"0x23:silence"});
  RundoRequestJob job{commands::JobStartForControlJob(ClockJobId()), {}, commands::JobEndForControlJob(0)};
  job.end.id = job.start.id;
  job.commands.push_back({commands::FetchLogRequest().command, 0});  // asked, but no reply expected
  EXPECT_TRUE(ClientFor(printer.address()).Request(job).empty());
}

// Each fault that the emulator injects on the job port, and the code the
// client reports for it (0: the request succeeds).
struct FaultCase {
  const char* name;
  const char* fault;
  std::int32_t code;
};

// Cases show by their names in test output.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kFaultCases[] = {
    {"reply_delayed", "0x4B:delay=300", 0},
    {"junk_before_the_frame", "0x4B:junk=100", 0},
    {"zero_fill_after_the_frame", "0x4B:zero-fill=65536", 0},
    {"duplicate_records", "0x4B:duplicate", 0},
    {"half_a_frame_then_close", "0x4B:half-frame", 1006},
    {"garbled_record_length", "0x4B:garble-length", 1006},
    {"closed_without_reply", "0x4B:close", 1006},
};

class JobPortFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(JobPortFault, GivesItsCodeWithoutHanging) {
  const FaultCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kFaultCases[index].name) != c.name) ++index;
  const std::string address = "127.0.0." + std::to_string(120 + index);
  EmulatedPrinter printer(address, {c.fault});
  const auto start = Clock::now();
  std::string hostName;
  EXPECT_EQ(CodeOf([&] { hostName = HostNameOf(ClientFor(address).Request(HostName().CreateRequest(ClockJobId()))); }),
            c.code);
  if (c.code == 0) {
    EXPECT_EQ(hostName, "vemra-emulator");
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "well inside the read bound";
}

INSTANTIATE_TEST_SUITE_P(Emulator, JobPortFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The one test that waits for the real bound: a printer that takes the request
// and never answers.
TEST(JobClientOverNetwork, SilentPrinterTimesOutAfterTheReadBound) {
  EmulatedPrinter printer("127.0.0.115", {"0x4B:silence"});
  const auto start = Clock::now();
  EXPECT_EQ(CodeOf([&] { ClientFor(printer.address()).Request(HostName().CreateRequest(ClockJobId())); }), 1005);
  EXPECT_GE(Clock::now() - start, communications::mac::kNetworkReadTimeout);
}

TEST(JobClientOverNetwork, RefusedConnectionIsATimeOutAtOnce) {
  const auto start = Clock::now();
  EXPECT_EQ(CodeOf([&] { ClientFor("127.0.0.116").Request(HostName().CreateRequest(ClockJobId())); }), 1005);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(JobClientOverNetwork, ConnectionClosedOnArrivalFailsAtOnce) {
  // The emulator takes no connection beyond its cap: with a cap of 0 it closes each at once.
  EmulatedPrinter printer("127.0.0.117", {}, [](auto& o) { o.maxConnections = 0; });
  const auto start = Clock::now();
  const std::int32_t code = CodeOf([&] { ClientFor(printer.address()).Request(HostName().CreateRequest(ClockJobId())); });
  EXPECT_TRUE(code == 1006 || code == 1011) << code;  // the reply ended, or the peer refused the bytes
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(JobClientOverNetwork, FullBacklogIsATimeOutAtOnce) {
  // A job port that listens but never accepts, its queue filled up.
  LoopbackServer server("127.0.0.118", {}, AF_INET, 0, 48000);
  std::vector<vemra::platform::TcpConnection> queued;
  for (int i = 0; i < 64; ++i) {
    queued.emplace_back("127.0.0.118", server.port());
    if (queued.back().waitWritable(Clock::now() + std::chrono::milliseconds(100)) !=
        vemra::platform::TcpConnection::Wait::Ready)
      break;
  }
  const auto start = Clock::now();
  EXPECT_EQ(CodeOf([&] { ClientFor("127.0.0.118").Request(HostName().CreateRequest(ClockJobId())); }), 1005);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// ---- reading rules, over a scripted link ----

std::vector<std::uint8_t> ReplyFrame(std::uint32_t id, const Bytes& records) {
  const Bytes job = Join({StartBlock(static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                                     static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)),
                          records,
                          EndBlock(static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                                   static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id))});
  return SerializeAsRundoNetworkBidi(job);
}

const Bytes kMaintenanceReply = {0x23, 0x23, 0x00, 0x30, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0};
const Bytes kHostNameReply = Join({{0x23, 0x23, 0x00, 0x40, 0x00, 0x00, 0x00, 0x24}, Zeros(4),
                                   {'h', 'o', 's', 't'}, Zeros(28)});

TEST(JobClientReading, StopsAtTheLastByteTheRepliesNeed) {
  const RundoRequestJob job = HostName().CreateRequest(0x01020304);
  LinkScript script;
  // The reply, then zero fill that must never be read.
  script.chunks = {ReplyFrame(0x01020304, Join({kMaintenanceReply, kHostNameReply}))};
  script.after = LinkScript::After::Forbidden;
  QzxJobClient client(std::make_unique<ScriptedConnector>(script, 1));
  EXPECT_EQ(HostNameOf(client.Request(job)), "host");
  EXPECT_EQ(script.openedPort, 48000);
  EXPECT_EQ(script.sent, SerializeAsRundoNetworkBidi(job.Serialize())) << "the request framed for the job port";
}

TEST(JobClientReading, TimeOutInsideTheReplyIsATimeOut) {
  const RundoRequestJob job = HostName().CreateRequest(7);
  for (int kind : {0, 1}) {
    LinkScript script;
    const auto frame = ReplyFrame(7, Join({kMaintenanceReply, kHostNameReply}));
    const auto bytes = kind == 0 ? Bytes(frame.begin() + 8, frame.end()) : frame;  // USB: no frame
    script.chunks = {Bytes(bytes.begin(), bytes.begin() + 40)};  // then the link gives up
    script.after = LinkScript::After::Timeout;
    QzxJobClient client(std::make_unique<ScriptedConnector>(script, kind));
    EXPECT_EQ(CodeOf([&] { client.Request(job); }), 1005) << "link kind " << kind << ": never read as the end (1006)";
    EXPECT_EQ(CodeOf([&] { client.Request(job, CommandCallback([](const Command&) {})); }), 1005) << kind;
  }
}

// Not in a suite that ThreadSanitizer runs: one thread, and 64 MiB of bytes
// through its instrumented copies.
TEST(JobClientHolding, KeptReplyJobsHoldNoMoreThanAReply) {
  // A request that waits for 255 records, and reply jobs of its id without
  // end, each with one record of 256 KiB: every job is kept, and 128 of them
  // pass the bound long before the records are in.
  RundoRequestJob job{{0x0C, 0x43, 11}, {}, {0, 11}};
  job.commands.push_back({{0x23, Zeros(8)}, 255});
  const Bytes reply = Join({StartBlock(0, 0, 0, 11), {0x23, 0x23, 0x00, 0x06, 0x00, 0x04, 0x00, 0x00},
                            Zeros(256 * 1024), EndBlock(0, 0, 0, 11)});
  for (int kind : {0, 1}) {
    LinkScript script;
    script.chunks = {kind == 0 ? reply : SerializeAsRundoNetworkBidi(reply)};
    script.after = LinkScript::After::Repeat;
    QzxJobClient client(std::make_unique<ScriptedConnector>(script, kind, true, 64 * 1024));
    EXPECT_EQ(CodeOf([&] { client.Request(job); }), 1006) << "link kind " << kind;
  }
}

TEST(JobClientReading, ConnectorStateAndKindAreCheckedFirst) {
  const RundoRequestJob job = HostName().CreateRequest(7);
  LinkScript script;
  EXPECT_EQ(CodeOf([&] { QzxJobClient(std::make_unique<ScriptedConnector>(script, 1, false)).Request(job); }), 1003);
  try {
    QzxJobClient(std::make_unique<ScriptedConnector>(script, 2)).Request(job);
    ADD_FAILURE() << "an unknown link kind was used";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Invalid protocol type.");
  }
  script.acceptSend = false;
  EXPECT_EQ(CodeOf([&] { QzxJobClient(std::make_unique<ScriptedConnector>(script, 1)).Request(job); }), 1011);
  EXPECT_EQ(CodeOf([&] { QzxJobClient(std::make_unique<ScriptedConnector>(script, 0)).Request(job); }), 1011);
}

TEST(JobClientReading, UsbReadsInPacketsOfTheLinkOr512) {
  for (std::size_t packet : {0u, 64u}) {
    const RundoRequestJob job = HostName().CreateRequest(9);
    const auto frame = ReplyFrame(9, Join({kMaintenanceReply, kHostNameReply}));
    LinkScript script;
    script.chunks = {Join({Zeros(3000), Bytes(frame.begin() + 8, frame.end()), Zeros(3000)})};
    script.after = LinkScript::After::Forbidden;
    QzxJobClient client(std::make_unique<ScriptedConnector>(script, 0, true, packet));
    EXPECT_EQ(client.MaxPacketSize(), packet == 0 ? 512u : packet);
    EXPECT_EQ(HostNameOf(client.Request(job)), "host");
    EXPECT_EQ(script.sent, job.Serialize()) << "USB carries the bare job";
    const std::size_t needed = 3000 + frame.size() - 8;
    const std::size_t chunk = client.MaxPacketSize();
    EXPECT_EQ(script.reads, (needed + chunk - 1) / chunk) << "reads of one packet each, none past the reply";
  }
}

}  // namespace
}  // namespace QzBidi::test
