// Printer clock conversions and the UTC text of a printer date. The breakdown
// uses gmtime_r, so renderings on several threads never share storage.
#include "comm/date_time.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "comm/error.h"

namespace QzBidi {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

// Both constants are 64-bit because the epoch in microseconds, 946684800000000, is far beyond 32
// bits.
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kPrinterEpochMicroseconds = kPrinterEpochSeconds * kMicrosecondsPerSecond;

std::int64_t secondsSinceBase(SystemTimePoint time) {
  // The subtraction is done in microseconds, so the fraction is dropped relative to 2000 and not
  // to 1970: 1.5 s before the printer epoch gives -1, 1.5 s after it gives 1.
  const std::int64_t us = duration_cast<microseconds>(time.time_since_epoch()).count() - kPrinterEpochMicroseconds;
  return us / kMicrosecondsPerSecond;  // truncates toward zero
}

}  // namespace

SystemTimePoint printer_base_time() {
  return SystemTimePoint(duration_cast<SystemTimePoint::duration>(microseconds(kPrinterEpochMicroseconds)));
}

int convert_to_printer_clock_from_system_clock(SystemTimePoint time) {
  const std::int64_t seconds = secondsSinceBase(time);
  // The check must run on the 64-bit count, before the cast narrows it. The accepted span runs
  // from December 1931 to January 2068.
  Error::VerifyArgument(seconds >= std::numeric_limits<std::int32_t>::min() &&
                        seconds <= std::numeric_limits<std::int32_t>::max());
  return static_cast<int>(seconds);
}

SystemTimePoint convert_to_system_clock_from_printer_clock(int seconds) {
  // The count is widened before the multiplication, since anything above 2147 seconds would
  // overflow a 32-bit product.
  const std::int64_t us = static_cast<std::int64_t>(seconds) * kMicrosecondsPerSecond + kPrinterEpochMicroseconds;
  return SystemTimePoint(duration_cast<SystemTimePoint::duration>(microseconds(us)));
}

std::uint32_t printer_clock_argument(std::int64_t seconds) {
  Error::VerifyArgument(seconds >= 0 && seconds <= std::numeric_limits<std::int32_t>::max());
  return static_cast<std::uint32_t>(seconds);
}

std::uint32_t printer_clock_argument(SystemTimePoint time) {
  // Compared before truncation: half a second before the epoch would become 0 seconds and pass the
  // other overload's check.
  Error::VerifyArgument(time >= printer_base_time());
  return printer_clock_argument(secondsSinceBase(time));
}

DateTime DateTime::From(SystemTimePoint time) { return {convert_to_printer_clock_from_system_clock(time)}; }

// The fields are read as UTC, hence timegm and not mktime, which would apply the host's time zone.
// 2000-01-02 00:00:00 gives 86400. Dates beyond the 32-bit count are refused by the other From.
DateTime DateTime::From(int year, int month, int day, int hour, int minute, int second) {
  std::tm broken{};
  broken.tm_sec = second;
  broken.tm_min = minute;
  broken.tm_hour = hour;
  broken.tm_mday = day;
  broken.tm_mon = month - 1;
  broken.tm_year = year - 1900;
  return From(std::chrono::system_clock::from_time_t(::timegm(&broken)));
}

std::string to_string(const DateTime& time) {
  // The count is rebased to 1970 for gmtime_r: 86400 becomes 946771200 and renders as
  // 2000-01-02T00:00:00Z.
  const std::time_t t = static_cast<std::time_t>(time.seconds) + kPrinterEpochSeconds;
  std::tm broken{};
  ::gmtime_r(&t, &broken);
  char text[80];  // room for any int fields, though a 32-bit count gives 20 characters
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", broken.tm_year + 1900, broken.tm_mon + 1,
                broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec);
  return text;
}

void to_json(nlohmann::json& j, const DateTime& time) { j = to_string(time); }

}  // namespace QzBidi
