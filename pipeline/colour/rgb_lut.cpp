// RGB-to-RGB look-up tables (see rgb_lut.h).
#include "pipeline/colour/rgb_lut.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace vemra::pipeline {
namespace {

// Reads RGB-to-RGB tables and evaluates or rebuilds them on the 17-node grid. Opening fills the
// nodes and, on request, a table of integer trilinear weights, which the 8-bit line conversion
// uses or else computes pixel by pixel with the same result. The single-pixel 16-bit path goes
// through the tetrahedral code shared with the ink tables. A tone curve is applied by turning its
// values into fractional node coordinates and sampling a copy of the old table there.
constexpr int kPlane = kLutGrid * kLutGrid;

// Node and sixteenth position of an 8-bit input for the trilinear path: the
// last cell (240 .. 255) spans 15 input steps, stretched to 16 positions.
inline void trilinearAxis(int v, int& node, int& pos) {
  if (v < 240) {
    node = v >> 4;
    pos = v & 15;
  } else {
    // The node stays at 15 so that its upper neighbour, 16, is still on the grid. Input 248 gives
    // position 8, and 255 gives 16, which puts the full weight on node 16.
    node = 15;
    pos = (v - 240) * 16 / 15;
  }
}

// The eight products add up to 16 x 16 x 16 = 4096, which is why QOLut divides by shifting right
// 12 bits. Position (8, 0, 0) gives 2048 each to the base and +R corners.
std::array<std::int32_t, 8> trilinearWeights(int pr, int pg, int pb) {
  // Corners base, +G, +B, +G+B, +R, +R+G, +R+B, +R+G+B.
  std::array<std::int32_t, 8> w{};
  for (int c = 0; c < 8; ++c) {
    const int wr = (c & 4) ? pr : 16 - pr, wg = (c & 1) ? pg : 16 - pg, wb = (c & 2) ? pb : 16 - pb;
    w[static_cast<std::size_t>(c)] = wr * wg * wb;
  }
  return w;
}

}  // namespace

LutHandle OpenQOLutParam(const std::string& path, bool makeWeights, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return LutHandle();
  };
  const auto bytes = readTableFile(path, kLutHeaderSize + kLutNodeCount * 6);
  if (!bytes) return fail(kLutOpenFailed);
  const auto header = readTableHeader(*bytes, kLutMagic);
  if (!header || header->kind != kLutKindRgb || (header->second != 8 && header->second != 16))
    return fail(kLutBadHeader);
  const std::size_t sampleBytes = header->second == 8 ? 1 : 2;
  // The size can be checked only now, because the header decides between one and two bytes per
  // sample; the read above asks for the larger, 16-bit size.
  if (bytes->size() < kLutHeaderSize + kLutNodeCount * 3 * sampleBytes) return fail(kLutShortData);

  auto lut = std::make_unique<_QO_LUT_PARAM>();
  lut->rgb = true;
  lut->bitDepth = header->second;
  lut->nodes.resize(kLutNodeCount * 3);
  ByteReader r(std::span<const std::uint8_t>(*bytes).subspan(kLutHeaderSize));
  for (auto& v : lut->nodes) v = sampleBytes == 1 ? r.u8() : r.le16();
  if (makeWeights) {
    lut->trilinear.resize(17 * 17 * 17);
    for (int pb = 0; pb <= 16; ++pb)
      for (int pg = 0; pg <= 16; ++pg)
        for (int pr = 0; pr <= 16; ++pr)
          lut->trilinear[static_cast<std::size_t>(pr + 17 * pg + 289 * pb)] = trilinearWeights(pr, pg, pb);
  }
  if (error) *error = 0;
  return lut;
}

int QOLut(const _QO_LUT_PARAM* lut, const std::uint8_t* in, std::uint8_t* out, int count) {
  if (!lut || !lut->rgb || lut->bitDepth != 8) return kRgbLutNull;
  if (lut->generated) return kRgbLutGenerated;
  // Node offsets in the corner order of trilinearWeights; the two must change together.
  const int step[8] = {0, kLutGrid * 3, 3, kLutGrid * 3 + 3, kPlane * 3, kPlane * 3 + kLutGrid * 3, kPlane * 3 + 3,
                       kPlane * 3 + kLutGrid * 3 + 3};
  int pr = -1, pg = -1, pb = -1;
  std::uint8_t value[3] = {};
  for (int i = 0; i < count; ++i) {
    const int r = in[3 * i], g = in[3 * i + 1], b = in[3 * i + 2];
    // Runs of equal pixels reuse the last result; the starting values of -1 match no input, so the
    // first pixel is converted.
    if (r != pr || g != pg || b != pb) {
      int nr, sr, ng, sg, nb, sb;
      trilinearAxis(r, nr, sr);
      trilinearAxis(g, ng, sg);
      trilinearAxis(b, nb, sb);
      const auto w = lut->trilinear.empty() ? trilinearWeights(sr, sg, sb)
                                            : lut->trilinear[static_cast<std::size_t>(sr + 17 * sg + 289 * sb)];
      const std::uint16_t* base = lut->nodes.data() + (nr * kPlane + ng * kLutGrid + nb) * 3;
      for (int ch = 0; ch < 3; ++ch) {
        std::uint32_t sum = 0;
        for (int c = 0; c < 8; ++c) sum += static_cast<std::uint32_t>(w[static_cast<std::size_t>(c)]) * base[step[c] + ch];
        value[ch] = static_cast<std::uint8_t>(std::min<std::uint32_t>(sum >> 12, 255));
      }
      pr = r, pg = g, pb = b;
    }
    std::copy(value, value + 3, out + 3 * i);
  }
  return 0;
}

void RGB8ToRGB16_Sankaku(const _QO_LUT_PARAM& lut, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         std::uint16_t* out) {
  // The callee picks the channel count from the table's flags: three values are written only when
  // lut.rgb is set, otherwise four or five.
  RGB8ToCMYK16_Sankaku(lut, r, g, b, out);
}

double GetDoubleIndexFromUS(std::uint16_t value, double divisor) {
  // The last cell covers 15 input steps, not 16, hence its own slope: 128 gives 8.0, 248 gives
  // 15.53 and 255 gives exactly 16.
  const double x = std::clamp(value / divisor, 0.0, 255.0);
  return x <= 240 ? x / 16 : 15 + (x - 240) / 15;
}

void HokanRGB(const _QO_LUT_PARAM& lut, double x, double y, double z, std::uint16_t* out) {
  auto split = [](double v, int& node, double& f) {
    v = std::clamp(v, 0.0, 16.0);
    // Coordinate 16 becomes node 15 with fraction 1, so node + 1 never leaves the grid.
    node = std::min(static_cast<int>(v), 15);
    f = v - node;
  };
  int nr, ng, nb;
  double fr, fg, fb;
  split(x, nr, fr);
  split(y, ng, fg);
  split(z, nb, fb);
  for (int ch = 0; ch < 3; ++ch) {
    double sum = 0;
    for (int c = 0; c < 8; ++c) {
      const int dr = (c >> 2) & 1, dg = c & 1, db = (c >> 1) & 1;
      const double w = (dr ? fr : 1 - fr) * (dg ? fg : 1 - fg) * (db ? fb : 1 - fb);
      sum += w * lut.nodes[static_cast<std::size_t>(((nr + dr) * kPlane + (ng + dg) * kLutGrid + nb + db) * 3 + ch)];
    }
    out[ch] = static_cast<std::uint16_t>(std::clamp(std::lround(sum), 0L, 65535L));
  }
}

int QOAdjustLUT(_QO_LUT_PARAM* lut, std::span<const std::uint16_t, 256> curve, std::int32_t curveDepth) {
  if (!lut || !lut->rgb) return kLutAdjustNull;
  if (curveDepth != lut->bitDepth) return kRgbLutCurveDepth;
  double divisor = 0;
  // Each divisor brings curve values to the 0 .. 255 scale: 65535 / 257 is exactly 255, while 1023
  // / 4 and 4095 / 16 come out slightly above and are clamped in GetDoubleIndexFromUS.
  switch (curveDepth) {
    case 10: divisor = 4; break;
    case 12: divisor = 16; break;
    case 16: divisor = 257; break;
    default: return kRgbLutCurveKind;
  }
  std::array<double, kLutGrid> coord;
  for (int n = 0; n < kLutGrid; ++n) coord[n] = GetDoubleIndexFromUS(curve[nodeValue(n)], divisor);
  // Sampling needs the old nodes throughout, since neighbours of a later node may already be
  // overwritten. The trilinear weights depend on positions alone and stay valid.
  const _QO_LUT_PARAM old = *lut;
  for (int i = 0; i < kLutGrid; ++i)
    for (int j = 0; j < kLutGrid; ++j)
      for (int k = 0; k < kLutGrid; ++k)
        HokanRGB(old, coord[i], coord[j], coord[k], &lut->nodes[static_cast<std::size_t>((i * kPlane + j * kLutGrid + k) * 3)]);
  return 0;
}

}  // namespace vemra::pipeline
