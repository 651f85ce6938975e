// Ordered dither of 16-bit planes with the five fixed 600-dpi matrices: the
// parameter block (`OpenQODitherParam`) and the line routine (`QODither16`).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "pipeline/halftone/dither_matrices.h"

namespace vemra::pipeline {

// Dither parameter block: matrices and shapes in plane order K, Y, C, M, W.
struct DitherParam {
  std::array<std::span<const std::uint8_t>, kPlaneCount> matrices;
  std::array<int, kPlaneCount> interval{};  // `iDitherInterval600`
  std::array<int, kPlaneCount> sizeY{};     // `iDitherSizeY600`
  std::array<int, kPlaneCount> sizeX{};     // `iDitherSizeX600`
  bool twoThresholds = false;               // two output pixels per input pixel (1200 dpi across)

  // Block for a horizontal resolution code (3 = 1200 dpi gives two thresholds).
  static std::unique_ptr<DitherParam> open(int horizontalResolution);
  // Output pixels of a line of `width` input pixels.
  int outputPixels(int width) const { return twoThresholds ? width * 2 : width; }
  // Matrix position where page line n starts for a plane: the row, and the
  // offset along it (each repetition of the tile down the page starts
  // sizeX - interval further along the row, cyclically).
  std::array<int, 2> startOf(int plane, int line) const;
};

// Planes [firstPlane, endPlane) of one line; 1 bit per output pixel, the last
// partial byte filled from the top with its low bits 0.
void ditherLine(const DitherParam& block, const std::uint16_t* const* in, std::uint8_t* const* out, int width,
                int line, int firstPlane, int endPlane);

// A handle the halftoning functions refuse: none, or the failed handle (-1)
// that a failed open hands back.
inline bool isInvalidHandle(void* handle) {
  return handle == nullptr || reinterpret_cast<std::intptr_t>(handle) == -1;
}

}  // namespace vemra::pipeline
