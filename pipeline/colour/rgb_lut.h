// RGB-to-RGB look-up tables (LUT files of kind 1, 8 or 16 bits): reading,
// 8-bit trilinear conversion, 16-bit tetrahedral conversion, and the rebuild
// of a 16-bit table through a tone curve. No print job uses them; they belong
// to the exported colour toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pipeline/colour/lut_conversion.h"

namespace vemra::pipeline {

inline constexpr int kRgbLutNull = -707;
inline constexpr int kRgbLutCurveDepth = -709;   // the curve's depth is not the table's
inline constexpr int kRgbLutCurveKind = -710;    // the curve's depth is not 10, 12 or 16
inline constexpr int kRgbLutGenerated = -717;
inline constexpr std::int32_t kLutKindRgb = 1;

// Reads a kind-1 table; with makeWeights also the trilinear weight table.
LutHandle OpenQOLutParam(const std::string& path, bool makeWeights, int* error);
// 8-bit RGB through an 8-bit table: count pixels of 3 bytes from in to out.
int QOLut(const _QO_LUT_PARAM* lut, const std::uint8_t* in, std::uint8_t* out, int count);
// One 8-bit RGB pixel through a table of kind 1, tetrahedrally, into 3 values.
void RGB8ToRGB16_Sankaku(const _QO_LUT_PARAM& lut, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         std::uint16_t* out);
// The fractional node coordinate (0 .. 16) of a curve value over divisor.
double GetDoubleIndexFromUS(std::uint16_t value, double divisor);
// Trilinear value of channel set at fractional node coordinates.
void HokanRGB(const _QO_LUT_PARAM& lut, double x, double y, double z, std::uint16_t* out);
// Rebuilds a 16-bit kind-1 table through curve (256 values of curveDepth bits).
int QOAdjustLUT(_QO_LUT_PARAM* lut, std::span<const std::uint16_t, 256> curve, std::int32_t curveDepth);

}  // namespace vemra::pipeline
