// The printer clock: setting it sends local wall-clock seconds since 2000 in
// every zone; reading it gives UTC time and the printer's offset.
#include "comm/clock_commands.h"

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "error_code_of.h"
#include "scoped_time_zone.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::Zeros;

TEST(PrinterClock, SettingSendsLocalWallClockSecondsSince2000InEveryZone) {
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Europe/Berlin"}) {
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
  const auto tokyo = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x09, 0x00, 0x00});
  EXPECT_EQ(tokyo.payload.utc_time, 946684800);
  EXPECT_EQ(tokyo.payload.utc_offset, -32400);
  EXPECT_EQ(nlohmann::json(tokyo.payload).dump(), R"({"utc_offset":-32400,"utc_time":"Sat Jan  1 00:00:00 2000\n"})");

  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0}).payload.utc_offset, 0);
  EXPECT_EQ(FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x1E}).payload.utc_offset,
            19800)
      << "a missing seconds byte counts as 0";
  const auto late = FetchLocalTime().ParseResponse(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(late.payload.utc_time, 946684800LL + 0xFFFFFFFFLL) << "the printer's word is unsigned";
  EXPECT_EQ(test::CodeOf([] { FetchLocalTime().ParseResponse(Zeros(7)); }), 1006);
}

}  // namespace
}  // namespace QzBidi::commands
