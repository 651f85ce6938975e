// Date patterns, character sets and version numbers.
#include "apps/wizard/text_categories.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

namespace vemra::wizard {
namespace {

// Formats times by letter patterns, checks texts against a character set and reads dotted versions
// as hexadecimal numbers. The formatter splits the time into calendar fields, then walks the
// pattern once, copying quoted text and handing each run of one letter to field, which pads
// numbers to the run's length. The character check decodes both texts to code points first, so a
// multi-byte character is compared as a whole and not byte by byte.
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// Fills up on the left but never cuts: 7 at width 2 gives "07", while 2024 at width 1 stays
// "2024".
std::string padded(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string field(char letter, std::size_t count, const std::tm& t) {
  switch (letter) {
    case 'y':
      // tm_year counts from 1900, so 124 is 2024, and two letters keep 2024 % 100 = 24.
      return count == 2 ? padded((t.tm_year + 1900) % 100, 2) : padded(t.tm_year + 1900L, count);
    case 'M':
      // tm_mon runs from 0 to 11: it indexes the names directly and needs the 1 added only when
      // shown as a number.
      if (count == 3) return std::string(kMonths[t.tm_mon]).substr(0, 3);
      if (count >= 4) return kMonths[t.tm_mon];
      return padded(t.tm_mon + 1, count);
    case 'd': return padded(t.tm_mday, count);
    case 'H': return padded(t.tm_hour, count);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case 'h': return padded(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, count);
    case 'm': return padded(t.tm_min, count);
    case 's': return padded(t.tm_sec, count);
    case 'a': return t.tm_hour < 12 ? "AM" : "PM";
    case 'E': return count >= 4 ? kWeekdays[t.tm_wday] : std::string(kWeekdays[t.tm_wday]).substr(0, 3);
    default: return std::string(count, letter);
  }
}

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for itself.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the sequence length; 0 marks a byte that cannot
    // start one, such as a continuation byte.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(valid ? c : b);
    // After a broken sequence only one byte is passed, so the bytes behind it are decoded afresh.
    i += valid ? length : 1;
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string stringWithFormat(std::chrono::system_clock::time_point when, std::string_view pattern, TimeZone zone) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm t{};
  if (zone == TimeZone::Utc) {
    gmtime_r(&seconds, &t);
  } else {
    localtime_r(&seconds, &t);
  }
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // Tested before quoted text is opened; otherwise '' would count as an empty quotation and
      // vanish.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote; '' inside it is one quote.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          // break skips the loop's own increment, so the closing quote is stepped over here.
          // Without a closing quote the rest of the pattern is copied as it stands.
          ++i;
          break;
        }
      }
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      std::size_t count = 1;
      while (i + count < pattern.size() && pattern[i + count] == c) ++count;
      out += field(c, count, t);
      i += count;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool scanCharSet(std::string_view text, std::string_view characters) {
  const auto allowed = codePoints(characters);
  for (char32_t c : codePoints(text)) {
    bool found = false;
    for (char32_t a : allowed) found = found || a == c;
    if (!found) return false;
  }
  return true;
}

unsigned versionValue(std::string_view text) {
  std::string joined;
  for (char c : text) {
    if (c != '.') joined += c;
  }
  std::size_t i = 0;
  while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t' || joined[i] == '\n')) ++i;
  // The prefix is skipped only when a hexadecimal digit follows; "0x" alone is read as the digit 0
  // and stops at the x.
  if (joined.size() > i + 2 && joined[i] == '0' && (joined[i + 1] == 'x' || joined[i + 1] == 'X') &&
      hexDigit(joined[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  for (; i < joined.size() && hexDigit(joined[i]) >= 0; ++i) {
    value = value * 16 + static_cast<unsigned>(hexDigit(joined[i]));
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<unsigned>(value);
}

}  // namespace vemra::wizard
