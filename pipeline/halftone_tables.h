// Built-in tables of the error-diffusion halftoning: the threshold walk and the
// start errors of the Morvik and Variable kernels, and the level, mask and noise
// tables of the BH13 kernels. All are made at compile time and never change.
#pragma once

#include <array>
#include <cstdint>

namespace vemra::pipeline {

// Full ink of a 16-bit pipeline sample (an 8-bit level shifted left by 8).
inline constexpr std::uint16_t kFullInk = 0xFF00;

// Threshold table walked by a 12-bit index: 4096 values 2..222.
inline constexpr int kThreokSize = 4096;
extern const std::array<std::uint8_t, kThreokSize> kThreok;

// Start errors: 1024 values -45..6. The Morvik and Variable kernels use the
// first 256 (their `INITERR`), the BH13 error lines all of them.
inline constexpr int kInitErrSize = 1024;
inline constexpr int kMorvikInitErrSize = 256;
extern const std::array<std::int16_t, kInitErrSize> kInitErr;

// 16-bit sample to BH13 input level 0..1023 (`BN_in1023`), rounded half up;
// samples above full ink count as full. A multiply and a shift are cheaper
// than a read from a table of every sample.
constexpr int bh13Level(std::uint32_t sample) {
  return static_cast<int>(((sample < kFullInk ? sample : kFullInk) * 1023u + 32640u) / 65280u);
}

// 256 x 256 mask source, values 0..255 (`BN_p256`), row after row.
extern const std::array<std::uint8_t, 65536> kMaskSource;
// 256 x 256 noise source, values -256..255 (`BN_pm256`), row after row.
extern const std::array<std::int16_t, 65536> kNoiseSource;

}  // namespace vemra::pipeline
