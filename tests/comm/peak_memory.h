// The process's peak resident memory since a mark, from /proc: how much a
// client took while it dealt with a peer.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace QzBidi::test {

class PeakMemory {
 public:
  // Marks now: the peak is reset to the memory resident now.
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = field("VmRSS:");
  }
  // How far the peak rose above the memory resident at the mark, in bytes.
  std::uint64_t growth() const {
    const std::uint64_t peak = field("VmHWM:");
    return peak > start_ ? (peak - start_) * 1024 : 0;
  }

 private:
  static std::uint64_t field(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kib = 0;
    while (status >> key) {
      if (key == name && status >> kib) return kib;
      status.ignore(1 << 10, '\n');
    }
    return 0;
  }

  std::uint64_t start_ = 0;
};

}  // namespace QzBidi::test
