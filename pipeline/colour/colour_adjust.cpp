// Contrast, saturation and brightness folded into a LUT (see colour_adjust.h).
#include "pipeline/colour/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemra::pipeline {
namespace {

// Folds contrast, saturation and brightness into a colour LUT by giving rebuildLut a new RGB
// coordinate for each grid node. Contrast and saturation take curves for steps of ten levels from
// a table file, and MakeVividTable blends two neighbours for the levels between; brightness blends
// rows of a built-in table. Contrast and brightness move each axis alone, while saturation takes
// the whole node through CIE LCh, with a hexcone model supplying the vivid colour of the same hue.
// Curves are 10-bit (0 .. 1020) and node coordinates 8-bit, so tenBitToNode sits between them.
constexpr std::string_view kImproveMagic{"Quolte Improve File\0", 20};
// The explicit length takes in the closing NUL, which is thus part of the magic: 18 characters
// plus one.
constexpr std::string_view kChromaMagic{"Quolte Chroma File\0", 19};
constexpr std::size_t kCurveBytes = 512;

// An 8-bit node coordinate from a 10-bit curve value; a file value past full
// scale is held at full scale.
std::uint8_t tenBitToNode(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 1020) / 4); }

Curve256 identityTenBit() {
  Curve256 c;
  for (int i = 0; i < 256; ++i) c[i] = static_cast<std::uint16_t>(4 * i);
  return c;
}

// level must lie between lowerLevel and lowerLevel + 10, so that the weights add up to 10. For
// level 23 the curve of level 20 counts 7 parts and that of level 30 counts 3; the division drops
// the fraction.
void blend(const Curve256& lower, const Curve256& upper, int lowerLevel, int level, Curve256& out) {
  const int upperLevel = lowerLevel + 10;
  for (int i = 0; i < 256; ++i)
    out[i] = static_cast<std::uint16_t>((lower[i] * (upperLevel - level) + (level - lowerLevel) * upper[i]) / 10);
}

// sRGB to the CIE XYZ of the device model (rows X, Y, Z before white scaling).
constexpr double kM[3][3] = {{0.436066, 0.385147, 0.143066}, {0.222488, 0.716873, 0.060608},
                             {0.013916, 0.097076, 0.714096}};
// The reference white has Y = 1, so only X and Z are divided by it.
constexpr double kWhiteX = 0.96422, kWhiteZ = 0.82521;
// Above this value Lab uses the cube root, below it a straight line. Both conversion directions
// must share it, or one no longer undoes the other.
constexpr double kLabThreshold = 0.008856;

struct Matrix3 {
  double m[3][3];
};

// Cofactors divided by the determinant; a must not be singular, as det is not checked.
Matrix3 inverse(const double (&a)[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  Matrix3 r{};
  r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  return r;
}

// Built on the first call and kept; the language makes this first initialisation safe between
// threads.
const Matrix3& inverseM() {
  static const Matrix3 inv = inverse(kM);
  return inv;
}

double labF(double t) { return t > kLabThreshold ? std::cbrt(t) : 7.787 * t + 16.0 / 116; }
// The cube is computed first because the threshold applies to t, not to f.
double labFInverse(double f) {
  const double t = f * f * f;
  return t > kLabThreshold ? t : (f - 16.0 / 116) / 7.787;
}

// Hexcone pattern of a hue (degrees from red at 45): the share of C in R, G, B.
std::array<double, 3> hexcone(double hue) {
  double h = std::fmod(hue - 45, 360);
  // fmod keeps the sign of its input, so hues below 45 come out negative and need a full turn
  // added.
  if (h < 0) h += 360;
  // A tiny negative h can round to exactly 360 after the turn is added; the cap then gives sector
  // 5 with f = 1, which is red again.
  const int sector = std::min(static_cast<int>(h / 60), 5);
  const double f = (h - sector * 60) / 60;
  switch (sector) {
    case 0: return {1, f, 0};
    case 1: return {1 - f, 1, 0};
    case 2: return {0, 1, f};
    case 3: return {0, 1 - f, 1};
    case 4: return {f, 0, 1};
    default: return {1, 0, 1 - f};
  }
}

}  // namespace

// Rows stand for levels 0, 10, 20, 30 and 40, and columns for the 17 grid nodes. Each row starts
// at 0 and ends at 255, so black and white stay put at any level.
const std::array<std::array<double, 17>, 5> kBrightnessCurves{{
    {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255},
    {0, 17.004, 34.006, 51.006, 68.012, 85.027, 101.992, 118.899, 135.998, 153.491, 170.997, 188.007, 204.003,
     218.828, 233.008, 245.999, 255},
    {0, 17.87, 36.009, 54.504, 72.998, 91.111, 109.007, 126.876, 144.989, 163.376, 180.998, 197.121, 211.996,
     225.785, 238.007, 248.005, 255},
    {0, 19.64, 39.004, 57.987, 77.01, 96.425, 116.014, 135.295, 153.992, 171.928, 188.995, 205.021, 218.99, 230.622,
     241.006, 249.996, 255},
    {0, 20.532, 41.003, 61.386, 82.007, 103.091, 123.992, 144.04, 163.013, 180.788, 196.992, 211.392, 224.01, 234.87,
     243.999, 250.994, 255},
}};

void MakeVividTable(const Curve256& t0, const Curve256& t10, const Curve256& t20, const Curve256& t30,
                    const Curve256& t40, int level, Curve256& out) {
  const Curve256* curves[5] = {&t0, &t10, &t20, &t30, &t40};
  level = std::clamp(level, 0, kMaxAdjustLevel);
  const int lower = level / 10;
  // Whole tens copy a curve directly. Level 40 depends on this, since lower + 1 would index past
  // the fifth curve.
  if (level % 10 == 0)
    out = *curves[lower];
  else
    blend(*curves[lower], *curves[lower + 1], lower * 10, level, out);
}

// A failure returns a null handle and its code through error, which may be null. The handle is
// complete only after all five curves have been read.
ImproveHandle OpenQOImproveColorParam(const std::string& path, int level, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return ImproveHandle();
  };
  const auto bytes = readTableFile(path, kTableHeaderSize + 5 * kCurveBytes);
  if (!bytes) return fail(kImproveOpenFailed);
  const auto header = readTableHeader(*bytes, kImproveMagic);
  if (!header || header->kind != 7 || header->second != 10) return fail(kImproveBadHeader);
  auto handle = std::make_unique<ImproveColorParam>();
  for (std::size_t n = 0; n < 5; ++n) {
    const auto curve = readCurve(*bytes, n);
    if (!curve) return fail(kImproveShortCurve);
    handle->curves[n] = *curve;
  }
  // A level outside 0 .. 40 still opens the handle, but without a table: GetTable and
  // QOImproveColor then return their error codes.
  if (level >= 0 && level <= kMaxAdjustLevel) {
    const auto& c = handle->curves;
    MakeVividTable(c[0], c[1], c[2], c[3], c[4], level, handle->table);
    handle->hasTable = true;
  }
  if (error) *error = 0;
  return handle;
}

// The reset leaves handle null, so a second close returns kImproveCloseNull and frees nothing
// twice.
int CloseQOImproveColorParam(ImproveHandle& handle) {
  if (!handle) return kImproveCloseNull;
  handle.reset();
  return 0;
}

int GetTable(const ImproveColorParam* handle, Curve256& out) {
  if (!handle || !handle->hasTable) return kImproveNoTable;
  out = handle->table;
  return 0;
}

// The three channels share one curve and stay interleaved, so rgb and out must each hold 3 * count
// values. The cap at 1020 keeps the product within 16 bits: 1024 * 64 would wrap to 0.
int QOImproveColor(const ImproveColorParam* handle, const std::uint8_t* rgb, std::uint16_t* out, int count) {
  if (!handle || !handle->hasTable) return kImproveNull;
  // 10-bit curve values to 16 bits (1020 -> 65280).
  for (int i = 0; i < 3 * count; ++i)
    out[i] = static_cast<std::uint16_t>(std::min<int>(handle->table[rgb[i]], kTenBitFull) * 64);
  return 0;
}

namespace {

int adjustImprove(_QO_LUT_PARAM* lut, const Curve256& curve) {
  if (!lut) return kLutAdjustNull;
  // The three axes share one curve, so 17 coordinates computed once serve every node.
  std::array<std::uint8_t, kLutGrid> c;
  for (int n = 0; n < kLutGrid; ++n) c[n] = tenBitToNode(curve[nodeValue(n)]);
  rebuildLut(*lut, [&c](int i, int j, int k) { return std::array<std::uint8_t, 3>{c[i], c[j], c[k]}; });
  // The curve is also kept in the LUT, with a flag to tell that it is set.
  lut->improve = curve;
  lut->hasImprove = true;
  return 0;
}

}  // namespace

int QOAdjustLUT_KYCM(_QO_LUT_PARAM* lut, const Curve256& curve) { return adjustImprove(lut, curve); }
int QOAdjustLUT_KYCMW(_QO_LUT_PARAM* lut, const Curve256& curve) { return adjustImprove(lut, curve); }

// Even level 0 needs a readable, valid file, because the four curves are read before one is
// chosen. out is written only on success.
int OpenQocpFileAt(const std::string& path, Curve256& out, int level) {
  if (level < 0 || level > kMaxAdjustLevel) return kChromaBadLevel;
  const auto bytes = readTableFile(path, kTableHeaderSize + 4 * kCurveBytes);
  if (!bytes) return kChromaOpenFailed;
  const auto header = readTableHeader(*bytes, kChromaMagic);
  if (!header || header->kind != 1) return kChromaBadHeader;
  std::array<Curve256, 5> curves;
  // The file holds no curve for level 0, so levels 1 .. 9 blend the identity with the file's first
  // curve.
  curves[0] = identityTenBit();
  for (std::size_t n = 0; n < 4; ++n) {
    const auto curve = readCurve(*bytes, n);
    if (!curve) return kChromaShortCurve;
    curves[n + 1] = *curve;
  }
  MakeVividTable(curves[0], curves[1], curves[2], curves[3], curves[4], level, out);
  return 0;
}

int OpenQocpFile(Curve256& out, int level) { return OpenQocpFileAt(driverFile("Vemra.qocp"), out, level); }

Lch sRGB2LCH(double r, double g, double b) {
  const double lin[3] = {std::pow(r / 255, 2.2), std::pow(g / 255, 2.2), std::pow(b / 255, 2.2)};
  double xyz[3];
  for (int row = 0; row < 3; ++row) xyz[row] = kM[row][0] * lin[0] + kM[row][1] * lin[1] + kM[row][2] * lin[2];
  const double X = xyz[0] / kWhiteX, Y = xyz[1], Z = xyz[2] / kWhiteZ;
  const double L = Y > kLabThreshold ? 116 * std::cbrt(Y) - 16 : 903.29 * Y;
  // a and b are held to -128 .. 128 before chroma and hue are taken, so a clipped colour may shift
  // in hue.
  const double a = std::clamp(500 * (labF(X) - labF(Y)), -128.0, 128.0);
  const double bb = std::clamp(200 * (labF(Y) - labF(Z)), -128.0, 128.0);
  double H = std::atan2(bb, a) * 180 / std::numbers::pi;
  if (H < 0) H += 360;
  return {std::clamp(L, 0.0, 100.0), std::hypot(a, bb), H};
}

std::array<int, 3> LCH2sRGB10(const Lch& lch) {
  const double h = lch.H * std::numbers::pi / 180;
  const double a = lch.C * std::cos(h), b = lch.C * std::sin(h);
  const double fy = (lch.L + 16) / 116;
  // 903.29 * 0.008856 is about 8, the lightness at which sRGB2LCH changes from the straight line
  // to the cube root.
  const double Y = lch.L > 903.29 * kLabThreshold ? fy * fy * fy : lch.L / 903.29;
  const double X = labFInverse(fy + a / 500) * kWhiteX, Z = labFInverse(fy - b / 200) * kWhiteZ;
  const Matrix3& inv = inverseM();
  std::array<int, 3> out;
  for (int row = 0; row < 3; ++row) {
    // Colours outside sRGB are clipped per channel; without the lower bound, pow of a negative
    // number would give NaN.
    const double lin = std::clamp(inv.m[row][0] * X + inv.m[row][1] * Y + inv.m[row][2] * Z, 0.0, 1.0);
    out[row] = static_cast<int>(std::lround(std::pow(lin, 1 / 2.2) * kTenBitFull));
  }
  return out;
}

Lch RGBtoLCH(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double c = mx - mn;
  // Greys have no hue and keep 45, the same as red.
  double h = 45;
  if (c > 0) {
    if (mx == r)
      h = 45 + 60 * (g - b) / c;
    else if (mx == g)
      h = 165 + 60 * (b - r) / c;
    else
      h = 285 + 60 * (r - g) / c;
    // Only the red branch can fall below 45: for (255, 0, 128) it gives about 14.9, which becomes
    // 374.9.
    if (h < 45) h += 360;
  }
  return {(60.0 * r + 30.0 * g + 10.0 * b) / 255, c, h};
}

std::array<int, 3> LCHtoRGB(const Lch& lch) {
  const auto p = hexcone(lch.H);
  // Solves the lightness formula for the smallest channel, as the weights 60, 30 and 10 add up to
  // 100. Red hue with L = 30 and C = 255 gives -76.5, so the channels clip to (179, 0, 0).
  const double mn = (255 * lch.L - lch.C * (60 * p[0] + 30 * p[1] + 10 * p[2])) / 100;
  std::array<int, 3> out;
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(static_cast<int>(mn + lch.C * p[i] + 0.5), 0, 255);
  return out;
}

// Scales a colour's chroma relative to the most vivid colour of its device lightness and hue,
// keeping CIE lightness and hue. Greys return early, since they have no chroma to raise.
std::array<int, 3> AdjustChroma(int r, int g, int b, const Curve256& curve) {
  const std::array<int, 3> unchanged{4 * r, 4 * g, 4 * b};
  if (r == g && g == b) return unchanged;
  const Lch lch = sRGB2LCH(r, g, b);
  const Lch device = RGBtoLCH(r, g, b);
  const auto vivid = LCHtoRGB({device.L, 255, device.H});
  const double cMax = sRGB2LCH(vivid[0], vivid[1], vivid[2]).C;
  if (cMax <= 0) return unchanged;
  const int index = static_cast<int>(lch.C / cMax * 255 + 0.5);
  // Colours at or beyond the vivid limit stay as they are; this also keeps the index inside the
  // curve and the divisor below above zero.
  if (index >= 255) return unchanged;
  const double target = std::min<int>(curve[index], kTenBitFull) / 4.0;
  // Moves chroma by the curve's shift, scaled to the room left. With C = 50 and cMax = 100 the
  // index is 128; a curve value of 640 gives target 160 and chroma 50 * 32 / 127 + 50, about 62.6.
  const double c = (cMax - lch.C) * (target - index) / (255 - index) + lch.C;
  // A target near 0 can land just below zero because the index was rounded.
  return LCH2sRGB10({lch.L, std::max(0.0, c), lch.H});
}

namespace {

int adjustChromaWithCurves(_QO_LUT_PARAM* lut, const Curve256& curve, const Curve256* firstPass) {
  // Node (i, j, k) through one or two chroma passes; a node at index 16 stays at full scale.
  auto pass = [](std::array<int, 3> in, const int (&idx)[3], const Curve256& c) {
    auto out = AdjustChroma(in[0], in[1], in[2], c);
    for (int a = 0; a < 3; ++a)
      if (idx[a] == 16) out[a] = kTenBitFull;
    // Back to 8 bits, because the next pass and rebuildLut both take 8-bit coordinates.
    for (int& v : out) v = tenBitToNode(v);
    return out;
  };
  rebuildLut(*lut, [&](int i, int j, int k) {
    const int idx[3] = {i, j, k};
    std::array<int, 3> v{nodeValue(i), nodeValue(j), nodeValue(k)};
    if (firstPass) v = pass(v, idx, *firstPass);
    v = pass(v, idx, curve);
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                                       static_cast<std::uint8_t>(v[2])};
  });
  return 0;
}

}  // namespace

// Every curve is loaded before the table is touched, so a file error leaves the LUT unchanged. A
// null LUT returns the same code as a bad level.
int AdjustChromaWith(_QO_LUT_PARAM* lut, int level, const std::string& chromaPath) {
  if (!lut || level < 0 || level > kMaxAdjustLevel) return kChromaBadLevel;
  Curve256 curve;
  if (const int rc = OpenQocpFileAt(chromaPath, curve, level); rc < 0) return rc;
  if (!lut->mono) return adjustChromaWithCurves(lut, curve, nullptr);
  // Mono tables first take a fixed pass at level 15, halfway between the curves of 10 and 20,
  // whatever level was asked for.
  Curve256 first;
  if (const int rc = OpenQocpFileAt(chromaPath, first, 15); rc < 0) return rc;
  return adjustChromaWithCurves(lut, curve, &first);
}

int AdjustChroma(_QO_LUT_PARAM* lut, int level) { return AdjustChromaWith(lut, level, driverFile("Vemra.qocp")); }

int AdjustBrightness(_QO_LUT_PARAM* lut, bool /*white*/, int level) {
  if (!lut) return kLutAdjustNull;
  // Level 0 and levels out of range count as success and leave the table alone.
  if (level < 1 || level > kMaxAdjustLevel) return 0;
  // Counting from level - 1 keeps c + 1 within the five rows: level 40 gives c = 3, r = 9 and so
  // row 4 alone. Level 5 weighs rows 0 and 1 equally, moving node 4 from 64 to 66.
  const int c = (level - 1) / 10, r = (level - 1) % 10;
  std::array<std::uint8_t, kLutGrid> coord;
  for (int i = 0; i < kLutGrid; ++i)
    coord[i] = static_cast<std::uint8_t>(
        std::clamp(std::lround((kBrightnessCurves[c][i] * (9 - r) + kBrightnessCurves[c + 1][i] * (r + 1)) / 10), 0L,
                   255L));
  // The table's own channel count decides CMYK or CMYKW.
  rebuildLut(*lut, [&coord](int i, int j, int k) { return std::array<std::uint8_t, 3>{coord[i], coord[j], coord[k]}; });
  return 0;
}

}  // namespace vemra::pipeline
