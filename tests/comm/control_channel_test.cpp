// The control channel: request frames written out by hand, reply parsing over
// byte ranges, streams and pieces (junk skipped, anything cut short refused),
// the request classes' code checks, and whole exchanges with the emulator's
// control port and its faults. Addresses 127.0.0.140 to 127.0.0.159.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "announcing_stream.h"
#include "comm/control_channel.h"
#include "comm/error.h"
#include "comm/network_link.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "scripted_link.h"
#include "wire_bytes.h"

namespace QzBidi::test {
namespace {

using control::Request;
using control::Response;

// Checks how control frames are built, parsed and exchanged, first on bytes in memory and then
// over connections. Parsing cases run through tables whose rows hold the bytes and the expected
// error code, where 0 means no error. Raw bytes reach the parser as a range or, through this
// helper, as a stream that ends after the last byte. Exchange tests build a request from a query
// class, send it through a client and hand the reply back to the same query, which checks its
// code. The last test replaces the emulator with a scripted connector to reach failures of the
// link itself.
std::istringstream StreamOf(const Bytes& bytes) { return std::istringstream(std::string(bytes.begin(), bytes.end())); }

// A frame is two 0x40 marks, a 16-bit code, a 32-bit payload length and the payload, with the high
// byte first. The parts log arguments show the order: 0x01020304 goes out as 01 02 03 04 and 5 as
// 00 00 00 05, giving length 8.
TEST(ControlFrame, RequestsWrittenOutByHand) {
  EXPECT_EQ(control::RealtimeStatusVemra().CreateRequest().Serialize(),
            (Bytes{0x40, 0x40, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(control::InkCartridgeStatus().CreateRequest().Serialize(),
            (Bytes{0x40, 0x40, 0x00, 0x09, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(control::PartsLog::CreateRequest(0x01020304, 5).Serialize(),
            (Bytes{0x40, 0x40, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x05}));
}

struct ParseCase {
  const char* name;
  Bytes bytes;
  std::int32_t code;    // 0: parses
  std::uint16_t reply;  // its code when it parses
  Bytes payload;
};

// Cases show by their names in test output.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Code 0x010D with a length of 3, so a row must append exactly three bytes to be whole. It has to
// stay above the table, whose rows copy it while they are initialised in order of definition.
const Bytes kHead = {0x40, 0x40, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x03};

// In the junk row the lone 0x40 is followed by 'y', so it starts no frame and the search goes on
// to the pair in kHead. Refused rows leave the reply code and payload at 0 and empty, as these are
// not compared.
const ParseCase kParseCases[] = {
    {"plain", Join({kHead, {1, 2, 3}}), 0, 0x10D, {1, 2, 3}},
    {"junk_and_a_lone_at_first", Join({{'x', 0x40, 'y', 0x00, 0x1B}, kHead, {1, 2, 3}}), 0, 0x10D, {1, 2, 3}},
    // The first "@@" starts the frame: its code is 40 01, and 0x0D000000 payload bytes are missing.
    {"three_marks_in_a_row", Join({{0x40}, kHead, {1, 2, 3}}), 1006, 0, {}},
    {"empty", {}, 1006, 0, {}},
    {"no_marker", {'a', 'b', 0x40, 'c'}, 1006, 0, {}},
    {"marker_only", {0x40, 0x40}, 1006, 0, {}},
    {"half_a_code", {0x40, 0x40, 0x01}, 1006, 0, {}},
    {"ends_after_the_code", {0x40, 0x40, 0x01, 0x0D}, 1006, 0, {}},
    {"length_cut_short", {0x40, 0x40, 0x01, 0x0D, 0x00, 0x00}, 1006, 0, {}},
    {"empty_payload_at_the_end", {0x40, 0x40, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x00}, 1006, 0, {}},
    {"payload_cut_short", Join({kHead, {1, 2}}), 1006, 0, {}},
};

class ControlReplyParse : public ::testing::TestWithParam<ParseCase> {};

// Both parsers must give the same result for each row, so a new row covers the two at once. The
// replies are looked at only when parsing is expected to succeed.
TEST_P(ControlReplyParse, ByteRangeAndStreamAgree) {
  const ParseCase& c = GetParam();
  const std::int32_t expected = c.code;
  Response fromRange, fromStream;
  EXPECT_EQ(CodeOf([&] { fromRange = Response::Parse(SequenceRef<std::uint8_t>(c.bytes)); }), expected) << "range";
  auto in = StreamOf(c.bytes);
  EXPECT_EQ(CodeOf([&] { fromStream = Response::Parse(in); }), expected) << "stream";
  if (expected == 0) {
    EXPECT_EQ(fromRange.code, c.reply);
    EXPECT_EQ(fromRange.payload, c.payload);
    EXPECT_EQ(fromStream.code, c.reply);
    EXPECT_EQ(fromStream.payload, c.payload);
  }
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ControlReplyParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same eight bytes are refused in the table when nothing follows them. One further byte, here
// 0x40, is enough for the range parser to accept the zero length.
TEST(ControlReplyParse, EmptyPayloadFollowedByMoreDataParsesFromARange) {
  const Bytes bytes = {0x40, 0x40, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x40};
  const Response r = Response::Parse(SequenceRef<std::uint8_t>(bytes));
  EXPECT_EQ(r.code, 0x10D);
  EXPECT_TRUE(r.payload.empty());
}

TEST(ControlReplyParse, WholeReplyPastTheBoundIsRefusedAtItsLength) {
  // One byte more than a collected reply may hold, written into the length field high byte first.
  // The refusal must come from this number alone, which the small count of served bytes confirms.
  const std::uint64_t over = kMaxCollectedReply + 1;
  AnnouncingStream source({{{0x40, 0x40, 0x01, 0x0D, static_cast<std::uint8_t>(over >> 24),
                             static_cast<std::uint8_t>(over >> 16), static_cast<std::uint8_t>(over >> 8),
                             static_cast<std::uint8_t>(over)},
                            0xFFFFFFFFull}});
  std::istream in(&source);
  EXPECT_EQ(CodeOf([&] { Response::Parse(in); }), 1006);
  EXPECT_LE(source.served(), 4096u) << "nothing of the payload was awaited";
}

// Records each callback as its size and whether the data pointer was null, which marks the end.
// The vector lives outside the guarded call, so pieces recorded before an error are still
// returned, with the error in code.
std::vector<std::pair<std::size_t, bool>> PiecesOf(const Bytes& bytes, std::int32_t& code) {
  std::vector<std::pair<std::size_t, bool>> pieces;  // size, end mark
  auto in = StreamOf(bytes);
  code = CodeOf([&] {
    Response::Parse(in, PieceCallback([&](unsigned c, const std::uint8_t* data, std::size_t size) {
      EXPECT_EQ(c, 0x10Bu);
      pieces.emplace_back(size, data == nullptr);
    }));
  });
  return pieces;
}

TEST(ControlReplyParse, PiecesOfAStreamedReply) {
  using Pieces = std::vector<std::pair<std::size_t, bool>>;
  // Starts at a value that matches neither expected result, 0 or 1006.
  std::int32_t code = -2;
  // Length 0x0800 is 2048: two full pieces of 1024, then an empty piece with a non-null pointer,
  // then the end mark. A zero length gives just the last two. With only 1500 bytes present, the
  // remaining 476 cannot fill the second piece, so neither they nor an end mark are delivered.
  EXPECT_EQ(PiecesOf(Join({{0x40, 0x40, 0x01, 0x0B, 0x00, 0x00, 0x08, 0x00}, Zeros(2048)}), code),
            (Pieces{{1024, false}, {1024, false}, {0, false}, {0, true}}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(PiecesOf({0x40, 0x40, 0x01, 0x0B, 0x00, 0x00, 0x00, 0x00}, code), (Pieces{{0, false}, {0, true}}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(PiecesOf(Join({{0x40, 0x40, 0x01, 0x0B, 0x00, 0x00, 0x08, 0x00}, Zeros(1500)}), code),
            (Pieces{{1024, false}}))
      << "pieces handed over before the cut stay handed over";
  EXPECT_EQ(code, 1006);
}

TEST(ControlRequests, EachChecksItsHandWrittenReplyCode) {
  // Each reply code is the request code plus 0x100. Trying reply + 1 also covers mix-ups between
  // neighbours: for 0x10D it is 0x10E, the valid reply of another query.
  const auto check = [](auto query, std::uint16_t request, std::uint16_t reply) {
    EXPECT_EQ(query.CreateRequest().code, request);
    EXPECT_EQ(query.CreateRequest().payload, Zeros(4));
    EXPECT_EQ(query.ParseResponse({reply, {9, 8}}), (Bytes{9, 8}));
    EXPECT_EQ(CodeOf([&] { query.ParseResponse({request, {9, 8}}); }), 1006) << "the request code itself";
    EXPECT_EQ(CodeOf([&] { query.ParseResponse({static_cast<std::uint16_t>(reply + 1), {}}); }), 1006);
  };
  check(control::RealtimeStatus(), 0x07, 0x107);
  check(control::RealtimeStatusEx(), 0x0A, 0x10A);
  check(control::LiveStatus(), 0x0C, 0x10C);
  check(control::RealtimeStatusVemra(), 0x0D, 0x10D);
  check(control::LiveStatusVemra(), 0x0E, 0x10E);
  check(control::RealtimeStatusLumbo(), 0x13, 0x113);
  check(control::LiveStatusLumbo(), 0x14, 0x114);
}

// Sizes 123 and 124 pin the limit from both sides. All other bytes stay zero, so a slot that was
// not set must read as absent. The last check has a good payload under the request code and is
// still refused.
TEST(ControlRequests, InkCartridgeReplyNeeds124Bytes) {
  const control::InkCartridgeStatus query;
  EXPECT_EQ(CodeOf([&] { query.ParseResponse({0x109, Zeros(123)}); }), 1006);
  Bytes payload = Zeros(124);
  payload[4 + 3] = 1;    // black, the first slot: present
  payload[4 + 19] = 77;  // its remaining amount
  const auto status = query.ParseResponse({0x109, payload});
  EXPECT_TRUE(status.black.exists);
  EXPECT_EQ(status.black.remain, 77u);
  EXPECT_FALSE(status.white34.exists);
  EXPECT_EQ(CodeOf([&] { query.ParseResponse({0x09, payload}); }), 1006);
}

// ---- exchanges ----

NetworkControlClient ClientFor(const std::string& address) {
  // Each call gives a new client that owns its connector. Used as a temporary, it lives until the
  // end of the full expression, so it outlasts the request made on it.
  return NetworkControlClient(std::make_unique<communications::mac::NetworkConnector>(address));
}

TEST(NetworkControlClient, StatusOfThisModel) {
  EmulatedPrinter printer("127.0.0.140");
  const control::RealtimeStatusVemra query;
  const Bytes status = query.ParseResponse(ClientFor(printer.address()).Request(query.CreateRequest()));
  EXPECT_EQ(status.size(), 720u);
  const auto entries = printer.emulator().journal().entries();
  // Stops the test on a wrong count, since the next line indexes the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]["violations"].empty()) << entries[0].dump();
}

TEST(NetworkControlClient, PartsLogStreamedInPieces) {
  EmulatedPrinter printer("127.0.0.141");
  std::size_t bytes = 0, ends = 0;
  ClientFor(printer.address())
      .Request(control::PartsLog::CreateRequest(0, 0),
               PieceCallback([&](unsigned code, const std::uint8_t* data, std::size_t size) {
                 EXPECT_EQ(code, 0x10Bu);
                 EXPECT_LE(size, kPieceSize);
                 // A null pointer counts as an end, anything else adds its size. An empty piece
                 // before the end therefore leaves the sum at 36 + 384 = 420.
                 data ? bytes += size : ++ends;
               }));
  EXPECT_EQ(ends, 1u);
  EXPECT_EQ(bytes, 36u + 24 * 16) << "the 36-byte head and the 24 generated entries";
}

struct ControlFaultCase {
  const char* name;
  const char* fault;
  std::int32_t code;
};

void PrintTo(const ControlFaultCase& c, std::ostream* os) { *os << c.name; }

// Each fault names code 0x0D, the request the test sends. The truncated payload gives 0 because
// this query checks the reply code and not the payload size. A row's position also picks its
// address, so the eight rows use 145 to 152 and there is room up to 159.
const ControlFaultCase kControlFaults[] = {
    {"junk_before_the_frame", "control:0x0D:junk=77", 0},
    {"reply_delayed", "control:0x0D:delay=200", 0},
    {"frame_in_two_writes", "control:0x0D:split-frames", 0},
    {"half_a_frame_then_close", "control:0x0D:half-frame", 1006},
    {"garbled_length", "control:0x0D:garble-length", 1006},
    {"closed_without_reply", "control:0x0D:close", 1006},
    {"reply_under_the_request_code", "control:0x0D:wrong-code", 1006},
    {"short_payload_is_passed_on", "control:0x0D:truncate=10", 0},
};

class ControlPortFault : public ::testing::TestWithParam<ControlFaultCase> {};

TEST_P(ControlPortFault, GivesItsCode) {
  const ControlFaultCase& c = GetParam();
  // The loop has no bound and relies on the parameter coming from this same array. Names are
  // compared by content, so a duplicate would get the address of the first row bearing it.
  std::size_t index = 0;
  while (std::string_view(kControlFaults[index].name) != c.name) ++index;
  EmulatedPrinter printer("127.0.0." + std::to_string(145 + index), {c.fault});
  const control::RealtimeStatusVemra query;
  // Exchange and code check run inside one guarded call, so the expected code may come from
  // either.
  EXPECT_EQ(CodeOf([&] { query.ParseResponse(ClientFor(printer.address()).Request(query.CreateRequest())); }), c.code);
}

INSTANTIATE_TEST_SUITE_P(Emulator, ControlPortFault, ::testing::ValuesIn(kControlFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkControlClient, LinkChecksAndTheUntranslatedTimeOut) {
  const Request request = control::RealtimeStatusVemra().CreateRequest();
  // One script serves all the connectors below and outlives them, so what they record can be read
  // after each client is gone. Its settings carry over from step to step, which is why acceptSend
  // is set back to true.
  LinkScript script;
  EXPECT_EQ(CodeOf([&] { NetworkControlClient(std::make_unique<ScriptedConnector>(script, 1, false)).Request(request); }),
            1003);
  EXPECT_EQ(CodeOf([&] { NetworkControlClient(std::make_unique<ScriptedConnector>(script, 0)).Request(request); }),
            1002)
      << "USB printers have no control channel";
  script.acceptSend = false;
  EXPECT_EQ(CodeOf([&] { NetworkControlClient(std::make_unique<ScriptedConnector>(script, 1)).Request(request); }),
            1011);

  script.acceptSend = true;
  // Marks and code arrive, then the link times out before the length. A stream that ends at this
  // same point gives 1006, whereas the timeout must reach the caller as its own exception type.
  script.chunks = {{0x40, 0x40, 0x01, 0x0D}};
  script.after = LinkScript::After::Timeout;
  EXPECT_THROW(NetworkControlClient(std::make_unique<ScriptedConnector>(script, 1)).Request(request),
               communications::TimeoutException);
  EXPECT_EQ(script.openedPort, 48001);
  // The request is 12 bytes long, 8 of head and 4 of payload, and only that much of the sent data
  // is compared.
  EXPECT_EQ(Bytes(script.sent.begin(), script.sent.begin() + 12), request.Serialize());
}

}  // namespace
}  // namespace QzBidi::test
