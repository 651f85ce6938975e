// Event-log and parts-log fetching: the request jobs, the reordering of
// event-log chunks, and the parts-log header and pieces.
#include "comm/log_fetch.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "comm/error.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::CodeOf;
using test::Join;
using test::Zeros;

// An event-log chunk record written out: word 0, sequence, size, last flag, 3 unused, data.
Command chunk(std::uint8_t sequence, bool last, const Bytes& data) {
  // Sequence and size are 32-bit big-endian words of which only the low byte is filled, so a chunk
  // built here carries at most 255 data bytes. The head is 16 bytes, and the data follows it
  // directly.
  return {0x06, Join({{0, 0, 0, 0xEE, 0, 0, 0, sequence, 0, 0, 0, static_cast<std::uint8_t>(data.size()),
                       static_cast<std::uint8_t>(last ? 1 : 0), 0, 0, 0},
                      data})};
}

// Records what a parser hands over, one entry per call. The callback captures `this`, so the
// object must stay in place and outlive the parser that holds the callback.
struct Collected {
  std::vector<Bytes> calls;
  bool answer = true;
  DataCallback callback() {
    return [this](const std::uint8_t* data, std::size_t size) {
      // The pointer, not the size, tells an empty chunk from the end mark: an empty chunk must
      // arrive with a non-null pointer to be recorded as {}.
      calls.push_back(data ? Bytes(data, data + size) : Bytes{0xDE, 0xAD});  // DEAD marks the end mark
      return answer;
    };
  }
};

TEST(EventLog, RequestIsTheLogRecordAlone) {
  const Bytes expected = {0x23, 0x23, 0x00, 0x23, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FetchLog::CreateJob(0x0102).Serialize(),
            test::PaddedJob(test::StartBlock(0, 0, 1, 2), expected, test::EndBlock(0, 0, 1, 2)));
}

TEST(EventLog, ChunksReachTheCallbackInSequenceOrder) {
  Collected out;
  FetchLogResponseParser parser(out.callback());
  // A record of another code (here 0x30, where chunks are 0x06) must leave no trace: the expected
  // calls below start with chunk 0.
  parser.OnCommand({0x30, Zeros(16)});
  parser.OnCommand(chunk(0, false, {0xA0}));
  // Sequence 2 arrives while 1 is still due, so it is held back. Its last flag alone must not
  // complete the fetch.
  parser.OnCommand(chunk(2, true, {0xA2, 0xA2}));
  EXPECT_FALSE(parser.IsComplete());
  // This one call delivers twice: the empty chunk 1, then chunk 2, which was waiting behind it. An
  // empty chunk still counts in the sequence and still reaches the callback.
  parser.OnCommand(chunk(1, false, {}));
  EXPECT_TRUE(parser.IsComplete());
  EXPECT_EQ(out.calls, (std::vector<Bytes>{{0xA0}, {}, {0xA2, 0xA2}}));
}

TEST(EventLog, SingleFinalChunkCompletes) {
  Collected out;
  FetchLogResponseParser parser(out.callback());
  parser.OnCommand(chunk(0, true, {1, 2, 3}));
  EXPECT_TRUE(parser.IsComplete());
  // One call and no more: unlike the parts log, the event log gives its callback no closing null
  // call.
  EXPECT_EQ(out.calls.size(), 1u);
}

TEST(EventLog, CallbackThatAnswersFalseIsNotCalledAgain) {
  Collected out;
  out.answer = false;
  FetchLogResponseParser parser(out.callback());
  parser.OnCommand(chunk(0, false, {1}));
  parser.OnCommand(chunk(1, false, {2}));
  parser.OnCommand(chunk(2, true, {3}));
  EXPECT_EQ(out.calls.size(), 1u);
  // Completion follows the chunks that arrived, not what the callback accepted, so a caller that
  // stops early does not turn a full reply into an incomplete one.
  EXPECT_TRUE(parser.IsComplete()) << "the remaining chunks are still read";
}

TEST(EventLog, GapLeavesTheFetchIncompleteAfterDeliveringWhatCame) {
  Collected out;
  FetchLogResponseParser parser(out.callback());
  parser.OnCommand(chunk(0, false, {1}));
  parser.OnCommand(chunk(2, true, {3}));
  EXPECT_EQ(out.calls, (std::vector<Bytes>{{1}}));
  EXPECT_FALSE(parser.IsComplete());
  // The parser itself does not throw on a gap. The error comes from passing its incomplete state
  // to VerifyResponse once the reply is over.
  EXPECT_EQ(CodeOf([&] { Error::VerifyResponse(parser.IsComplete()); }), 1006);
}

TEST(EventLog, RepeatedAndLateChunksAreDropped) {
  Collected out;
  FetchLogResponseParser parser(out.callback());
  parser.OnCommand(chunk(2, true, {3}));
  parser.OnCommand(chunk(2, true, {3}));  // waiting twice
  parser.OnCommand(chunk(0, false, {1}));
  parser.OnCommand(chunk(0, false, {1}));  // already handed over
  parser.OnCommand(chunk(1, false, {2}));
  parser.OnCommand(chunk(3, false, {4}));  // after the final chunk
  // Six arrivals give three calls: each sequence number is handed over once, whether its repeat
  // came while it was waiting or after delivery.
  EXPECT_EQ(out.calls, (std::vector<Bytes>{{1}, {2}, {3}}));
  EXPECT_TRUE(parser.IsComplete());
}

// A chunk record with a 32-bit sequence number and one data byte.
Command numberedChunk(std::uint32_t sequence, bool last) {
  Bytes payload = {0, 0, 0, 0};
  // Most significant byte first: 199999 is 0x00030D3F and is written 00 03 0D 3F.
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<std::uint8_t>(sequence >> shift));
  payload.insert(payload.end(), {0, 0, 0, 1, static_cast<std::uint8_t>(last ? 1 : 0), 0, 0, 0});
  // The data byte is the low byte of the sequence number, so the output shows its own order,
  // modulo 256: chunk 199999 carries 0x3F.
  payload.push_back(static_cast<std::uint8_t>(sequence));
  return {0x06, payload};
}

TEST(EventLog, ManyChunksInReverseOrderAreReassembledWithoutQuadraticWork) {
  // A log of this many small chunks sent last-first used to shift the whole
  // waiting list on every arrival and every delivery: minutes of work.
  constexpr std::uint32_t kChunks = 200000;
  std::vector<std::uint8_t> data;
  std::size_t calls = 0;
  FetchLogResponseParser parser([&](const std::uint8_t* bytes, std::size_t size) {
    data.insert(data.end(), bytes, bytes + size);
    ++calls;
    return true;
  });
  // The test and decrement in one expression let the unsigned counter run from kChunks - 1 down to
  // 0 inside the body. The final chunk comes first, and nothing is due until chunk 0 arrives last,
  // so that single call releases the whole log.
  for (std::uint32_t s = kChunks; s-- > 0;) parser.OnCommand(numberedChunk(s, s == kChunks - 1));
  ASSERT_TRUE(parser.IsComplete());
  ASSERT_EQ(calls, kChunks);
  for (std::uint32_t s = 0; s < kChunks; ++s) ASSERT_EQ(data[s], static_cast<std::uint8_t>(s)) << s;
}

TEST(EventLog, ChunksThatNeverComeDueHoldNoMoreThanAReply) {
  // Chunk 0 never comes: every later chunk waits, each holding 1 MiB.
  constexpr std::size_t kData = 1 << 20;
  Collected out;
  FetchLogResponseParser parser(out.callback());
  // Declared outside the lambda so that its value survives the throw and shows which chunk was
  // refused.
  std::uint32_t sequence = 1;
  const std::int32_t code = CodeOf([&] {
    for (; sequence < 1000; ++sequence) {
      Command c = numberedChunk(sequence, false);
      // Keeps the 16-byte head and drops the single data byte, so that the size field can be
      // rewritten: 1 MiB is 0x00100000, written 00 10 00 00.
      c.payload.resize(16);
      c.payload[8] = kData >> 24;
      c.payload[9] = (kData >> 16) & 0xFF;
      c.payload[10] = (kData >> 8) & 0xFF;
      c.payload[11] = kData & 0xFF;
      c.payload.resize(16 + kData, 0xAB);
      parser.OnCommand(c);
    }
  });
  EXPECT_EQ(code, 1006);
  // Counting starts at 1 and the throw skips the increment, so `sequence` is also the number of
  // chunks sent, the refused one included.
  EXPECT_EQ(sequence, kMaxCollectedReply / kData) << "the chunk that took the cache past the bound";
  EXPECT_TRUE(out.calls.empty());
}

TEST(EventLog, ShortChunksAreIncorrect) {
  Collected out;
  FetchLogResponseParser parser(out.callback());
  // One byte short of the 16-byte head.
  EXPECT_EQ(CodeOf([&] { parser.OnCommand({0x06, Zeros(15)}); }), 1006);
  Command cut = chunk(0, true, {1, 2, 3});
  // The head still announces 3 data bytes, but only 2 are left.
  cut.payload.pop_back();
  EXPECT_EQ(CodeOf([&] { parser.OnCommand(cut); }), 1006);
  EXPECT_TRUE(out.calls.empty());
}

// A parts-log header written out: result, 18-digit code, 2 unused, 12-byte serial.
Bytes partsHeader(std::uint8_t result) {
  // 4 + 18 + 2 + 12 = 36 bytes. The piece sizes in the tests below follow from this: log data
  // starts at offset 36.
  return Join({{0, 0, 0, result}, Bytes(18, '1'), {0, 0}, {'S', 'N', '0', '0', '7', 0}, Zeros(6)});
}

TEST(PartsLog, RequestCarriesThePrinterTimeAndParameter) {
  const auto from = printer_base_time() + std::chrono::seconds(0x01020304);
  const Bytes expected = {0x23, 0x23, 0x00, 0x97, 0, 0, 0, 8, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 9};
  EXPECT_EQ(FetchPartsLog::CreateJob(5, from, 9).Serialize(),
            test::PaddedJob(test::StartBlock(0, 0, 0, 5), expected, test::EndBlock(0, 0, 0, 5)));
  // A time before the printer's base has no place in the request's seconds field and is refused
  // with 1000.
  EXPECT_EQ(CodeOf([] { FetchPartsLog::CreateJob(5, printer_base_time() - std::chrono::seconds(1), 9); }), 1000);
}

TEST(PartsLog, LongReplyRecordArrivesInPiecesAfterItsHeader) {
  const Bytes payload = Join({partsHeader(0), Bytes(998, 0x5A)});
  ASSERT_EQ(payload.size(), 1034u);
  const Bytes job = RundoJob{{0x0C, 0x43, 4}, {{0x61, payload}}, {0, 4}}.Serialize();
  std::istringstream in(std::string(job.begin(), job.end()));
  Collected out;
  FetchPartsLogResponseParser parser(kPartsLogReplyCode, out.callback());
  WalkRundoJob(4, in, PieceCallback([&](unsigned code, const std::uint8_t* d, std::size_t n) {
                 parser.OnResponsePayload(code, d, n);
               }));
  // The walk cuts the 1034-byte payload at 1024. The first piece loses the 36-byte header, leaving
  // 988, the second holds the other 10, and the null end mark is passed on as a third call.
  ASSERT_EQ(out.calls.size(), 3u);
  EXPECT_EQ(out.calls[0].size(), 988u);
  EXPECT_EQ(out.calls[1].size(), 10u);
  EXPECT_EQ(out.calls[2], (Bytes{0xDE, 0xAD}));
  const auto response = parser.GetResponse();
  EXPECT_EQ(response.result, 0u);
  EXPECT_EQ(response.digits_18_code, std::string(18, '1'));
  EXPECT_EQ(response.serial_number, "SN007");
  // nlohmann::json sorts object keys, so the text is alphabetical whatever the order of the
  // members.
  EXPECT_EQ(nlohmann::json(PartsLog{response.log_size, response.digits_18_code, response.serial_number}).dump(),
            R"({"digits_18_code":"111111111111111111","log_size":998,"serial_number":"SN007"})");
}

TEST(PartsLog, HeaderSplitAcrossPieces) {
  const Bytes payload = Join({partsHeader(0), Bytes(998, 0x5A)});
  Collected out;
  FetchPartsLogResponseParser parser(kPartsLogReplyCode, out.callback());
  // These 10 bytes lie inside the header and give no call. The next piece supplies the missing 26
  // header bytes, and its remaining 1024 - 26 = 998 go out in one call.
  parser.OnResponsePayload(0x61, payload.data(), 10);
  parser.OnResponsePayload(0x61, payload.data() + 10, 1024);
  EXPECT_EQ(out.calls.size(), 1u);
  EXPECT_EQ(out.calls[0].size(), 998u);
  EXPECT_EQ(parser.GetResponse().log_size, 998u);
}

TEST(PartsLog, NonzeroResultStopsDelivery) {
  const Bytes payload = Join({partsHeader(5), Bytes(100, 1)});
  Collected out;
  FetchPartsLogResponseParser parser(kPartsLogReplyCode, out.callback());
  parser.OnResponsePayload(0x61, payload.data(), payload.size());
  parser.OnResponsePayload(0x61, nullptr, 0);
  // Neither the 100 data bytes nor the end mark gets through, while the header stays readable for
  // its result.
  EXPECT_TRUE(out.calls.empty());
  EXPECT_EQ(parser.GetResponse().result, 5u);
}

TEST(PartsLog, CallbackAnswerDoesNotStopDelivery) {
  const Bytes payload = Join({partsHeader(0), Bytes(20, 1)});
  Collected out;
  out.answer = false;
  FetchPartsLogResponseParser parser(kPartsLogVemraReplyCode, out.callback());
  // 40 bytes are the 36-byte header and 4 of data. With the 16 that follow and the end mark that
  // makes three calls, although each is answered with false, which would silence an event log.
  parser.OnResponsePayload(0x70, payload.data(), 40);
  parser.OnResponsePayload(0x70, payload.data() + 40, 16);
  parser.OnResponsePayload(0x70, nullptr, 0);
  EXPECT_EQ(out.calls.size(), 3u);
}

TEST(PartsLog, MissingOrShortHeaderIsIncorrect) {
  Collected out;
  FetchPartsLogResponseParser none(kPartsLogReplyCode, out.callback());
  const Bytes other = partsHeader(0);
  none.OnResponsePayload(0x70, other.data(), other.size());  // another code
  EXPECT_EQ(CodeOf([&] { none.GetResponse(); }), 1006) << "no header is not an empty log";

  const Bytes payload = partsHeader(0);
  FetchPartsLogResponseParser short_header(kPartsLogReplyCode, out.callback());
  short_header.OnResponsePayload(0x61, payload.data(), 20);
  // A short header is judged only at the end mark, since until then another piece could still
  // complete it.
  EXPECT_EQ(CodeOf([&] { short_header.OnResponsePayload(0x61, nullptr, 0); }), 1006);

  FetchPartsLogResponseParser tiny(kPartsLogReplyCode, out.callback());
  // Too short even for the 4-byte result word, so there is no result to report either.
  tiny.OnResponsePayload(0x61, payload.data(), 3);
  EXPECT_EQ(CodeOf([&] { tiny.OnResponsePayload(0x61, nullptr, 0); }), 1006);

  const Bytes failed = {0, 0, 0, 9};
  FetchPartsLogResponseParser result_only(kPartsLogReplyCode, out.callback());
  result_only.OnResponsePayload(0x61, failed.data(), failed.size());
  result_only.OnResponsePayload(0x61, nullptr, 0);
  EXPECT_EQ(result_only.GetResponse().result, 9u) << "a result word alone is enough to report a failure";
  // All four parsers share `out`, so this one check covers each of them.
  EXPECT_TRUE(out.calls.empty());
}

}  // namespace
}  // namespace QzBidi::commands
