// The printer clock: whole seconds since 2000-01-01 00:00:00 UTC in a signed
// 32-bit count. Conversions to and from the host's system clock, the DateTime
// value that status payloads carry, and its one JSON text form.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace QzBidi {

using SystemTimePoint = std::chrono::system_clock::time_point;

// The printer epoch, 2000-01-01 00:00:00 UTC, in seconds since 1970: the one
// definition, which the printer reports read too.
inline constexpr std::int64_t kPrinterEpochSeconds = 946684800;

// The printer epoch on the system clock.
SystemTimePoint printer_base_time();

// Seconds since the printer epoch, truncated toward zero. A time outside the
// 32-bit count is refused with InvalidArgument (1000) instead of wrapping.
int convert_to_printer_clock_from_system_clock(SystemTimePoint time);

// The system time point of a printer clock value (computed in 64 bits).
SystemTimePoint convert_to_system_clock_from_printer_clock(int seconds);

// A time handed to the printer as a request argument: the printer's unsigned
// 32-bit word cannot hold times before its epoch, and times on or after the
// 32-bit limit would wrap; both are refused with InvalidArgument (1000).
std::uint32_t printer_clock_argument(SystemTimePoint time);
// The same check for a count of seconds already on the printer clock.
std::uint32_t printer_clock_argument(std::int64_t seconds_since_printer_epoch);

// A printer date as status payloads carry it: seconds since the printer epoch.
struct DateTime {
  std::int32_t seconds = 0;

  static DateTime From(SystemTimePoint time);
  // A calendar date and time in UTC, month 1 to 12.
  static DateTime From(int year, int month, int day, int hour, int minute, int second);

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// "YYYY-MM-DDThh:mm:ssZ" in UTC.
std::string to_string(const DateTime& time);
void to_json(nlohmann::json& j, const DateTime& time);

}  // namespace QzBidi
