// The printer clock: setting it sends the computer's wall clock as seconds
// since 2000 in every zone; reading it gives UTC time and the printer's offset.
#include "comm/clock_commands.h"

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "error_code_of.h"
#include "scoped_time_zone.h"
#include "wall_clock_zones.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::Zeros;

// The expected payload: the count as a big-endian word, then four zero bytes. For 3600 it starts
// 00 00 0E 10.
Bytes clockPayload(std::int64_t secondsSince2000) {
  const auto v = static_cast<std::uint32_t>(secondsSince2000);
  return Bytes{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 0, 0, 0, 0};
}

// The printer shows what the computer's clock shows, in every zone.
TEST(PrinterClock, SettingSendsTheWallClockOfEveryZone) {
  // Each row pairs one UTC moment with the wall clock its zone shows then. The command is given
  // the first, and the expected bytes are computed from the second.
  for (const auto& row : test::kWallClockRows) {
    const test::ScopedTimeZone tz(row.zone);
    EXPECT_EQ(UpdateLocalTime(test::UtcSeconds(row.utc)).CreateRequestPayload(),
              clockPayload(test::PrinterClockOf(row.wall)))
        << row.zone << " at " << row.utc << " UTC shows " << row.wall;
  }
}

TEST(PrinterClock, SettingCountsFromTheWallClocksStartOf2000) {
  // Pacific/Apia was behind UTC in 2000 and is ahead of it today, so an offset taken from the
  // present would miss its start of 2000 by a day.
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Europe/Berlin", "Pacific/Apia"}) {
    const test::ScopedTimeZone tz(zone);
    std::tm start{};
    start.tm_year = 100;
    start.tm_mday = 1;
    // With -1, mktime itself finds out whether daylight saving applies on that date.
    start.tm_isdst = -1;
    const std::int64_t midnight = ::mktime(&start);
    EXPECT_EQ(UpdateLocalTime(midnight).CreateRequestPayload(), Zeros(8)) << zone;
    EXPECT_EQ(UpdateLocalTime(midnight + 3600).CreateRequestPayload(), clockPayload(3600)) << zone;
    // One second earlier the count would be -1, which an unsigned word would carry as 0xFFFFFFFF.
    EXPECT_EQ(test::CodeOf([&] { UpdateLocalTime(midnight - 1).CreateRequestPayload(); }), 1000)
        << zone << ": before 2000 the printer clock would wrap";
  }
}

TEST(PrinterClock, ReadingGivesUtcTimeAndOffset) {
  // Byte 8 is the sign, 1 for negative, and the hours follow: 9 * 3600 = 32400. The clock word 0
  // stands for the start of 2000 in UTC, whatever the offset.
  const auto tokyo = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x09, 0x00, 0x00});
  EXPECT_EQ(tokyo.payload.utc_time, 946684800);
  EXPECT_EQ(tokyo.payload.utc_offset, -32400);
  EXPECT_EQ(nlohmann::json(tokyo.payload).dump(), R"({"utc_offset":-32400,"utc_time":"Sat Jan  1 00:00:00 2000\n"})");

  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0}).payload.utc_offset, 0);
  // 5 hours and 30 minutes: 18000 + 1800 = 19800.
  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x1E}).payload.utc_offset,
            19800)
      << "a missing seconds byte counts as 0";
  const auto late = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(late.payload.utc_time, 946684800LL + 0xFFFFFFFFLL) << "the printer's word is unsigned";
  // The two leading words are required and the offset bytes are not: eight bytes are accepted
  // above, seven are refused.
  EXPECT_EQ(test::CodeOf([] { FetchLocalTime().ParseResponse(Zeros(7)); }), 1006);
}

}  // namespace
}  // namespace QzBidi::commands
