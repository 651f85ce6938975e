// The transparency colour: pixels near the job's transparent colour lose their
// colour inks along a ramp of the distance, and the white plane is set or
// shaped per white type before and after calibration.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline/colour/calibration.h"

namespace vemra::pipeline {

inline constexpr int kTransColorCloseNull = -542;
inline constexpr int kTransColorSetNull = -543;
inline constexpr int kTransColorNull = -544;
inline constexpr int kTransColorOnly255Null = -545;

// Ramp by distance squared x 255 / radius squared: 0 at the colour, 254 at the edge.
inline constexpr std::array<std::int32_t, 256> iTRANS_TABLE{
    0, 3, 6, 9, 12, 15, 17, 20, 23, 26, 29, 32, 35, 37, 40, 43,
    46, 48, 51, 54, 57, 59, 62, 64, 67, 70, 72, 75, 77, 80, 82, 84,
    87, 89, 92, 94, 96, 98, 101, 103, 105, 107, 109, 112, 114, 116, 118, 120,
    122, 124, 126, 128, 130, 131, 133, 135, 137, 139, 140, 142, 144, 146, 147, 149,
    151, 152, 154, 156, 157, 159, 160, 162, 163, 165, 166, 168, 169, 170, 172, 173,
    175, 176, 177, 179, 180, 181, 183, 184, 185, 186, 188, 189, 190, 191, 192, 194,
    195, 196, 197, 198, 199, 200, 201, 202, 204, 205, 206, 207, 208, 209, 210, 211,
    212, 213, 213, 214, 215, 216, 217, 218, 219, 220, 221, 221, 222, 223, 224, 225,
    225, 226, 227, 228, 228, 229, 230, 230, 231, 232, 232, 233, 234, 234, 235, 235,
    236, 236, 237, 238, 238, 239, 239, 240, 240, 240, 241, 241, 242, 242, 243, 243,
    243, 244, 244, 244, 245, 245, 245, 246, 246, 246, 247, 247, 247, 247, 248, 248,
    248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 250, 250, 251, 251, 251, 251,
    251, 251, 251, 252, 252, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253,
    253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
};

struct _TRANS_COLOR_PARAM {
  bool enabled = false;
  std::int32_t r = 0, g = 0, b = 0;    // the transparent colour
  std::int32_t inner = 0;              // tolerance squared
  std::int32_t outer = 0;              // (3 x tolerance + 0.5, truncated) squared
  std::int32_t start = 0, width = 0;
  bool copy = false;                   // keep an own copy of the line (grey jobs change it later)
  std::vector<std::uint8_t> own;
  const std::uint8_t* line = nullptr;  // the RGB line in hand
  std::int32_t whiteInType = 0;
  const CalibrationTable* whiteTrans = nullptr;
  const CalibrationTable* whiteRest = nullptr;
};
using TransColorHandle = std::unique_ptr<_TRANS_COLOR_PARAM>;

// colour: R in the low byte, then G, then B.
TransColorHandle OpenQOTransColorParam(bool enabled, std::int32_t colour, std::int32_t tolerance, std::int32_t start,
                                       std::int32_t width, bool copy, std::int32_t whiteInType, int* error);
int CloseQOTransColorParam(TransColorHandle& handle);
int SetWhiteCalibrationTable(_TRANS_COLOR_PARAM* handle, const CalibrationTable* trans, const CalibrationTable* rest);
// Hands the RGB line (width pixels) to the handle.
int QOSetRGBData_TransColor(_TRANS_COLOR_PARAM* handle, const std::uint8_t* rgb);
// Planes K, Y, C, M, W (LUT scale), count pixels from sample start.
int QOTransColor(const _TRANS_COLOR_PARAM* handle, std::uint16_t* const* planes, int count, int start);
int QOTransColor_Only255Whtie(const _TRANS_COLOR_PARAM* handle, std::uint16_t* const* planes, int count, int start);
// With the transparency colour off, the white plane (W) in one pass as
// QOTransColor, the white calibration table and, when only255,
// QOTransColor_Only255Whtie leave it one after the other.
int QOTransColorOff_CalibrateWhite(const _TRANS_COLOR_PARAM* handle, const CalibrationTable& table, bool only255,
                                   std::uint16_t* const* planes, int count, int start);
int QOTransColor_White(const _TRANS_COLOR_PARAM* handle, std::uint16_t* const* planes, int count, int start);

}  // namespace vemra::pipeline
