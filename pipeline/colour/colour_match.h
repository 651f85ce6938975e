// The colour-match stage: after the LUT has made a line's ink planes, it
// derives the white plane, calibrates, shapes and scales the white, applies a
// transparency side file and limits the total ink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/ink_limit.h"
#include "pipeline/stream/line_records.h"
#include "pipeline/options/print_info.h"
#include "pipeline/colour/trans_colour.h"
#include "pipeline/colour/white_table.h"
#include "platform/parallel_tasks.h"

namespace vemra::pipeline {

inline constexpr int kColorMatchCloseNull = -61;
inline constexpr int kColorMatchNull = -65;
inline constexpr int kColorMatchCmykNull = -66;
inline constexpr int kColorMatchSetNull = -69;
inline constexpr int kColourSlots = platform::kMaxThreads;  // one per thread of a band

struct ColorMatchParam {
  CalibrationHandle calibration;
  InkLimitHandle inkLimit;
  std::array<TransColorHandle, kColourSlots> trans;
  W400Handle whiteTable;
  double whiteScale = 1;
  std::int32_t whiteMinimum = 0, whiteMaximum = 0;
  bool whiteUsed = false;
  bool transparentColour = false;  // the white plane is calibrated through the transparency colour
  std::int32_t whiteType = 0;
  std::int32_t width = 0;
};
using ColorMatchHandle = std::unique_ptr<ColorMatchParam>;

// Opens the stage from the job's working settings (calibration, balance, ink
// limit, transparency colour, white table and white volume).
ColorMatchHandle OpenQOColorMatchParam(std::int32_t width, bool grey, int* error, std::int32_t spare,
                                       const OUTPUT_INFO& output);
int CloseQOColorMatchParam(ColorMatchHandle& handle);
// Hands the line to the transparency colour of the slot (0, 1, 2).
int QOSetRGBData_ForTransColor(ColorMatchParam* handle, const std::uint8_t* rgb, int slot);

// The chain with white: planes K, Y, C, M, W of line from sample start.
int QOColorMatch_OnlyTR_Cal_InKLimit(ColorMatchParam* handle, const std::uint8_t* rgb, const std::uint8_t* sideFile,
                                     std::int32_t width, _LINE_ORDERING_DATA* line, std::int32_t start,
                                     std::int32_t spare, bool solid, int slot);
// The chain without white: planes K, Y, C, M.
int QOColorMatch_Only_Cal_InKLimit(ColorMatchParam* handle, const std::uint8_t* rgb, const std::uint8_t* sideFile,
                                   std::int32_t width, _LINE_ORDERING_DATA* line, std::int32_t start,
                                   std::int32_t spare, bool solid);
// One pixel of a white volume patch through the chain with white: planes holds
// its K, Y, C, M, W from the LUT and receives the result.
int QOColorMatch_OnlyTR_Cal_InKLimit_MakeWhiteVolPatch(ColorMatchParam* handle, const std::uint8_t* rgb,
                                                       std::uint16_t* planes);
// 4-byte C, M, Y, K pixels (255 = no ink) into the 16-bit planes; null data
// marks the line blank. calibrateInput: LUT scale through calibration.
int QOColorMatch_CMYKInput(ColorMatchParam* handle, const std::uint8_t* cmyk, std::int32_t width,
                           _LINE_ORDERING_DATA* line, std::int32_t start, bool calibrateInput);

}  // namespace vemra::pipeline
