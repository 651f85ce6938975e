// The three random streams of the error-diffusion halftoning, one per plane
// group (black+yellow, cyan+magenta, white). Each halftoning state owns its own
// set, so two jobs in one process never share or race on a seed.
#pragma once

#include <array>
#include <cstdint>

namespace vemra::pipeline {

// One linear congruential stream: seed = seed * 214013 + 2531011 (mod 2^32).
class RandomStream {
 public:
  // Advances the seed once and returns it whole (the writers take bits 19..30).
  constexpr std::uint32_t advance() {
    seed_ = seed_ * 214013u + 2531011u;
    return seed_;
  }
  // Advances once and returns the usual 15-bit draw, (seed >> 16) & 0x7FFF.
  constexpr int next15() { return static_cast<int>((advance() >> 16) & 0x7FFF); }
  // Threshold-table start index for a new line and plane: (seed >> 19) & 0xFFF.
  constexpr int nextTableStart() { return static_cast<int>((advance() >> 19) & 0xFFF); }
  constexpr std::uint32_t seed() const { return seed_; }
  constexpr void reseed(std::uint32_t seed) { seed_ = seed; }

 private:
  std::uint32_t seed_ = 1;
};

// Stream numbers as the line writers use them.
enum class StreamId : int { BlackYellow = 0, CyanMagenta = 1, White = 2 };

// The three streams of one halftoning state; all start at seed 1.
class RandomStreams {
 public:
  // Sets every seed back to 1 (done when a state is opened, never on reset).
  constexpr void init() {
    for (auto& s : streams_) s.reseed(1);
  }
  constexpr RandomStream& operator[](StreamId id) { return streams_[static_cast<int>(id)]; }
  constexpr const RandomStream& operator[](StreamId id) const { return streams_[static_cast<int>(id)]; }

 private:
  std::array<RandomStream, 3> streams_{};
};

}  // namespace vemra::pipeline
