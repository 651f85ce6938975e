// /proc/meminfo, CPUID (or /proc/cpuinfo) and uname read into the small values
// that the environment block holds; every number saturates at its width.
#include "platform/host_info.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vemra::platform {
namespace {

// Reads up to the end of the stream instead of asking for a size, because files under /proc report
// a size of 0. A file that cannot be opened gives an empty string, which the parsers turn into
// zeros or empty text.
std::string readFile(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number after "Key:" in a "Key: value kB" line; 0 when the key is missing.
std::uint64_t meminfoKib(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // The colon must follow the key at once, so "Active" does not match the line "Active(anon):".
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
      std::string_view value = line.substr(key.size() + 1);
      const auto first = value.find_first_not_of(' ');
      if (first == std::string_view::npos) return 0;
      value.remove_prefix(first);
      std::uint64_t kib = 0;
      // Parsing stops at the blank before "kB". Without a number, or with one too large, kib stays
      // 0.
      std::from_chars(value.data(), value.data() + value.size(), kib);
      return kib;
    }
    at = end + 1;
  }
  return 0;
}

// Rounds down, then caps: 16384000 KiB gives 16000, and anything from 64 GiB up gives 65535.
std::uint16_t mibSaturated(std::uint64_t kib) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(kib / 1024, std::numeric_limits<std::uint16_t>::max()));
}

std::uint8_t numberSaturated(std::string_view text) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On overflow from_chars leaves value at 0, so this case needs its own test to give 255 instead
  // of 0.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint8_t>::max();
  (void)end;
  return static_cast<std::uint8_t>(std::min<unsigned long>(value, std::numeric_limits<std::uint8_t>::max()));
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

HostMemory parseMeminfo(std::string_view text) {
  HostMemory memory;
  const std::uint64_t free = meminfoKib(text, "MemFree");
  memory.physical = mibSaturated(meminfoKib(text, "MemTotal"));
  memory.free = mibSaturated(free);
  // The sum is made in KiB and converted once, so the parts' remainders are not lost: 1536 + 1536
  // KiB gives 3 MiB, where converting each first would give 2.
  memory.usedPlusFree = mibSaturated(free + meminfoKib(text, "Active") + meminfoKib(text, "Inactive") +
                                     meminfoKib(text, "Unevictable"));
  return memory;
}

HostMemory hostMemory() { return parseMeminfo(readFile("/proc/meminfo")); }

std::string parseCpuinfoBrand(std::string_view text) {
  // The whole text is searched for one key before the next is tried, so a "model name" further
  // down wins over an earlier "Hardware".
  for (const std::string_view key : {"model name", "Hardware", "Processor"}) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      const auto colon = line.find(':');
      // The key is trimmed because /proc/cpuinfo pads it with tabs before the colon.
      if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key) {
        return trimmed(line.substr(colon + 1)).substr(0, 48);
      }
      at = end + 1;
    }
  }
  return {};
}

std::string processorBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 0x80000000 returns the highest extended leaf in EAX. The brand takes leaves 0x80000002 to
  // 0x80000004, so all three must exist.
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
    char brand[48];
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
      const unsigned words[4] = {a, b, c, d};
      // Each leaf yields 16 bytes of text in register order EAX, EBX, ECX, EDX; three leaves fill
      // the 48 bytes.
      std::memcpy(brand + leaf * 16, words, 16);
    }
    // The text may fill all 48 bytes without a closing zero, so its length is bounded by the
    // array.
    return std::string(brand, strnlen(brand, sizeof brand));
  }
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    char vendor[12];
    // Leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, not in alphabetical
    // order.
    const unsigned words[3] = {b, d, c};
    std::memcpy(vendor, words, 12);
    return std::string(vendor, strnlen(vendor, sizeof vendor));
  }
  return {};
#else
  return parseCpuinfoBrand(readFile("/proc/cpuinfo"));
#endif
}

// Reads up to three numbers joined by dots and leaves the rest at 0. "6.1.0-18-amd64" gives 6, 1,
// 0; "6.1-rc2" stops at the "-" and gives 6, 1, 0 too. A patch of 300 is held as 255.
OsVersion parseOsRelease(std::string_view release) {
  OsVersion version;
  std::uint8_t* parts[3] = {&version.major, &version.minor, &version.patch};
  std::size_t at = 0;
  for (std::uint8_t* part : parts) {
    if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at]))) break;
    std::size_t end = at;
    while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
    *part = numberSaturated(release.substr(at, end - at));
    if (end >= release.size() || release[end] != '.') break;
    at = end + 1;
  }
  return version;
}

OsVersion osVersion() {
  utsname names{};
  // A failed uname gives version 0.0.0, the same as a release text that does not start with a
  // digit.
  if (uname(&names) != 0) return {};
  return parseOsRelease(names.release);
}

}  // namespace vemra::platform
