// Printer clock: conversions at the epoch and the 32-bit extremes, and the UTC text.
#include "comm/date_time.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comm/error.h"
#include "error_code_of.h"

namespace QzBidi {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

// Checks the printer clock, a signed 32-bit count of seconds from 2000-01-01 UTC, in both
// directions against the system clock. Values at the ends of the range and one step beyond
// separate the times that convert from those refused with code 1000. Request arguments are held to
// a narrower range, from 0 to 2147483647.
TEST(DateTime, TextFormAtTheEpochAndThe32BitExtremes) {
  // 2000 is a leap year, so 366 days lead to 2001-01-01, and 3661 seconds add 01:01:01.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "2000-01-01T00:00:00Z"},
      {366 * 86400 + 3661, "2001-01-01T01:01:01Z"},
      {-1, "1999-12-31T23:59:59Z"},
      {-2147483647 - 1, "1931-12-13T20:45:52Z"},
      {2147483647, "2068-01-19T03:14:07Z"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(nlohmann::json(DateTime{value}).get<std::string>(), text) << value;
  }
}

TEST(DateTime, SystemClockConversionTruncatesTowardZero) {
  const auto base = printer_base_time();
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(base.time_since_epoch()).count(), 946684800000000);
  EXPECT_EQ(convert_to_printer_clock_from_system_clock(base + microseconds(1500000)), 1);
  EXPECT_EQ(convert_to_printer_clock_from_system_clock(base - microseconds(1500000)), -1);
  EXPECT_EQ(convert_to_system_clock_from_printer_clock(-2147483647 - 1), base - seconds(2147483648LL));
  EXPECT_EQ(DateTime::From(2000, 1, 1, 0, 0, 0), DateTime::From(base));
  EXPECT_EQ(DateTime::From(2000, 1, 1, 0, 0, 0).seconds, 0);
  EXPECT_EQ(DateTime::From(2068, 1, 19, 3, 14, 7).seconds, 2147483647);
}


TEST(DateTime, TimesOutsideThe32BitClockAreRefusedNotWrapped) {
  const auto base = printer_base_time();
  EXPECT_EQ(test::CodeOf([&] { convert_to_printer_clock_from_system_clock(base + seconds(2147483648LL)); }), 1000);
  // One second further out than on the upper side, since -2147483648 is still a valid count.
  EXPECT_EQ(test::CodeOf([&] { convert_to_printer_clock_from_system_clock(base - seconds(2147483649LL)); }), 1000);
  EXPECT_EQ(test::CodeOf([] { DateTime::From(2068, 1, 19, 3, 14, 8); }), 1000);

  // Request arguments: the printer cannot take times before its epoch.
  EXPECT_EQ(printer_clock_argument(base), 0u);
  EXPECT_EQ(printer_clock_argument(base + seconds(2147483647)), 2147483647u);
  // Truncation toward zero would turn this into 0, so the sign has to be checked on the time
  // before it is converted.
  EXPECT_EQ(test::CodeOf([&] { printer_clock_argument(base - microseconds(1)); }), 1000);
  EXPECT_EQ(test::CodeOf([&] { printer_clock_argument(base + seconds(2147483648LL)); }), 1000);
}

}  // namespace
}  // namespace QzBidi
