// The five ordered-dither matrices of the 600-dpi dither (one per plane, in the
// pipeline's plane order K, Y, C, M, W) and the shape table that drives both
// the dither and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vemra::pipeline {

inline constexpr int kPlaneCount = 5;

// Shape of one matrix: row length, rows, the shift of each repetition of the
// tile down the page, and the thresholds that open its first row.
struct DitherMatrixShape {
  int sizeX;                                // `iDitherSizeX600`
  int sizeY;                                // `iDitherSizeY600`
  int interval;                             // `iDitherInterval600`
  std::array<std::uint8_t, 8> rowStart;     // first thresholds of row 0
};

inline constexpr std::array<DitherMatrixShape, kPlaneCount> kDitherShapes = {{
    {24, 12, 12, {248, 247, 211, 151, 51, 9, 5, 12}},     // K
    {16, 16, 0, {239, 207, 159, 95, 111, 167, 215, 247}},  // Y
    {68, 4, 16, {240, 210, 171, 126, 111, 141, 201, 231}}, // C
    {68, 4, 52, {240, 250, 235, 182, 92, 62, 70, 160}},    // M
    {24, 12, 12, {3, 10, 52, 152, 202, 237, 250, 245}},    // W
}};

// The thresholds (0..254, each value at least once) of a plane's matrix, row
// after row; sizeX * sizeY entries.
std::span<const std::uint8_t> ditherMatrix(int plane);

}  // namespace vemra::pipeline
