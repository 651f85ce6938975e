// RGB-to-ink conversion of a job: the LUT chosen by the auto-setting step with
// contrast, saturation and brightness folded in, the per-line conversion into
// 16-bit ink planes followed by the colour-match stage, and the band spread
// over the job's threads.
#pragma once

#include <cstdint>
#include <memory>

#include "pipeline/colour/colour_match.h"
#include "pipeline/stream/line_records.h"
#include "pipeline/colour/lut_conversion.h"
#include "pipeline/options/print_info.h"

namespace vemra::pipeline {

inline constexpr int kRgbToInkCloseNull = -901;
inline constexpr int kRgbToInkNull = -902;

struct RgbToInkParam {
  LutHandle lut;
  bool mono = false;       // two-pass saturation (auxiliary flag, or white type 3)
  bool white = false;      // a W plane is made
  bool blackOnly = false;  // only K is printed
};
using RgbToInkHandle = std::unique_ptr<RgbToInkParam>;

RgbToInkHandle OpenQO_RGB8toCMYK16Param(int* error, const OUTPUT_INFO& output, const PRINT_INFO& print);
int CloseQO_RGB8toCMYK16Param(RgbToInkHandle& handle);

// Converts one RGB line (width pixels) into the planes of line from sample
// start, then runs the colour-match stage with the line's transparency
// (alpha, may be null) and the caller's slot.
int QO_RGB8toCMYK16(RgbToInkParam* handle, const std::uint8_t* rgb, const std::uint8_t* alpha, std::int32_t width,
                    _LINE_ORDERING_DATA* line, std::int32_t start, std::int32_t lineNumber, bool solid,
                    ColorMatchParam* colourMatch, int slot);

// One pixel of a white volume patch through the whole chain into planes
// K, Y, C, M, W (a pure white pixel gives all 0).
int QO_RGB8toCMYK16_MakeWhiteVolPatch(RgbToInkParam* handle, ColorMatchParam* colourMatch, const std::uint8_t* rgb,
                                      std::uint16_t* planes);

// Converts a band of n lines of pageWidth RGB pixels (rows of pageWidth x 3
// bytes; alpha rows of pageWidth bytes, may be null) into lines[0 .. n - 1],
// in runs of lines spread over `threads` (a page's pool, or a count of
// threads started for the call), each thread with its own slot of the colour
// match; the lines come out the same for any number of threads. Grey jobs convert every pixel to its grey first. Null rgb marks
// every line blank.
int QOMake_N_BlockData_CMYK(RgbToInkParam* handle, ColorMatchParam* colourMatch, const std::uint8_t* rgb,
                            const std::uint8_t* alpha, std::int32_t pageWidth, _LINE_ORDERING_DATA* lines,
                            std::int32_t n, std::int32_t first, bool grey, bool solid,
                            platform::TaskThreads threads = platform::defaultThreads());

}  // namespace vemra::pipeline
