// Version texts and number formats.
#include "apps/firmup/version_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vemra::firmup {
namespace {

// Writes numbers into text by a format known only at run time, without handing that format to
// printf. versionText splits a version and passes the parts to formatNumbers, which walks the
// format once and calls digits for each conversion it can fill. digits yields at least one digit,
// so 0 gives "0".
std::string digits(unsigned value, char conversion) {
  if (conversion == 'd' || conversion == 'i' || conversion == 'u') return std::to_string(value);
  const unsigned base = conversion == 'o' ? 8 : 16;
  const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), symbols[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

}  // namespace

// Bits 28 to 31 are dropped: 0xF12A00FF reads 1.2A.00FF, the same as 0x012A00FF.
std::string versionText(std::uint32_t v) {
  const VersionParts p = versionParts(v);
  return formatNumbers("%01X.%02X.%04X", {p.major, p.minor, p.build});
}

std::string formatNumbers(std::string_view format, std::initializer_list<unsigned> numbers) {
  const std::vector<unsigned> values(numbers);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    bool zero = false, left = false;
    for (; j < format.size() && (format[j] == '0' || format[j] == '-'); ++j) {
      zero = zero || format[j] == '0';
      left = left || format[j] == '-';
    }
    std::size_t width = 0;
    for (; j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])); ++j) {
      // Capping after each digit keeps a long width from overflowing and limits the padding: 999
      // goes 9, 64, 64.
      width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[j] - '0'), 64);
    }
    while (j < format.size() && (format[j] == 'h' || format[j] == 'l')) ++j;
    const char conversion = j < format.size() ? format[j] : '\0';
    const bool known = conversion == 'u' || conversion == 'd' || conversion == 'i' || conversion == 'x' ||
                       conversion == 'X' || conversion == 'o';
    // A conversion that can't be filled uses up no number, so "%s %u" with 7 gives "%s 7".
    if (!known || next >= values.size()) {
      out += format[i++];  // the percent sign as written, then the rest as text
      continue;
    }
    std::string field = digits(values[next++], conversion);
    // Padding only widens: 0x1F under %04X becomes 001F, and a longer number is not cut. The minus
    // flag wins over the zero flag, since zeros on the right would change the number.
    if (field.size() < width) {
      if (left) {
        field.append(width - field.size(), ' ');
      } else {
        field.insert(0, width - field.size(), zero ? '0' : ' ');
      }
    }
    out += field;
    i = j + 1;
  }
  return out;
}

}  // namespace vemra::firmup
