// The library's preview colour routines and the tables under them. The tone
// curves are known at a few telling points and the colour grid at its corners
// and two inner points; the rest is filled in by monotone interpolation and a
// smooth correction that keeps every known value exactly.
#include "printfile/preview_colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemra::printfile {
namespace {

// The ink amounts at which the curves are known; 0 -> 0 and 64 -> 255 always.
constexpr std::array<int, 6> kCurveKnots = {0, 1, 8, 16, 32, 64};

// Monotone cubic (Fritsch-Carlson) interpolation through knots, evaluated at
// 0..last; rounding keeps the knot values, which are whole numbers.
template <std::size_t N, std::size_t Out>
constexpr std::array<double, Out> monotoneCurve(const std::array<double, N>& x, const std::array<double, N>& y) {
  // h holds the gaps between knots and delta the straight slope across each gap, so the knots in x
  // must rise strictly or a gap of 0 would divide.
  std::array<double, N - 1> h{}, delta{};
  for (std::size_t k = 0; k + 1 < N; ++k) {
    h[k] = x[k + 1] - x[k];
    delta[k] = (y[k + 1] - y[k]) / h[k];
  }
  std::array<double, N> d{};
  // False as soon as one slope is 0, so flat stretches are treated like turning points.
  auto sameSign = [](double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); };
  // Estimates the slope at an end knot from the two nearest gaps. It is set to 0 if it points
  // against the first gap, and held to three times that gap's slope where the curve turns, so that
  // the end piece does not overshoot.
  auto endSlope = [&](double h0, double h1, double d0, double d1) {
    double s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (!sameSign(s, d0)) return 0.0;
    if (!sameSign(d0, d1) && (s < 0 ? -s : s) > 3 * (d0 < 0 ? -d0 : d0)) return 3 * d0;
    return s;
  };
  d[0] = endSlope(h[0], h[1], delta[0], delta[1]);
  // The same estimate seen from the far end, so the gaps and slopes are passed in reverse order.
  d[N - 1] = endSlope(h[N - 2], h[N - 3], delta[N - 2], delta[N - 3]);
  for (std::size_t k = 1; k + 1 < N; ++k) {
    if (!sameSign(delta[k - 1], delta[k])) {
      // A level tangent at a flat or turning knot keeps the curve from rising above or falling
      // below its known values there.
      d[k] = 0;
    } else {
      // A harmonic mean weighted by the gaps, which leans toward the smaller slope. For CalC at
      // ink 1 the slopes are 9 and 62 / 7 = 8.86 over gaps 1 and 7, giving 24 / (15 / 9 + 9 /
      // 8.86), about 8.95. Neither slope is 0 here, so the divisions hold.
      const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
      d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    }
  }
  std::array<double, Out> out{};
  // The segment only moves forward, because the evaluated positions rise. The loop stops at the
  // last segment, so k + 1 remains a valid knot.
  std::size_t k = 0;
  for (std::size_t i = 0; i < Out; ++i) {
    const double xi = static_cast<double>(i);
    while (k + 2 < N && xi > x[k + 1]) ++k;
    // Position within the segment from 0 to 1. At t = 0 the weights below leave y[k] alone and at
    // t = 1 they leave y[k + 1], which is why the known values come through.
    const double t = (xi - x[k]) / h[k];
    const double t2 = t * t, t3 = t2 * t;
    out[i] = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h[k] * d[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
             (t3 - t2) * h[k] * d[k + 1];
  }
  return out;
}

// A tone curve from its values at ink amounts 1, 8, 16 and 32.
constexpr ToneCurve toneCurve(int at1, int at8, int at16, int at32) {
  // The six knots must match kCurveKnots in order; the result has one entry for each ink amount 0
  // to 64. toneCurve(9, 71, 131, 200) therefore has 71 at index 8, 131 at 16 and 255 at 64.
  std::array<double, 6> x{}, y{};
  const std::array<int, 6> values = {0, at1, at8, at16, at32, 255};
  for (std::size_t i = 0; i < 6; ++i) {
    x[i] = kCurveKnots[i];
    y[i] = values[i];
  }
  const auto smooth = monotoneCurve<6, 65>(x, y);
  ToneCurve curve{};
  for (std::size_t i = 0; i < 65; ++i) {
    // The limits guard against small arithmetic excesses, and the 0.5 keeps a known value computed
    // as 70.9999 from being cut to 70.
    const double v = smooth[i] < 0 ? 0 : smooth[i] > 255 ? 255 : smooth[i];
    curve[i] = static_cast<int>(v + 0.5);
  }
  return curve;
}

// The last entry is set apart because 4 x 64 = 256 would exceed the 255 at which the other curves
// end.
constexpr ToneCurve blackTimesFour() {
  ToneCurve curve{};
  for (int i = 0; i < 64; ++i) curve[static_cast<std::size_t>(i)] = 4 * i;
  curve[64] = 255;
  return curve;
}

// Below full coverage, white this strong carries colour (64 x (w / 64)^0.333).
std::array<int, 256> makeWhiteCarry() {
  // Small amounts are raised strongly: 1 becomes 16, 8 becomes 32, and 64 stays 64. White 0 is the
  // single input that gives 0, a fact the white forms rely on to avoid dividing by an alpha of 0.
  std::array<int, 256> t{};
  for (int w = 0; w < 256; ++w) {
    const int v = static_cast<int>(64.0 * std::pow(w / 64.0, 0.333));
    t[static_cast<std::size_t>(w)] = v > 64 ? 64 : v;
  }
  return t;
}

// ---- The colour grid ----------------------------------------------------

struct GridPoint {
  // Inks are in grid steps, 0 for none and 32 for full; the colour is red, green, blue, the order
  // in which the grid stores its bytes.
  int c, m, y;
  std::array<int, 3> rgb;
};

// The corners (each ink alone, each pair, all three) and two inner points.
constexpr std::array<GridPoint, 10> kGridKnown = {{
    {0, 0, 0, {255, 255, 255}},
    {32, 0, 0, {75, 210, 255}},
    {0, 32, 0, {250, 15, 255}},
    {0, 0, 32, {255, 255, 42}},
    {32, 32, 0, {42, 0, 255}},
    {0, 32, 32, {255, 39, 4}},
    {32, 0, 32, {16, 255, 107}},
    {32, 32, 32, {0, 0, 0}},
    {16, 16, 16, {63, 63, 63}},
    {8, 0, 0, {140, 205, 255}},
}};

// Share of the paper an ink covers at grid step v (dot gain: fast at first).
constexpr std::array<double, kGridSteps> coverage() {
  // Half of the steps already cover 0.79 of the paper, and a quarter covers 0.64.
  constexpr std::array<double, 4> x = {0, 8, 16, 32};
  constexpr std::array<double, 4> y = {0, 0.64, 0.79, 1};
  return monotoneCurve<4, kGridSteps>(x, y);
}

// Neugebauer mix of the eight corner colours by the three inks' coverage.
std::array<double, 3> cornerMix(int c, int m, int y) {
  // Each corner weighs the product of the covered or bare shares of the three inks, and the eight
  // weights add up to 1. At a corner one weight is 1 and the rest are 0, so its colour comes out
  // exactly. At (8, 0, 0) red is 0.36 x 255 + 0.64 x 75 = 139.8.
  static constexpr auto cover = coverage();
  const double tc = cover[static_cast<std::size_t>(c)], tm = cover[static_cast<std::size_t>(m)],
               ty = cover[static_cast<std::size_t>(y)];
  std::array<double, 3> out{};
  for (const auto& corner : kGridKnown) {
    // Leaves out the inner points, which serve the correction and would spoil the sum of the
    // weights here.
    if ((corner.c != 0 && corner.c != 32) || (corner.m != 0 && corner.m != 32) || (corner.y != 0 && corner.y != 32))
      continue;
    const double w = (corner.c ? tc : 1 - tc) * (corner.m ? tm : 1 - tm) * (corner.y ? ty : 1 - ty);
    for (int ch = 0; ch < 3; ++ch) out[static_cast<std::size_t>(ch)] += w * corner.rgb[static_cast<std::size_t>(ch)];
  }
  return out;
}

// 1 at the point itself and 1/2 at a distance of 10 steps, falling smoothly in all directions.
// With distinct points the matrix built from it can be solved; the same point listed twice in
// kGridKnown would give two equal rows and a pivot of 0.
double kernel(double dc, double dm, double dy) {
  constexpr double kWidth = 10.0;  // grid steps over which a correction fades
  return 1.0 / (1.0 + (dc * dc + dm * dm + dy * dy) / (kWidth * kWidth));
}

// Solves for the correction weights once and then evaluates mix plus correction at every grid
// step. The mix is already right at the corners, but their weights are still needed to cancel what
// the inner points' corrections add there.
ColourGrid makeColourGrid() {
  // Weights of a smooth correction that takes the mix exactly through every
  // known point: solve kernel matrix x weights = what the mix misses there.
  constexpr std::size_t n = kGridKnown.size();
  // The kernel matrix with three more columns on its right, one right-hand side for each colour
  // channel, so that one elimination solves all three. For (8, 0, 0) the red column holds 140 -
  // 139.8 = 0.2.
  std::array<std::array<double, n + 3>, n> system{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = kGridKnown[i];
    for (std::size_t j = 0; j < n; ++j) {
      const auto& q = kGridKnown[j];
      system[i][j] = kernel(p.c - q.c, p.m - q.m, p.y - q.y);
    }
    const auto mix = cornerMix(p.c, p.m, p.y);
    for (std::size_t ch = 0; ch < 3; ++ch) system[i][n + ch] = p.rgb[ch] - mix[ch];
  }
  // Gauss-Jordan elimination: the largest entry left in the column becomes the pivot for accuracy,
  // then the column is cleared in all other rows, above and below. Only the diagonal is left, so
  // no back substitution is needed.
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r) {
      if (std::fabs(system[r][col]) > std::fabs(system[pivot][col])) pivot = r;
    }
    std::swap(system[col], system[pivot]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = system[r][col] / system[col][col];
      // Starts at col because the pivot row is already 0 in the columns before it.
      for (std::size_t k = col; k < n + 3; ++k) system[r][k] -= f * system[col][k];
    }
  }
  std::array<std::array<double, 3>, n> weight{};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) weight[i][ch] = system[i][n + ch] / system[i][i];
  }

  ColourGrid grid{};
  // A running position, valid because the loops go through cyan, magenta, yellow and channel in
  // the order gridEntry computes. Reordering the loops would break the lookups.
  std::size_t at = 0;
  for (int c = 0; c < kGridSteps; ++c) {
    for (int m = 0; m < kGridSteps; ++m) {
      for (int y = 0; y < kGridSteps; ++y) {
        auto v = cornerMix(c, m, y);
        for (std::size_t i = 0; i < n; ++i) {
          const auto& q = kGridKnown[i];
          const double k = kernel(c - q.c, m - q.m, y - q.y);
          for (std::size_t ch = 0; ch < 3; ++ch) v[ch] += weight[i][ch] * k;
        }
        for (std::size_t ch = 0; ch < 3; ++ch) {
          // Between known points the correction may carry a value outside the byte range.
          const double clamped = std::clamp(v[ch], 0.0, 255.0);
          grid[at++] = static_cast<std::uint8_t>(std::floor(clamped + 0.5));
        }
      }
    }
  }
  return grid;
}

// ---- Per-pixel helpers -----------------------------------------------------

// Sums of an ink amount and the black index reach 64 + 255.
constexpr int kSumRange = 64 + 256;

// Everything a routine looks up, made once.
struct Tables {
  std::array<int, 256> whiteCarry;          // white amount -> the index t of the white forms
  std::array<int, 256> blackLow, blackHr3, blackHr;  // black amount -> black index
  std::array<int, kSumRange> lowCm, lowY;   // summed index -> value, low-resolution white forms
  std::array<int, kSumRange> hrCm, hrY;     // the same, two-stage high-resolution forms
  std::array<int, kSumRange> noWhiteC, noWhiteM, noWhiteY;        // summed index -> grid step
  std::array<int, kSumRange> noWhiteHrCm, noWhiteHrY;
  std::array<int, kSumRange> hr2Cy, hr2M;   // MatQuickColor_WCMY_HR grid steps
};

int clampWhite(std::uint8_t w) { return w > 64 ? 64 : w; }

// Turns a black amount into an index on the scale of the ink amounts, to be added to each colour
// ink. The integer division drops remainders: CalK2 maps 64 to 255 / 4 = 63 while any amount above
// 64 gives 64, and CalK3 maps black 1 to 2 / 4 = 0, as if there were no black.
std::array<int, 256> blackIndex(const ToneCurve& curve) {
  std::array<int, 256> k{};
  for (int b = 0; b < 256; ++b) k[static_cast<std::size_t>(b)] = b > 64 ? 64 : curve[static_cast<std::size_t>(b)] / 4;
  return k;
}

// Combines the curves into tables addressed by black index plus ink amount. Sums above 64 count as
// full ink; the test also keeps the curves, which end at 64, from being read beyond their last
// entry.
Tables makeTables() {
  Tables t{};
  t.whiteCarry = makeWhiteCarry();
  t.blackLow = blackIndex(CalK2);
  t.blackHr3 = blackIndex(CalK3);
  t.blackHr = blackIndex(CalK_HR);
  const auto& pow105 = Pow105Table();
  for (std::size_t i = 0; i < kSumRange; ++i) {
    const bool full = i > 64;
    t.lowCm[i] = full ? 255 : CalM2[i];
    t.lowY[i] = full ? 255 : CalY2[i];
    // The mean of two curves goes through the power table as a second stage: at sum 8, (2 x 87 +
    // 95) / 3 = 89, which becomes 84.
    t.hrCm[i] = full ? 255 : pow105[static_cast<std::size_t>((2 * CalC3[i] + CalY3[i]) / 3)];
    t.hrY[i] = full ? 255 : pow105[static_cast<std::size_t>((CalC3[i] + CalY4[i]) / 2)];
    // These tables hold grid steps instead of values and cut the fraction off, unlike gridStep: at
    // sum 8, 71 / 8 gives step 8 where gridStep(71) gives 9.
    t.noWhiteC[i] = full ? 32 : CalC[i] / 8;
    t.noWhiteM[i] = full ? 32 : CalM[i] / 8;
    t.noWhiteY[i] = full ? 32 : CalY[i] / 8;
    t.noWhiteHrCm[i] = full ? 32 : CalM_HR[i] / 8;
    t.noWhiteHrY[i] = full ? 32 : CalY_HR[i] / 8;
    // The integer division comes before the factor, and both cut down: at sum 8, (95 + 140) / 16 =
    // 14 and 14 x 0.9 = 12.6 gives step 12. Folding the two into one division would change
    // results.
    t.hr2Cy[i] = full ? 32 : static_cast<int>(((CalY3[i] + CalY4[i]) / 16) * 0.9);
    t.hr2M[i] = full ? 32 : static_cast<int>(((2 * CalY3[i] + CalY4[i]) / 24) * 0.8);
  }
  return t;
}

const Tables& tables() {
  // Built on the first call and shared from then on; initialisation of a local static is safe when
  // several threads arrive together.
  static const Tables t = makeTables();
  return t;
}

const std::uint8_t* gridEntry(const ColourGrid& grid, int c, int m, int y) {
  // Points at the red, green and blue bytes of one entry. The steps are not checked here, so
  // callers must keep them from 0 to kGridSteps - 1.
  return grid.data() + static_cast<std::size_t>(c * kGridSteps * kGridSteps + m * kGridSteps + y) * 3;
}

// A colour over white taken apart into the colour at full strength and its
// coverage alpha: 255 - min(255, (255 - value) x 255 / alpha).
int normalised(int value, int alpha) {
  // Alpha must not be 0. Value 155 at alpha 200 gives 100 x 255 / 200 = 127, so 128 at full
  // strength; laid over white with that alpha it comes back to about 155.
  const int v = (255 - value) * 255 / alpha;
  return 255 - (v > 255 ? 255 : v);
}

// Grid step of a value 0..255: integer part of v x 0.125 + 0.5.
int gridStep(int v) { return (v + 4) / 8; }

// The background's bytes in output order (blue, green, red).
std::array<int, 3> backgroundBytes(std::uint32_t background) {
  // The packed background has blue in bits 16 to 23 and red in the lowest byte; the top byte is
  // ignored.
  return {static_cast<int>((background >> 16) & 0xFF), static_cast<int>((background >> 8) & 0xFF),
          static_cast<int>(background & 0xFF)};
}

// Amount 0 keeps the byte and 255 takes it to 255. A byte of 55 with amount 100 gains 100 x 200 /
// 255 = 78 and becomes 133.
int lighten(int b, int amount) { return b + amount * (255 - b) / 255; }

// Show-white mode of the white forms: the white ink as it lightens the background.
void showWhiteOnly(std::uint8_t* out, const std::uint8_t* white, int count, std::uint32_t background) {
  // Writes three bytes a pixel, without alpha, whereas the colour modes write four; the caller's
  // buffer layout has to follow the mode.
  const auto bg = backgroundBytes(background);
  for (int i = 0; i < count; ++i, out += 3) {
    const int w = CalW[static_cast<std::size_t>(clampWhite(white[i]))];
    for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<std::uint8_t>(lighten(bg[static_cast<std::size_t>(ch)], w));
  }
}

void writePixel(std::uint8_t* out, int b, int g, int r, int a) {
  out[0] = static_cast<std::uint8_t>(b);
  out[1] = static_cast<std::uint8_t>(g);
  out[2] = static_cast<std::uint8_t>(r);
  out[3] = static_cast<std::uint8_t>(a);
}

// The two tone stages of the white forms: low resolution (curves) or the
// two-stage high-resolution form.
struct LowTone {
  // LowTone and HighTone offer the same three lookups, so inkValues can take either as a template
  // argument and choose its tables at compile time.
  static const std::array<int, 256>& black(const Tables& t) { return t.blackLow; }
  static const std::array<int, kSumRange>& cm(const Tables& t) { return t.lowCm; }
  static const std::array<int, kSumRange>& y(const Tables& t) { return t.lowY; }
};
struct HighTone {
  static const std::array<int, 256>& black(const Tables& t) { return t.blackHr3; }
  static const std::array<int, kSumRange>& cm(const Tables& t) { return t.hrCm; }
  static const std::array<int, kSumRange>& y(const Tables& t) { return t.hrY; }
};

// Ink values of one pixel through the tone stage; `scaleMy` applies the
// 0.9 factors of the no-black-separation form to magenta and yellow.
template <typename Tone>
std::array<int, 3> inkValues(const Tables& t, const std::uint8_t* px, bool scaleMy) {
  // The ink bytes are cyan, magenta, yellow, black. Black deepens all three colours through the
  // sum: with low tone, cyan 8 and black 8 give index 8 + 8 = 16 and value 102, while magenta 0
  // still gets index 8 and value 49. The sum reaches at most 64 + 255, the last table entry.
  const int k = Tone::black(t)[px[3]];
  int c = Tone::cm(t)[static_cast<std::size_t>(k + px[0])];
  int m = Tone::cm(t)[static_cast<std::size_t>(k + px[1])];
  int y = Tone::y(t)[static_cast<std::size_t>(k + px[2])];
  if (scaleMy) {
    m = static_cast<int>(m * 0.9);
    y = static_cast<int>(y * 0.9);
  }
  return {c, m, y};
}

// The white forms: the plain one shows the colour at full strength with the
// white's coverage as alpha; the composite ones darken it toward the garment
// where the white under it is weak (the no-black-separation one with its 0.9
// factors on magenta and yellow).
enum class WhiteForm { Plain, Composite, CompositeNoBks };

template <typename Tone, WhiteForm Form>
void whiteForm(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count, bool showWhite,
               std::uint32_t background, void (*noWhite)(std::uint8_t*, const std::uint8_t*, int, bool)) {
  // A missing white plane is handled before the show-white mode, so that case follows the
  // four-byte layout of the no-white form even when showWhite is set.
  if (white == nullptr) return noWhite(out, ink, count, showWhite);
  if (showWhite) return showWhiteOnly(out, white, count, background);
  const Tables& t = tables();
  const ColourGrid& grid = ViewerColorTable();
  for (int i = 0; i < count; ++i, ink += 4, out += 4) {
    const auto v = inkValues<Tone>(t, ink, Form == WhiteForm::CompositeNoBks);
    // Without ink the pixel is pure white, and its alpha comes from the white amount as it is.
    // White 8 gives CalW[8] = 100 here, but under colour it is first carried to 32 and gives 200.
    if ((v[0] | v[1] | v[2]) == 0) {
      writePixel(out, 255, 255, 255, CalW[static_cast<std::size_t>(clampWhite(white[i]))]);
      continue;
    }
    const int carry = t.whiteCarry[white[i]];
    const int alpha = CalW[static_cast<std::size_t>(carry)];
    if constexpr (Form == WhiteForm::Plain) {
      // Alpha would be 0 here, and normalised divides by it.
      if (carry == 0) {  // colour without white under it does not show
        writePixel(out, 255, 255, 255, 0);
        continue;
      }
      const std::uint8_t* e = gridEntry(grid, gridStep(v[0]), gridStep(v[1]), gridStep(v[2]));
      writePixel(out, normalised(e[2], alpha), normalised(e[1], alpha), normalised(e[0], alpha), alpha);
    } else {
      std::array<int, 3> step{};
      // With alpha 255 each step follows its ink value alone. Weaker white raises the steps and so
      // darkens the colour: at alpha 200 a value of 50 gives 255 - 150 = 105, step 13, and even a
      // value of 0 gives 55, step 7. At alpha 0 all steps are 32, which is black.
      for (std::size_t ch = 0; ch < 3; ++ch) step[ch] = gridStep(255 - std::max(alpha - v[ch], 0));
      const std::uint8_t* e = gridEntry(grid, step[0], step[1], step[2]);
      writePixel(out, e[2], e[1], e[0], alpha);
    }
  }
}

void noWhiteForm(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite, const std::array<int, 256>& black,
                 const std::array<int, kSumRange>& cAxis, const std::array<int, kSumRange>& mAxis,
                 const std::array<int, kSumRange>& yAxis) {
  // There is no white to show, so every pixel becomes fully transparent, at four bytes each.
  if (showWhite) {
    std::memset(out, 0, static_cast<std::size_t>(count) * 4);
    return;
  }
  const ColourGrid& grid = ViewerColorTable();
  for (int i = 0; i < count; ++i, ink += 4, out += 4) {
    const int k = black[ink[3]];
    const std::uint8_t* e = gridEntry(grid, cAxis[static_cast<std::size_t>(k + ink[0])],
                                      mAxis[static_cast<std::size_t>(k + ink[1])],
                                      yAxis[static_cast<std::size_t>(k + ink[2])]);
    // The channel farthest from white sets the coverage and then becomes 0 at full strength. An
    // entry of 75, 210, 255 gives alpha 180 and the colour 0, 192, 255.
    const int alpha = std::max({255 - e[0], 255 - e[1], 255 - e[2]});
    // A white entry is written directly, since normalised cannot divide by an alpha of 0.
    if (alpha == 0) {
      writePixel(out, 255, 255, 255, 0);
      continue;
    }
    writePixel(out, normalised(e[2], alpha), normalised(e[1], alpha), normalised(e[0], alpha), alpha);
  }
}

// Gives the no-white routine the parameter list of the white forms, so both fit the table in
// libraryPreviewColour; white and background are ignored.
void noWhiteAdapter(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t*, int count, bool showWhite,
                    std::uint32_t) {
  MatQuickColor_NoWhite(out, ink, count, showWhite);
}
void noWhiteHrAdapter(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t*, int count, bool showWhite,
                      std::uint32_t) {
  MatQuickColor_NoWhite_HR(out, ink, count, showWhite);
}

}  // namespace

// The curves are compile-time constants, so the tables built from them at run time cannot meet
// them uninitialised.
constexpr ToneCurve CalK2 = blackTimesFour();
constexpr ToneCurve CalC = toneCurve(9, 71, 131, 200);
constexpr ToneCurve CalM = toneCurve(10, 76, 134, 203);
constexpr ToneCurve CalY = toneCurve(11, 75, 127, 199);
constexpr ToneCurve CalM2 = toneCurve(6, 49, 102, 182);
constexpr ToneCurve CalY2 = toneCurve(9, 66, 120, 193);
constexpr ToneCurve CalW = toneCurve(17, 100, 149, 200);
// Much flatter than CalK2: black 32 gives index 76 / 4 = 19 here, against 32 with CalK2 and 45
// with CalK_HR.
constexpr ToneCurve CalK3 = toneCurve(2, 18, 36, 76);
constexpr ToneCurve CalC3 = toneCurve(12, 87, 147, 211);
constexpr ToneCurve CalY3 = toneCurve(11, 95, 182, 226);
constexpr ToneCurve CalY4 = toneCurve(26, 140, 191, 226);
constexpr ToneCurve CalK_HR = toneCurve(7, 54, 104, 180);
constexpr ToneCurve CalM_HR = toneCurve(12, 84, 142, 210);
constexpr ToneCurve CalY_HR = toneCurve(11, 75, 127, 199);
constexpr ToneCurve CalW2 = toneCurve(23, 155, 204, 234);

const ColourGrid& ViewerColorTable() {
  // Made on first use and kept to the end of the program, so pointers from gridEntry stay valid.
  static const ColourGrid grid = makeColourGrid();
  return grid;
}

const std::array<int, 256>& Pow105Table() {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    // Keeps 0 and 255 and lowers the middle slightly, cutting fractions: 128 becomes 123.
    for (int x = 0; x < 256; ++x) t[static_cast<std::size_t>(x)] = static_cast<int>(255.0 * std::pow(x / 255.0, 1.05));
    return t;
  }();
  return table;
}

void MatQuickColor_AdvancedCM(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                              bool showWhite, std::uint32_t background) {
  whiteForm<LowTone, WhiteForm::Plain>(out, ink, white, count, showWhite, background, MatQuickColor_NoWhite);
}

void MatQuickColor_AdvancedCM_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                 bool showWhite, std::uint32_t background) {
  // The fallback for a missing white plane is the high-resolution one, to match the tone stage.
  whiteForm<HighTone, WhiteForm::Plain>(out, ink, white, count, showWhite, background, MatQuickColor_NoWhite_HR);
}

void MatQuickColor_AdvancedCM_WCMY(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                   bool showWhite, std::uint32_t background) {
  whiteForm<LowTone, WhiteForm::Composite>(out, ink, white, count, showWhite, background, MatQuickColor_NoWhite);
}

void MatQuickColor_AdvancedCM_NoBKS(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                    bool showWhite, std::uint32_t background) {
  whiteForm<LowTone, WhiteForm::CompositeNoBks>(out, ink, white, count, showWhite, background, MatQuickColor_NoWhite);
}

void MatQuickColor_AdvancedCM_WCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white,
                                      int count, bool showWhite, std::uint32_t background) {
  whiteForm<HighTone, WhiteForm::Composite>(out, ink, white, count, showWhite, background, MatQuickColor_NoWhite_HR);
}

// Unlike the shared white forms, this one blends the colour into the lightened background itself.
// It has its own loop, in which out advances by three or four bytes according to the mode.
void MatQuickColor_WCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background) {
  if (white == nullptr) return MatQuickColor_NoWhite_HR(out, ink, count, showWhite);
  const Tables& t = tables();
  const ColourGrid& grid = ViewerColorTable();
  const auto bg = backgroundBytes(background);
  // The white amount e of each white value and the background it lightens.
  std::array<int, 65> whiteAmount{};
  // Worked out in advance for the 65 possible clamped white amounts, since the background is the
  // same for the whole run of pixels.
  std::array<std::array<int, 3>, 65> lightened{};
  for (std::size_t w = 0; w < whiteAmount.size(); ++w) {
    // White 8 gives (155 + 100) / 2 = 127.
    whiteAmount[w] = (CalW2[w] + CalW[w]) / 2;
    for (std::size_t ch = 0; ch < 3; ++ch) lightened[w][ch] = lighten(bg[ch], whiteAmount[w]);
  }
  for (int i = 0; i < count; ++i, ink += 4) {
    const auto w = static_cast<std::size_t>(clampWhite(white[i]));
    const int e = whiteAmount[w];
    const std::array<int, 3>& base = lightened[w];
    if (showWhite) {
      for (std::size_t ch = 0; ch < 3; ++ch) out[ch] = static_cast<std::uint8_t>(base[ch]);
      out += 3;
      continue;
    }
    const int k = t.blackHr[ink[3]];
    const std::uint8_t* entry = gridEntry(grid, t.hr2Cy[static_cast<std::size_t>(k + ink[0])],
                                          t.hr2M[static_cast<std::size_t>(k + ink[1])],
                                          t.hr2Cy[static_cast<std::size_t>(k + ink[2])]);
    // A white grid entry means no visible ink, so the uncarried white amount becomes the alpha, as
    // in the shared white forms.
    if (entry[0] == 255 && entry[1] == 255 && entry[2] == 255) {
      writePixel(out, 255, 255, 255, e);
      out += 4;
      continue;
    }
    const int carry = t.whiteCarry[white[i]];
    // Uses the carried white: white 8 is carried to 32, so the sum is 200 + 234 = 434 and alpha
    // 217.
    const int sum = CalW[static_cast<std::size_t>(carry)] + CalW2[static_cast<std::size_t>(carry)];
    const int alpha = sum / 2;
    // Entry bytes red, green, blue against output order blue, green, red.
    const std::array<int, 3> channel = {entry[2], entry[1], entry[0]};
    for (std::size_t ch = 0; ch < 3; ++ch) {
      // Stays 0 when there is no white, where alpha is 0 and could not divide; the pixel is then
      // the plain background with alpha 0. Otherwise channel 155 at alpha 217 gives darkness 117,
      // and a base of 133 is reduced to 72.
      int darkness = 0;
      if (sum < -1 || sum > 1) darkness = std::min(255, (255 - channel[ch]) * 255 / alpha);
      // Integer part of (255 - darkness) x base / 255 + 0.5, in integers.
      out[ch] = static_cast<std::uint8_t>((2 * (255 - darkness) * base[ch] + 255) / 510);
    }
    out[3] = static_cast<std::uint8_t>(alpha);
    out += 4;
  }
}

void MatQuickColor_NoWhite(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite) {
  const Tables& t = tables();
  noWhiteForm(out, ink, count, showWhite, t.blackLow, t.noWhiteC, t.noWhiteM, t.noWhiteY);
}

void MatQuickColor_NoWhite_HR(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite) {
  const Tables& t = tables();
  // Cyan and magenta share one axis table in this form.
  noWhiteForm(out, ink, count, showWhite, t.blackHr, t.noWhiteHrCm, t.noWhiteHrCm, t.noWhiteHrY);
}

namespace preview_stages {

// The qualified name is needed: inside this namespace a plain clampWhite would find this very
// function and call itself without end. The same goes for gridStep below.
int clampWhite(std::uint8_t white) { return printfile::clampWhite(white); }
int whiteCarry(std::uint8_t white) { return tables().whiteCarry[white]; }
int gridStep(int value) { return printfile::gridStep(value); }
const std::uint8_t* gridEntry(int c, int m, int y) { return printfile::gridEntry(ViewerColorTable(), c, m, y); }
std::array<int, 3> lowToneValues(const std::uint8_t* ink, bool scaleMy) {
  return inkValues<LowTone>(tables(), ink, scaleMy);
}
std::array<int, 3> highToneValues(const std::uint8_t* ink) { return inkValues<HighTone>(tables(), ink, false); }

// Repeats the lookup noWhiteForm makes with the tables MatQuickColor_NoWhite passes, and returns
// the raw entry before alpha is taken out. A change of tables there has to be made here too.
const std::uint8_t* noWhiteEntry(const std::uint8_t* ink) {
  const Tables& t = tables();
  const int k = t.blackLow[ink[3]];
  return gridEntry(t.noWhiteC[static_cast<std::size_t>(k + ink[0])], t.noWhiteM[static_cast<std::size_t>(k + ink[1])],
                   t.noWhiteY[static_cast<std::size_t>(k + ink[2])]);
}
const std::uint8_t* noWhiteHrEntry(const std::uint8_t* ink) {
  const Tables& t = tables();
  const int k = t.blackHr[ink[3]];
  return gridEntry(t.noWhiteHrCm[static_cast<std::size_t>(k + ink[0])],
                   t.noWhiteHrCm[static_cast<std::size_t>(k + ink[1])],
                   t.noWhiteHrY[static_cast<std::size_t>(k + ink[2])]);
}
// Mirrors the lookup in MatQuickColor_WCMY_HR, where yellow shares the cyan axis, and must be kept
// in step with it.
const std::uint8_t* wcmyHrEntry(const std::uint8_t* ink) {
  const Tables& t = tables();
  const int k = t.blackHr[ink[3]];
  return gridEntry(t.hr2Cy[static_cast<std::size_t>(k + ink[0])], t.hr2M[static_cast<std::size_t>(k + ink[1])],
                   t.hr2Cy[static_cast<std::size_t>(k + ink[2])]);
}

}  // namespace preview_stages

const PreviewColour& libraryPreviewColour() {
  // Filled by position, so the order must follow the fields of PreviewColour. Several routines
  // have the same parameter list, and swapping two of those would still compile.
  static const PreviewColour colour{
      MatQuickColor_AdvancedCM,        MatQuickColor_AdvancedCM_HR,      noWhiteAdapter,
      noWhiteHrAdapter,                MatQuickColor_AdvancedCM_WCMY,    MatQuickColor_AdvancedCM_WCMY_HR,
      MatQuickColor_AdvancedCM_NoBKS,  MatQuickColor_WCMY_HR,            {{{4, 3}, {4, 4}}},
  };
  return colour;
}

}  // namespace vemra::printfile
