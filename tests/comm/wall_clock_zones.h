// Moments and the wall clock of a zone at each, written out by hand from the
// zone's offset then: what the printer's clock must be set to. Several of
// these zones moved their standard time since 2000 (Istanbul and Minsk to
// +03, Casablanca to +01 with +00 in Ramadan, Almaty to +05, Apia across the
// date line to +13), so a count through the zone's offset of 2000 is off.
// The offsets are those of the time zone database from 2024a on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace QzBidi::test {

struct WallClockRow {
  const char* zone;
  const char* utc;   // the moment, "YYYY-MM-DD hh:mm:ss" in UTC
  const char* wall;  // what the zone's clocks show then
};

inline constexpr WallClockRow kWallClockRows[] = {
    {"UTC", "2024-07-15 10:30:00", "2024-07-15 10:30:00"},
    {"Europe/Berlin", "2024-07-15 10:30:00", "2024-07-15 12:30:00"},      // CEST, +02
    {"Europe/Berlin", "2024-01-15 10:30:00", "2024-01-15 11:30:00"},      // CET, +01
    {"America/New_York", "2024-07-15 10:30:00", "2024-07-15 06:30:00"},   // EDT, -04
    {"America/New_York", "2024-01-15 10:30:00", "2024-01-15 05:30:00"},   // EST, -05
    {"Europe/Istanbul", "2024-07-15 10:30:00", "2024-07-15 13:30:00"},    // +03 (+02 in 2000)
    {"Europe/Istanbul", "2024-01-15 10:30:00", "2024-01-15 13:30:00"},
    {"Europe/Minsk", "2024-07-15 10:30:00", "2024-07-15 13:30:00"},       // +03 (+02 in 2000)
    {"Africa/Casablanca", "2024-07-15 10:30:00", "2024-07-15 11:30:00"},  // +01 (+00 in 2000)
    {"Africa/Casablanca", "2025-03-10 10:30:00", "2025-03-10 10:30:00"},  // Ramadan, +00
    {"Asia/Almaty", "2024-07-15 10:30:00", "2024-07-15 15:30:00"},        // +05 (+06 in 2000)
    {"Pacific/Apia", "2024-07-15 12:00:00", "2024-07-16 01:00:00"},       // +13 (-11 in 2000)
};

// Seconds since 1970 of a "YYYY-MM-DD hh:mm:ss" text read as UTC; -1 for a
// text of another form.
inline std::int64_t UtcSeconds(const char* text) {
  std::tm t{};
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) !=
      6)
    return -1;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return ::timegm(&t);
}

// The printer clock value of a wall-clock text: seconds since 2000-01-01
// 00:00:00 on the same clock.
inline std::int64_t PrinterClockOf(const char* wall) { return UtcSeconds(wall) - 946684800; }

}  // namespace QzBidi::test
