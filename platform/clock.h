// The wall clock behind a seam: print data carries the time a job was written,
// and tests need that time fixed.
#pragma once

#include <chrono>
#include <cstdint>

namespace vemra::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Whole seconds since 1970, cut to 32 bits as print data holds them.
  std::uint32_t unixSeconds() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count());
  }
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// The one system clock that code without a clock of its own reads.
inline const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

// A clock that always tells the same time (tests).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
  explicit FixedClock(std::uint32_t unixSeconds)
      : at_(std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds))) {}
  std::chrono::system_clock::time_point now() const override { return at_; }

 private:
  std::chrono::system_clock::time_point at_;
};

}  // namespace vemra::platform
