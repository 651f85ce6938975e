// Platen, EEPROM block and clock commands, and the shared request builders:
// payloads written by hand, reply decoding and the clock under several zones.
#include "comm/block_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "comm/error.h"
#include "comm/request_builders.h"
#include "scoped_time_zone.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::Join;
using test::Zeros;



// The value 258 is 0x0102, so its two low bytes differ and a swapped byte order would show in the
// payloads below.
TEST(RequestBuilders, BlocksAndFixedRecords) {
  EXPECT_EQ(JobStartForControlJob(258), (JobStart{0x0C, 0x43, 258}));
  EXPECT_EQ(JobEndForControlJob(258), (JobEnd{0, 258}));
  const std::pair<RequestCommand, std::uint16_t> fixed[] = {
      {MaintenanceModeRequest(), 0x16}, {IdentifierRequest(), 0x6C},     {FetchLogRequest(), 0x23},
      {RealtimeStatusRequest(), 0x87},  {ListEepromBlocksRequest(), 0x55}, {InkCartridgeStatusRequest(), 0x8E},
  };
  // These builders take no arguments, so only the code tells the six requests apart. Each carries
  // eight zero bytes and waits for one response.
  for (const auto& [request, code] : fixed) {
    EXPECT_EQ(request.command.code, code);
    EXPECT_EQ(request.command.payload, Zeros(8));
    EXPECT_EQ(request.response_count, 1);
  }
  // The argument goes out as a big-endian word at the front (258 gives 0, 0, 1, 2), and zeros fill
  // the record up to eight bytes.
  EXPECT_EQ(LoadEepromBlockDataRequest(258).command, (Command{0x1C, {0, 0, 1, 2, 0, 0, 0, 0}}));
  EXPECT_EQ(FetchPartsLogRequest(1, 2).command, (Command{0x97, {0, 0, 0, 1, 0, 0, 0, 2}}));
  const EepromBlockData empty{};
  // An empty block is still four words: two headers, the length and the checksum, all zero, which
  // makes 16 bytes.
  EXPECT_EQ(StoreEepromBlockDataRequest(empty).command, (Command{0x17, Zeros(16)})) << "not padded, not shortened";
}

TEST(EepromBlock, SerialisedWithTheWordSumOfItsData) {
  const Bytes data = {1, 2, 3, 4, 5};
  // The order on the wire is header0, header1, length, data, checksum, each word big-endian. The
  // sum takes the data in four-byte words and fills the last with zeros on the right: 0x01020304 +
  // 0x05000000 = 0x06020304.
  const EepromBlockData block{0x11223344, 0x55667788, data.data(), data.size()};
  EXPECT_EQ(block.Serialize(), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 5, 1, 2, 3, 4, 5,
                                      0x06, 0x02, 0x03, 0x04}));
  // 0xFFFFFFFF + 2 is 0x100000001; only the low 32 bits are kept, which leaves 1.
  const Bytes wraps = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(BlockChecksum(wraps), 1u);
  EXPECT_EQ(test::CodeOf([] { EepromBlockData{0, 0, nullptr, 3}.Serialize(); }), 1000) << "a size without data";
}

TEST(EepromBlock, StoreJobPutsMaintenanceModeFirst) {
  const auto job = StoreEepromBlockData::CreateJob(9, EepromBlockData{});
  ASSERT_EQ(job.commands.size(), 2u);
  EXPECT_EQ(job.commands[0].command.code, 0x16);
  EXPECT_EQ(job.commands[1].command, (Command{0x17, Zeros(16)}));
  // The maintenance-mode record has an answer of its own, so the job needs two responses although
  // only the second is the store's result.
  EXPECT_EQ(job.RequiredResponseCount(), 2u);
  const std::vector<RundoJob> replies = {
      test::ReplyJob({{0x30, Zeros(16)}, {0x09, Join({{0, 0, 0, 4, 0, 0, 0, 1}, Zeros(8)})}})};
  // The first reply word (4) becomes the low half of the result and the second (1) the high half.
  // The leading 0x30 record is passed over.
  EXPECT_EQ(StoreEepromBlockData::ParseResponse(replies), (1ull << 32) | 4u);
  EXPECT_EQ(test::CodeOf([] { StoreEepromBlockData::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x09, Zeros(15)}})}); }),
            1006);
}

TEST(EepromBlock, ListReplySizesFollowTheEntryCount) {
  EXPECT_EQ(ListEepromBlocks::CreateJob(3).commands.size(), 1u) << "no maintenance mode";
  auto parse = [](const Bytes& payload) {
    return ListEepromBlocks::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x26, payload}})});
  };
  // A count of zero needs no more than the 16-byte header and gives an empty list, not an error.
  EXPECT_TRUE(parse(Zeros(16)).blocks.empty());
  // The count 2 stands in byte 4 of a 16-byte header; entries of 16 bytes follow. Only the first
  // three words of an entry are kept, so the 9s do not show up in the result.
  Bytes two = Join({{0, 0, 0, 0, 2}, Zeros(11), {0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9},
                    {0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0}});
  // Forty bytes hold the header and one and a half entries: the whole reply is refused, and no
  // shortened list comes back.
  EXPECT_EQ(test::CodeOf([&] { parse(Bytes(two.begin(), two.begin() + 40)); }), 1006);
  const auto list = parse(two);
  ASSERT_EQ(list.blocks.size(), 2u);
  EXPECT_EQ(list.blocks[0], (EepromBlockInfo{1, 2, 0xFFFFFFFFu}));
  EXPECT_EQ(list.blocks[1], (EepromBlockInfo{3, 4, 5}));
  EXPECT_EQ(test::CodeOf([] { ListEepromBlocks::ParseResponse(std::vector<RundoJob>{}); }), 1006);
}

TEST(EepromBlock, LoadChecksItsResultLengthAndChecksum) {
  auto parse = [](const Bytes& payload) {
    return LoadEepromBlockData::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x07, payload}})});
  };
  // The result word comes first, then four bytes that are not checked (the 9s), the two headers,
  // the length at byte 16, the data at byte 20 and the checksum behind the data.
  const Bytes good = {0, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0x06, 0x02, 0x03, 0x04};
  const auto block = parse(good);
  EXPECT_EQ(block.header0, 1u);
  EXPECT_EQ(block.header1, 2u);
  EXPECT_EQ(block.data, (Bytes{1, 2, 3, 4, 5}));

  // Only the checksum's last byte is changed, so length and data still agree and the sum alone
  // causes the refusal.
  Bytes bad_sum = good;
  bad_sum.back() = 0x05;
  const struct {
    const char* what;
    Bytes payload;
    std::int32_t code;
  } cases[] = {
      {"three bytes", {0, 0, 0}, 1006},
      {"printer result first", {0, 0, 0, 8}, 8},
      {"23 bytes", Zeros(23), 1006},
      {"data beyond the reply", Bytes(good.begin(), good.end() - 1), 1006},
      {"huge length", Join({Zeros(16), {0xFF, 0xFF, 0xFF, 0xF0}, Zeros(8)}), 1006},
      {"checksum differs", bad_sum, 1006},
  };
  // The result word is looked at before the size: four bytes holding 8 give code 8, not 1006. The
  // smallest full reply is 24 bytes, hence the case of 23. The huge length plus 24 would wrap to 8
  // in 32 bits and seem to fit.
  for (const auto& c : cases) EXPECT_EQ(test::CodeOf([&] { parse(c.payload); }), c.code) << c.what;
}

TEST(PrinterClock, SettingSendsLocalWallClockSecondsSince2000InEveryZone) {
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Europe/Berlin"}) {
    // The zone must be set before mktime below, which reads it to turn the local date into
    // seconds.
    const test::ScopedTimeZone tz(zone);
    std::tm start{};
    start.tm_year = 100;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    const std::int64_t midnight = ::mktime(&start);
    EXPECT_EQ(UpdateLocalTime(midnight).CreateRequestPayload(), Zeros(8)) << zone;
    EXPECT_EQ(UpdateLocalTime(midnight + 3600).CreateRequestPayload(), (Bytes{0, 0, 0x0E, 0x10, 0, 0, 0, 0})) << zone;
    // A summer time: the daylight-saving hour is left out, so the count is the
    // wall clock. 2001-07-01 12:00 local is 547 days and 12 hours after 2000 began.
    std::tm summer{};
    // The 547 days are the 366 of the leap year 2000 and the 181 from January to June 2001.
    summer.tm_year = 101;
    summer.tm_mon = 6;
    summer.tm_mday = 1;
    summer.tm_hour = 12;
    summer.tm_isdst = -1;
    const std::uint32_t expected = 547 * 86400 + 12 * 3600;
    EXPECT_EQ(UpdateLocalTime(::mktime(&summer)).CreateRequestPayload(),
              (Bytes{static_cast<std::uint8_t>(expected >> 24), static_cast<std::uint8_t>(expected >> 16),
                     static_cast<std::uint8_t>(expected >> 8), static_cast<std::uint8_t>(expected), 0, 0, 0, 0}))
        << zone;
    EXPECT_EQ(test::CodeOf([&] { UpdateLocalTime(midnight - 1).CreateRequestPayload(); }), 1000)
        << zone << ": before 2000 the printer clock would wrap";
  }
}

TEST(PrinterClock, ReadingGivesUtcTimeAndOffset) {
  // The byte after the two words is the sign (1 means negative), then come hours, minutes and
  // seconds: 9 hours give -32400. The offset is reported beside utc_time and not applied to it.
  const auto tokyo = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x09, 0x00, 0x00});
  EXPECT_EQ(tokyo.payload.utc_time, 946684800);
  EXPECT_EQ(tokyo.payload.utc_offset, -32400);
  EXPECT_EQ(nlohmann::json(tokyo.payload).dump(), R"({"utc_offset":-32400,"utc_time":"Sat Jan  1 00:00:00 2000\n"})");

  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0}).payload.utc_offset, 0);
  // Five hours and 0x1E (30) minutes are 18000 + 1800 = 19800 seconds.
  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x1E}).payload.utc_offset,
            19800)
      << "a missing seconds byte counts as 0";
  const auto late = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(late.payload.utc_time, 946684800LL + 0xFFFFFFFFLL) << "the printer's word is unsigned";
  EXPECT_EQ(test::CodeOf([] { FetchLocalTime().ParseResponse(Zeros(7)); }), 1006);
}

TEST(Platen, LowBytesOfTheOperationCodes) {
  // Arguments wider than a byte are cut, not refused: -1 and 0x1FF both go out as 0xFF.
  EXPECT_EQ(AdjustPlatenHeight(-1, 0x1FF).CreateRequestPayload(), Join({{0xFF, 0xFF}, Zeros(14)}));
  EXPECT_EQ(DrivePlatenUnit(0x102).CreateRequestPayload(), Join({{0x02}, Zeros(15)}));
}

}  // namespace
}  // namespace QzBidi::commands
