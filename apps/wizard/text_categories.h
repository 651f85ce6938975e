// Text helpers of the wizard programs: dates formatted by a date pattern in a
// fixed (POSIX) locale, whether a text holds only given characters, and the
// number of a dotted version text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vemra::wizard {

enum class TimeZone { Local, Utc };

// The moment formatted by a date pattern of letter fields in the POSIX
// locale: y (yy two digits), M (MMM "Jan", MMMM "January"), d, H, h, m, s, a
// ("AM"/"PM"), E ("Mon", EEEE "Monday"); a run of one letter gives the
// field's digits padded to its length; text in single quotes, '' and any
// other character stand as they are.
std::string stringWithFormat(std::chrono::system_clock::time_point when, std::string_view pattern,
                             TimeZone zone = TimeZone::Local);

// True when the text consists only of the given characters (both UTF-8; the
// empty text answers true).
bool scanCharSet(std::string_view text, std::string_view characters);

// The parts of a dotted version text joined and read as hexadecimal digits
// ("1.02.0003" is 0x01020003); reading stops at the first other character, a
// text without leading hexadecimal digits is 0, and more than eight digits
// give 0xFFFFFFFF.
unsigned versionValue(std::string_view text);

}  // namespace vemra::wizard
