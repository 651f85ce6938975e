// LUT files (.qol): 17 x 17 x 17 nodes from sRGB to the printer's K, Y, C, M
// and, for white jobs, W, on the 0 .. 4080 scale. Lightness and chroma of each
// node come from liblcms2 (sRGB to CIE Lab); black is generated for dark,
// near-neutral colours and taken out of C, M and Y (grey-component
// replacement), and the total of the four inks is held under a limit. White
// tables give W as a base under the inks; the "OFF" tables serve white-only
// jobs, which convert a grey copy of the page and print the table's W alone.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "driver_data.h"
#include "pipeline/colour/auto_setting.h"
#include "platform/bytes.h"

namespace vemra::driverdata {
namespace {

constexpr int kNodes = 17;
constexpr int kNodeCount = kNodes * kNodes * kNodes;

struct Lab {
  double L, a, b;
};

// Lab of every node, R slowest and B fastest, through liblcms2.
std::vector<Lab> nodeLab() {
  std::unique_ptr<void, decltype(&cmsCloseProfile)> srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  std::unique_ptr<void, decltype(&cmsCloseProfile)> lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
  if (!srgb || !lab) throw std::runtime_error("liblcms2 cannot make the sRGB or Lab profile");
  std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
      cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE),
      cmsDeleteTransform);
  if (!transform) throw std::runtime_error("liblcms2 cannot make the sRGB to Lab transform");
  std::vector<double> rgb;
  rgb.reserve(kNodeCount * 3);
  for (int i = 0; i < kNodes; ++i)
    for (int j = 0; j < kNodes; ++j)
      for (int k = 0; k < kNodes; ++k)
        for (int n : {i, j, k}) rgb.push_back((n == 16 ? 255 : 16 * n) / 255.0);
  std::vector<Lab> out(kNodeCount);
  cmsDoTransform(transform.get(), rgb.data(), out.data(), kNodeCount);
  return out;
}

// How one LUT shapes its inks.
struct LutStyle {
  bool white;       // kind 3 with a W output
  bool black;       // K generated (else C, M, Y only, the garment gives black)
  bool whiteAlone;  // W is the only ink printed: it follows the tone itself
  double inkScale;  // 1200 dpi lays more drops per area
  double totalInk;  // limit of K + Y + C + M, 1.0 = one full ink
};

LutStyle styleOf(std::string_view name) {
  const bool hr = name.find("_HR_") != std::string_view::npos;
  LutStyle s{};
  s.white = name.find("_CO") == std::string_view::npos;
  s.black = !s.white || name.find("WCMYK") != std::string_view::npos;
  s.whiteAlone = name.find("_OFF") != std::string_view::npos;
  s.inkScale = hr ? 0.9 : 1.0;
  s.totalInk = s.black ? 3.0 : 2.6;
  return s;
}

// K, Y, C, M, W in 0 .. 1 for one node.
std::array<double, 5> inks(double r, double g, double b, const Lab& lab, const LutStyle& s) {
  const double c0 = 1 - r, m0 = 1 - g, y0 = 1 - b;
  const double grey = std::min({c0, m0, y0});
  const double chroma = std::hypot(lab.a, lab.b);
  double k = 0;
  if (s.black) {
    constexpr double kStart = 0.2;  // black starts in the darker three quarters
    const double ramp = grey <= kStart ? 0 : std::pow((grey - kStart) / (1 - kStart), 1.2);
    const double neutral = std::exp(-chroma / 25);  // colourful tones keep their C, M, Y
    k = grey >= 1 ? 1 : ramp * (0.55 + 0.45 * neutral);
  }
  const double removed = 0.7 * k;  // under-colour removal
  double c = std::max(0.0, c0 - removed), m = std::max(0.0, m0 - removed), y = std::max(0.0, y0 - removed);
  const double total = k + c + m + y;
  if (total > s.totalInk) {
    const double f = (s.totalInk - k) / (c + m + y);
    c *= f, m *= f, y *= f;
  }
  double w = 0;
  const double amount = std::max({c0, m0, y0});  // how far the colour is from paper white
  if (s.white && s.whiteAlone) {
    // The white is the design: graded with its darkness, lifted a little so
    // that light tones and thin lines still show; paper white stays bare.
    w = std::pow(amount, 0.8);
  } else if (s.white) {
    // A base: full soon after the colour leaves paper white.
    w = std::pow(std::min(1.0, amount * 3), 0.7);
    if (!s.black) w *= 1 - 0.35 * grey;  // dark tones on a dark garment need less base
  }
  return {k * s.inkScale, y * s.inkScale, c * s.inkScale, m * s.inkScale, w * s.inkScale};
}

std::vector<std::uint8_t> lutFile(std::string_view name, const std::vector<Lab>& labs) {
  const LutStyle style = styleOf(name);
  std::vector<std::uint8_t> out = tableHeader(std::string_view("Quolte LUT File\0", 16), style.white ? 3 : 2, 16);
  ByteWriter w(out);
  const int channels = style.white ? 5 : 4;
  int node = 0;
  for (int i = 0; i < kNodes; ++i)
    for (int j = 0; j < kNodes; ++j)
      for (int k = 0; k < kNodes; ++k, ++node) {
        auto v = [](int n) { return (n == 16 ? 255 : 16 * n) / 255.0; };
        const auto values = inks(v(i), v(j), v(k), labs[node], style);
        for (int ch = 0; ch < channels; ++ch)
          w.le16(static_cast<std::uint16_t>(std::lround(std::clamp(values[ch], 0.0, 1.0) * 4080)));
      }
  return out;
}

}  // namespace

void writeLutFiles(Output& out) {
  const std::vector<Lab> labs = nodeLab();
  for (const pipeline::LutRow& row : pipeline::kLutRows)
    for (std::string_view name : {row.hr, row.normal}) out.write(std::string(name), lutFile(name, labs));
}

}  // namespace vemra::driverdata
