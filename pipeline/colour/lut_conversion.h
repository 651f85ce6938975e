// 3D look-up tables from 8-bit RGB to 16-bit ink values: the LUT file reader,
// tetrahedral interpolation on the 17-node grid, line conversion, and the
// rebuild of a table through a coordinate mapping (contrast, saturation and
// brightness are folded into the table this way when a job opens).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pipeline/colour/table_file.h"

namespace vemra::pipeline {

inline constexpr int kLutOpenFailed = -701;
inline constexpr int kLutShortData = -703;
inline constexpr int kLutBadHeader = -704;
inline constexpr int kLutCloseNull = -605;
inline constexpr int kLutConvertNull = -715;
inline constexpr int kLutAdjustNull = -708;

inline constexpr int kLutGrid = 17;
inline constexpr int kLutNodeCount = kLutGrid * kLutGrid * kLutGrid;  // 4913
inline constexpr std::uint16_t kLutFullScale = 4080;                  // 255 x 16
inline constexpr std::size_t kLutHeaderSize = 116;
inline constexpr std::int32_t kLutKindCmyk = 2;
inline constexpr std::int32_t kLutKindCmykw = 3;

// One entry of the tetrahedral weight tables: the divisor (sum of the weights)
// and the weights of the corners base, +G, +B, +G+B, +R, +R+G, +R+B, +R+G+B.
struct TetraWeight {
  std::int32_t divisor;
  std::array<std::int32_t, 8> w;
};
// SanTaiTbl_B<pb>[pr + 17 pg]: the weights for positions 0 .. 16 along each axis.
const TetraWeight& tetraWeight(int pr, int pg, int pb);

// A LUT handle: nodes R slowest, B fastest, `channels` values per node.
struct _QO_LUT_PARAM {
  std::vector<std::uint16_t> nodes;
  std::int32_t bitDepth = 16;
  bool generated = false;  // built from arrays, not read from a file
  bool cmyk = false;       // K, Y, C, M output
  bool cmykw = false;      // K, Y, C, M, W output
  bool mono = false;       // saturation is applied in two passes
  bool rgb = false;        // kind 1: R, G, B output (8 or 16 bits)
  // Kind 1 with weights made: the trilinear weights of every position
  // (pr + 17 pg + 289 pb), corners in the order of TetraWeight.
  std::vector<std::array<std::int32_t, 8>> trilinear;
  bool hasImprove = false;
  Curve256 improve{};      // the contrast curve folded in, kept with the table
  int channels() const { return rgb ? 3 : cmykw ? 5 : 4; }
};
using LutHandle = std::unique_ptr<_QO_LUT_PARAM>;

// Reads a kind 3 (white) or kind 2 LUT file; null with *error set on failure.
LutHandle OpenQOLutParam_OutCMYKW(const std::string& path, bool white, bool mono, int* error);
// A table from 4 (K, Y, C, M) or 5 (with W) arrays of 4913 values; marked generated.
LutHandle OpenQOLutParam_RGB8toCMYK16(std::span<const std::uint16_t* const> arrays, bool white, int* error);
int CloseQOLutParam(LutHandle& lut);

// Tetrahedral interpolation of one pixel into `channels` outputs.
void RGB8ToCMYK16_Sankaku(const _QO_LUT_PARAM& lut, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint16_t* out);

// Line conversion: count pixels of rgb (3 bytes each) into planes[ch][start + i].
// planes holds 4 (K, Y, C, M) or 5 (and W) plane pointers.
int QOLutRGB8toCMYK16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                      int start);
int QOLutRGB8toCMYKW16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                       int start);
// Only the K plane (black-only jobs).
int QOLutRGB8toK16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                   int start);

// Node value of grid index n: 16 n, and 255 for node 16.
constexpr int nodeValue(int n) { return n == 16 ? 255 : 16 * n; }

// Rebuilds every node (i, j, k) as the old table evaluated at the 8-bit input
// that map gives for it.
using NodeMap = std::function<std::array<std::uint8_t, 3>(int i, int j, int k)>;
void rebuildLut(_QO_LUT_PARAM& lut, const NodeMap& map);

}  // namespace vemra::pipeline
