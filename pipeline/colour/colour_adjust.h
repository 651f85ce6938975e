// Colour adjustments folded into a LUT when a job opens: contrast through the
// improve file's curves, saturation through the chroma file's curves and two
// colour models, and brightness through fixed node-coordinate curves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pipeline/colour/lut_conversion.h"
#include "pipeline/colour/table_file.h"

namespace vemra::pipeline {

inline constexpr int kImproveCloseNull = -500;
inline constexpr int kImproveOpenFailed = -501;
inline constexpr int kImproveBadHeader = -502;
inline constexpr int kImproveShortCurve = -503;
inline constexpr int kImproveNull = -504;
inline constexpr int kImproveNoTable = -506;
inline constexpr int kChromaBadLevel = -711;
inline constexpr int kChromaOpenFailed = -712;
inline constexpr int kChromaBadHeader = -713;
inline constexpr int kChromaShortCurve = -714;

inline constexpr int kMaxAdjustLevel = 40;
inline constexpr std::uint16_t kTenBitFull = 1020;  // 255 x 4

// Improve (contrast) handle: the five curves of the file and the job's blend.
struct ImproveColorParam {
  std::array<Curve256, 5> curves{};  // levels 0, 10, 20, 30, 40
  Curve256 table{};
  bool hasTable = false;
};
using ImproveHandle = std::unique_ptr<ImproveColorParam>;

ImproveHandle OpenQOImproveColorParam(const std::string& path, int level, int* error);
int CloseQOImproveColorParam(ImproveHandle& handle);
// The job's curve; kImproveNoTable when none was made.
int GetTable(const ImproveColorParam* handle, Curve256& out);
// Maps R, G and B of count pixels through the curve into 16-bit values.
int QOImproveColor(const ImproveColorParam* handle, const std::uint8_t* rgb, std::uint16_t* out, int count);
// The curve of level 0 .. 40: a file curve, or the blend of its two neighbours.
void MakeVividTable(const Curve256& t0, const Curve256& t10, const Curve256& t20, const Curve256& t30,
                    const Curve256& t40, int level, Curve256& out);

// Folds an improve curve into a K, Y, C, M (W) table.
int QOAdjustLUT_KYCM(_QO_LUT_PARAM* lut, const Curve256& curve);
int QOAdjustLUT_KYCMW(_QO_LUT_PARAM* lut, const Curve256& curve);

// The chroma curve of a saturation level 0 .. 40 from the driver folder's
// chroma file (0: the identity).
int OpenQocpFile(Curve256& out, int level);
// The same from a chroma file at path.
int OpenQocpFileAt(const std::string& path, Curve256& out, int level);

struct Lch {
  double L, C, H;
};
// CIE LCh of an 8-bit sRGB colour (gamma 2.2, D50 white).
Lch sRGB2LCH(double r, double g, double b);
// Its inverse, 10-bit (0 .. 1020) per channel.
std::array<int, 3> LCH2sRGB10(const Lch& lch);
// Device model: lightness (60R + 30G + 10B) / 255, chroma max - min, hexcone
// hue with red at 45 degrees (45 .. 405).
Lch RGBtoLCH(int r, int g, int b);
// Its inverse, each channel rounded and clipped to 0 .. 255.
std::array<int, 3> LCHtoRGB(const Lch& lch);

// One colour through a chroma curve; the result is 10-bit.
std::array<int, 3> AdjustChroma(int r, int g, int b, const Curve256& curve);
// Rebuilds the table for saturation level (two passes for mono tables).
int AdjustChroma(_QO_LUT_PARAM* lut, int level);
// The same with the chroma file at path (tests and tools).
int AdjustChromaWith(_QO_LUT_PARAM* lut, int level, const std::string& chromaPath);
// Rebuilds the table for brightness level 1 .. 40.
int AdjustBrightness(_QO_LUT_PARAM* lut, bool white, int level);

// The brightness curves: row 0 the identity, rows 1 .. 4 lift the middle tones.
extern const std::array<std::array<double, 17>, 5> kBrightnessCurves;

}  // namespace vemra::pipeline
