// Compile-time generation of the built-in halftoning tables. The generators are
// deterministic (fixed-seed congruential streams and low-discrepancy sequences),
// so every build holds the same bytes; the tests pin them by hash.
#include "pipeline/halftone_tables.h"

namespace vemra::pipeline {
namespace {

// A small fixed-seed generator for table contents (not one of the job streams).
struct TableStream {
  std::uint32_t state;
  constexpr std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

constexpr std::array<std::uint8_t, 16> kThreokStart = {2, 2, 2, 2, 2, 2, 2, 221, 2, 2, 2, 2, 111, 2, 160, 171};
constexpr std::array<std::int16_t, 16> kInitErrStart = {1, 4, -3, -10, -15, -36, -15, -26, 3, 0, 3, -12, -25, -25, -25, -13};

// Mostly the low threshold 2 (three in four entries), with high thresholds
// spread over 2..222 between them, as the table's first entries show.
constexpr std::array<std::uint8_t, kThreokSize> makeThreok() {
  std::array<std::uint8_t, kThreokSize> t{};
  TableStream rng{0x7E0Cu};
  for (int i = 0; i < kThreokSize; ++i) {
    if (i < 16) {
      t[i] = kThreokStart[i];
      continue;
    }
    const std::uint32_t r = rng.next();
    t[i] = static_cast<std::uint8_t>((r & 3) != 0 ? 2 : 2 + (r >> 2) % 221);
  }
  t[16] = 222;  // the top of the range is part of the table
  return t;
}

constexpr std::array<std::int16_t, kInitErrSize> makeInitErr() {
  std::array<std::int16_t, kInitErrSize> t{};
  TableStream rng{0x1E44u};
  for (int i = 0; i < kInitErrSize; ++i) {
    t[i] = i < 16 ? kInitErrStart[i] : static_cast<std::int16_t>(-45 + static_cast<int>(rng.next() % 52));
  }
  t[16] = -45;  // both ends of the range occur in the Morvik part
  t[17] = 6;
  return t;
}

// Recursive (Bayer) index matrix of 256 x 256 scaled to 0..255: the lowest
// coordinate bits give the highest rank bits, so every value occurs 256 times
// on an evenly spread lattice.
constexpr std::array<std::uint8_t, 65536> makeMaskSource() {
  std::array<std::uint8_t, 65536> t{};
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const std::uint32_t a = x ^ y;
      std::uint32_t rank = 0;
      for (int bit = 0; bit < 8; ++bit) rank = (rank << 2) | (((a >> bit) & 1) << 1) | ((y >> bit) & 1);
      t[y * 256 + x] = static_cast<std::uint8_t>(rank >> 8);
    }
  }
  return t;
}

// Two-dimensional golden-ratio (R2) sequence: neighbouring values differ
// strongly, which keeps the threshold noise free of low-frequency blotches.
constexpr std::array<std::int16_t, 65536> makeNoiseSource() {
  constexpr std::uint32_t kAlphaX = 3242174889u;  // 0.7548776662 * 2^32
  constexpr std::uint32_t kAlphaY = 2447445414u;  // 0.5698402910 * 2^32
  std::array<std::int16_t, 65536> t{};
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const std::uint32_t phase = 0x9E3779B9u + x * kAlphaX + y * kAlphaY;
      t[y * 256 + x] = static_cast<std::int16_t>(static_cast<int>(phase >> 23) - 256);
    }
  }
  return t;
}

}  // namespace

constexpr std::array<std::uint8_t, kThreokSize> kThreok = makeThreok();
constexpr std::array<std::int16_t, kInitErrSize> kInitErr = makeInitErr();
constexpr std::array<std::uint8_t, 65536> kMaskSource = makeMaskSource();
constexpr std::array<std::int16_t, 65536> kNoiseSource = makeNoiseSource();

}  // namespace vemra::pipeline
