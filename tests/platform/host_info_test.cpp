// Host facts from the texts the kernel gives: memory saturating at 16 bits,
// kernel release numbers saturating at 8 bits, processor brand lines.
#include <gtest/gtest.h>

#include "platform/host_info.h"

namespace vemra::platform {
namespace {

// Feeds fixed kernel texts to the parsers, so the expected numbers do not depend on the machine;
// only the last test asks the real host. Values too large for their field are clamped, and missing
// or unreadable ones become zero or an empty string.
TEST(HostMemory, MebibytesFromMeminfo) {
  const char* meminfo =
      "MemTotal:       16318412 kB\n"
      "MemFree:         1024000 kB\n"
      "MemAvailable:    9000000 kB\n"
      "Active:          4096000 kB\n"
      "Inactive:        2048000 kB\n"
      "Active(anon):    1000000 kB\n"
      "Unevictable:       10240 kB\n";
  const HostMemory memory = parseMeminfo(meminfo);
  // 16318412 / 1024 is 15935.9, and the fraction is dropped.
  EXPECT_EQ(15935, memory.physical);
  EXPECT_EQ(1000, memory.free);
  // The terms are free, active, inactive and unevictable; MemAvailable and Active(anon) must stay
  // out of the sum.
  EXPECT_EQ(1000 + 4000 + 2000 + 10, memory.usedPlusFree);
}

TEST(HostMemory, SaturatesAtSixteenBits) {
  const HostMemory memory = parseMeminfo(
      "MemTotal:       268435456 kB\nMemFree:        67107840 kB\nActive: 1 kB\nInactive: 1 kB\n");
  EXPECT_EQ(65535, memory.physical);  // 256 GiB
  EXPECT_EQ(65535, memory.free);      // exactly 65535 MiB
  EXPECT_EQ(65535, memory.usedPlusFree);
}

TEST(HostMemory, MissingOrBrokenLinesGiveZero) {
  // A key must match whole, so MemTotalX does not pass for MemTotal.
  const HostMemory memory = parseMeminfo("MemTotalX: 5 kB\nMemFree:\nActive: lots\n");
  EXPECT_EQ(0, memory.physical);
  EXPECT_EQ(0, memory.free);
  EXPECT_EQ(0, memory.usedPlusFree);
}

TEST(OsVersion, NumbersOfTheKernelRelease) {
  struct Case {
    const char* release;
    int major, minor, patch;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"5.15.167.4-microsoft-standard-WSL2", 5, 15, 167},
      {"6.8", 6, 8, 0},
      {"4.19.300", 4, 19, 255},
      {"99999.1.2", 255, 1, 2},
      {"", 0, 0, 0},
      {"linux", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    const OsVersion v = parseOsRelease(c.release);
    EXPECT_EQ(c.major, v.major);
    EXPECT_EQ(c.minor, v.minor);
    EXPECT_EQ(c.patch, v.patch);
  }
}

TEST(ProcessorBrand, FromCpuinfoLines) {
  EXPECT_EQ("Intel(R) Xeon(R) CPU @ 2.20GHz",
            parseCpuinfoBrand("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"));
  EXPECT_EQ("BCM2835", parseCpuinfoBrand("processor : 0\nBogoMIPS : 108.00\n\nHardware\t: BCM2835\n"));
  // The brand is cut to 48 characters.
  EXPECT_EQ(std::string(48, 'x'), parseCpuinfoBrand("model name : " + std::string(60, 'x') + "\n"));
  EXPECT_EQ("", parseCpuinfoBrand("flags : fpu\n"));
}

TEST(ProcessorBrand, ThisMachineHasOne) {
  const std::string brand = processorBrand();
  EXPECT_FALSE(brand.empty());
  EXPECT_LE(brand.size(), 48u);
}

}  // namespace
}  // namespace vemra::platform
