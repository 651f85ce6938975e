// Facts about this computer that print jobs carry: memory, processor brand and
// operating-system version. The parsers take text so that tests can feed them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemra::platform {

// Memory in MiB, each value saturated at 16 bits.
struct HostMemory {
  std::uint16_t physical = 0;
  std::uint16_t free = 0;
  std::uint16_t usedPlusFree = 0;  // free + active + inactive + wired (unevictable)
};

// Operating-system version: major, minor, patch, each saturated at 8 bits.
struct OsVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t patch = 0;
};

// Memory from the text of /proc/meminfo.
HostMemory parseMeminfo(std::string_view text);
HostMemory hostMemory();

// Processor brand text, at most 48 bytes: the CPUID brand leaves on x86 (the
// vendor text when they are missing), the model name of /proc/cpuinfo elsewhere.
std::string processorBrand();
// The brand from the text of /proc/cpuinfo ("model name", else "Hardware",
// else "Processor").
std::string parseCpuinfoBrand(std::string_view text);

// Version from a kernel release text such as "6.1.0-18-amd64".
OsVersion parseOsRelease(std::string_view release);
OsVersion osVersion();

}  // namespace vemra::platform
