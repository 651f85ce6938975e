// The event-log decoder and its print, operation and maintenance reports. The
// input's first eight bytes choose a report window (two big-endian 32-bit
// second counts); the rest is the log, decoded in that window and over every
// time a window can hold.
#include <cstddef>
#include <cstdint>
#include <span>

#include "printfile/log_data.h"

namespace {

std::int64_t secondsAt(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                                   std::uint32_t(p[3]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra::printfile;
  if (size < 8) return 0;
  const std::span<const std::uint8_t> log(data + 8, size - 8);
  DecodeEventLog(log, secondsAt(data), secondsAt(data + 4));
  DecodeEventLog(log, 0, kLatestLogTime);
  return 0;
}
