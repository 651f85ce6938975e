// Text pieces of the printer reports, independent of the process locale.
#include "printfile/report_text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace vemra::printfile {

std::string LocalClockText(std::int64_t posixTime) {
  const auto seconds = static_cast<std::time_t>(posixTime);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "-";
  // tm_mon counts from 0 and tm_year from 1900: January 2024 is held as 0 and 124.
  return Format("%02d/%02d/%d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec);
}

std::string FixedText(double value) {
  // The longest finite double takes 317 characters: a sign, 309 digits, a point and six decimals.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "-";
  return std::string(text, result.ptr);
}

std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // For example, a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs a copy taken before it.
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // A negative length, vsnprintf's error result, gives an empty string.
  if (length > 0) {
    // The extra byte takes the NUL that vsnprintf writes, and is cut off afterwards.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace vemra::printfile
