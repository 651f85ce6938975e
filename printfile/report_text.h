// Text pieces of the printer reports' CSV lines, written the same way under
// any process locale: integers and fixed-point numbers with C-locale digits,
// times as "%d/%m/%Y %H:%M:%S" in local time, and quoted text fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/date_time.h"

namespace vemra::printfile {

// A POSIX time as "dd/mm/yyyy HH:MM:SS" in local time ("-" when the C
// library cannot convert it).
std::string LocalClockText(std::int64_t posixTime);
// A time of the printer clock (seconds since 2000) the same way.
inline std::string PrinterClockText(std::int64_t printerTime) {
  return LocalClockText(printerTime + QzBidi::kPrinterEpochSeconds);
}

// The number as "%f" would write it in the C locale: six decimals, a point.
std::string FixedText(double value);

// The text between double quotes, each quote inside doubled.
std::string QuotedText(std::string_view text);

// printf into a std::string. Only integer and text conversions are used with
// it, which no locale changes (the reports never ask for digit grouping).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vemra::printfile
