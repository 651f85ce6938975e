// Firmware versions as the operator reads them ("1.02.0003": bits 24 to 27,
// 16 to 23 and 0 to 15 in hexadecimal), and the numbers of a text format
// taken from the string table, filled in without trusting the format.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vemra::firmup {

// The three parts of a version in the order they are shown.
struct VersionParts {
  unsigned major;  // (v >> 24) & 0xF
  unsigned minor;  // (v >> 16) & 0xFF
  unsigned build;  // v & 0xFFFF
};
constexpr VersionParts versionParts(std::uint32_t v) { return {(v >> 24) & 0xF, (v >> 16) & 0xFF, v & 0xFFFF}; }

// "%01X.%02X.%04X" of the three parts.
std::string versionText(std::uint32_t v);

// A printf-like format filled with unsigned numbers, in order: conversions
// %u, %d, %i, %x, %X and %o with the flags '0' and '-', a width and the
// length letters h, l, ll (ignored); %% is one percent sign. Anything else,
// including a conversion past the last number, stands as written, so a
// translated text can never read beyond what it is given.
std::string formatNumbers(std::string_view format, std::initializer_list<unsigned> numbers);

}  // namespace vemra::firmup
