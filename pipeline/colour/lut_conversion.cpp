// 3D look-up tables (see lut_conversion.h). The weights of one sixteenth step
// are 43690 / 16, rounded per corner; the divisor is the entry's own sum, so a
// node value passes through an exact node unchanged.
#include "pipeline/colour/lut_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bytes.h"

namespace vemra::pipeline {
namespace {

constexpr double kSixteenth = 43690.0 / 16;

std::int32_t weightOf(int sixteenths) { return static_cast<std::int32_t>(std::lround(sixteenths * kSixteenth)); }

// Corner indexes into TetraWeight::w.
enum Corner { kBase = 0, kG = 1, kB = 2, kGB = 3, kR = 4, kRG = 5, kRB = 6, kRGB = 7 };

TetraWeight makeWeight(int pr, int pg, int pb) {
  TetraWeight t{};
  // Order the axes by position, largest first; ties keep R before G before B.
  struct Axis {
    int p;
    int bit;  // 4 = R, 1 = G, 2 = B (the corner index bits)
  };
  std::array<Axis, 3> axes{{{pr, 4}, {pg, 1}, {pb, 2}}};
  std::stable_sort(axes.begin(), axes.end(), [](const Axis& a, const Axis& b) { return a.p > b.p; });
  t.w[kBase] = weightOf(16 - axes[0].p);
  t.w[axes[0].bit] += weightOf(axes[0].p - axes[1].p);
  t.w[axes[0].bit | axes[1].bit] += weightOf(axes[1].p - axes[2].p);
  t.w[kRGB] += weightOf(axes[2].p);
  for (std::int32_t w : t.w) t.divisor += w;
  return t;
}

// The four corners of an entry's tetrahedron with their weights, and the
// divisor as a reciprocal: with inverse = ceil(2^47 / divisor), sum x inverse
// >> 47 equals sum / divisor exactly for every sum up to 2^47 / divisor, which
// any 16-bit node values keep to (divisors lie near 43690). Divisors above
// 2^15 keep the inverse within 32 bits, so the product is one 32 x 32 bit
// multiplication.
struct FastWeight {
  std::array<std::uint8_t, 4> corner;
  std::array<std::uint32_t, 4> weight;
  std::uint64_t inverse;
};
constexpr int kInverseShift = 47;

struct WeightTables {
  // [pb][pr + 17 pg]
  std::array<std::array<TetraWeight, 17 * 17>, 17> table;
  std::array<std::array<FastWeight, 17 * 17>, 17> fast;
  WeightTables() {
    for (int pb = 0; pb <= 16; ++pb)
      for (int pg = 0; pg <= 16; ++pg)
        for (int pr = 0; pr <= 16; ++pr) {
          const TetraWeight t = makeWeight(pr, pg, pb);
          table[pb][pr + 17 * pg] = t;
          FastWeight& f = fast[pb][pr + 17 * pg];
          f = FastWeight{};
          int n = 0;
          for (std::uint8_t c = 0; c < 8 && n < 4; ++c)
            if (t.w[c]) {
              f.corner[n] = c;
              f.weight[n++] = static_cast<std::uint32_t>(t.w[c]);
            }
          const auto d = static_cast<std::uint64_t>(t.divisor);
          f.inverse = ((std::uint64_t{1} << kInverseShift) + d - 1) / d;
        }
  }
};

const WeightTables& weightTables() {
  static const WeightTables tables;  // immutable once built
  return tables;
}

// Base node and position along one axis: input 255 is node 15 at position 16.
inline void axisOf(int v, int& node, int& pos) {
  if (v == 255) {
    node = 15;
    pos = 16;
  } else {
    node = v >> 4;
    pos = v & 15;
  }
}

// The cell of a pixel: its base node, the entry of its positions, and the
// offsets of the eight corners from the base node.
template <int N>
struct Cell {
  static constexpr int sg = kLutGrid * N, sr = kLutGrid * kLutGrid * N;
  static constexpr int kOffset[8] = {0, sg, N, sg + N, sr, sr + sg, sr + N, sr + sg + N};
  const std::uint16_t* base;
  int entry;  // pr + 17 pg
  int pb;
  Cell(const std::uint16_t* nodes, int r, int g, int b) {
    int nr, pr, ng, pg, nb;
    axisOf(r, nr, pr);
    axisOf(g, ng, pg);
    axisOf(b, nb, pb);
    entry = pr + 17 * pg;
    base = nodes + (nr * kLutGrid * kLutGrid + ng * kLutGrid + nb) * N;
  }
};

template <int N>
[[gnu::always_inline]] inline void sankaku(const WeightTables& tables, const std::uint16_t* nodes, int r, int g, int b,
                                           std::uint16_t* out) {
  const Cell<N> cell(nodes, r, g, b);
  const FastWeight& f = tables.fast[cell.pb][cell.entry];
  const std::uint16_t* c0 = cell.base + Cell<N>::kOffset[f.corner[0]];
  const std::uint16_t* c1 = cell.base + Cell<N>::kOffset[f.corner[1]];
  const std::uint16_t* c2 = cell.base + Cell<N>::kOffset[f.corner[2]];
  const std::uint16_t* c3 = cell.base + Cell<N>::kOffset[f.corner[3]];
  // Unused corners weigh 0 and point at the base node, which is always in the
  // table. Weights below 2^16 times 16-bit values, summed with weights of at
  // most 43691, stay below 2^32, so the sums are made in 32 bits, all channels
  // side by side; only the division needs 64.
  int first = 0;
#if defined(__SSE2__)
  // Channels 0 .. 3 in one register: the 16 x 16 bit products are put
  // together from their low and high halves.
  const auto product = [](const std::uint16_t* corner, std::uint32_t weight) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(corner));
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    return _mm_unpacklo_epi16(_mm_mullo_epi16(v, w), _mm_mulhi_epu16(v, w));
  };
  const __m128i sums = _mm_add_epi32(_mm_add_epi32(product(c0, f.weight[0]), product(c1, f.weight[1])),
                                     _mm_add_epi32(product(c2, f.weight[2]), product(c3, f.weight[3])));
  const __m128i inverse = _mm_set1_epi32(static_cast<int>(f.inverse));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sums, inverse), kInverseShift);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sums, 32), inverse), kInverseShift);
  // Quotients below 2^16 in 32-bit lanes 0 .. 3, then their low halves side by side.
  __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  q = _mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 1, 2, 0));
  q = _mm_shufflehi_epi16(q, _MM_SHUFFLE(3, 1, 2, 0));
  q = _mm_shuffle_epi32(q, _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), q);
  first = 4;
#endif
  for (int ch = first; ch < N; ++ch) {
    const std::uint32_t sum =
        f.weight[0] * c0[ch] + f.weight[1] * c1[ch] + f.weight[2] * c2[ch] + f.weight[3] * c3[ch];
    out[ch] = static_cast<std::uint16_t>((sum * f.inverse) >> kInverseShift);
  }
}

// The same from the weight table with a true division, for tables whose
// values may use all 16 bits (RGB tables).
template <int N>
inline void sankakuExact(const std::uint16_t* nodes, int r, int g, int b, std::uint16_t* out) {
  const Cell<N> cell(nodes, r, g, b);
  const TetraWeight& t = weightTables().table[cell.pb][cell.entry];
  for (int ch = 0; ch < N; ++ch) {
    std::uint64_t sum = 0;
    for (int c = 0; c < 8; ++c) sum += static_cast<std::uint64_t>(t.w[c]) * cell.base[Cell<N>::kOffset[c] + ch];
    out[ch] = static_cast<std::uint16_t>(sum / static_cast<std::uint64_t>(t.divisor));
  }
}

// Only K is written when onlyK: then planes need hold no more than K.
template <int N, bool onlyK>
int convertLine(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                int start) {
  if (!lut) return kLutConvertNull;
  constexpr int kWritten = onlyK ? 1 : N;
  std::uint16_t* out[kWritten];
  for (int ch = 0; ch < kWritten; ++ch) out[ch] = planes[ch] + start;
  std::uint16_t value[N] = {};
  int pr = -1, pg = -1, pb = -1;
  const std::uint16_t* nodes = lut->nodes.data();
  const WeightTables& tables = weightTables();
  for (int i = 0; i < count; ++i) {
    const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    if (r != pr || g != pg || b != pb) {
      sankaku<N>(tables, nodes, r, g, b, value);
      pr = r, pg = g, pb = b;
    }
    for (int ch = 0; ch < kWritten; ++ch) out[ch][i] = value[ch];
  }
  return 0;
}

}  // namespace

const TetraWeight& tetraWeight(int pr, int pg, int pb) { return weightTables().table[pb][pr + 17 * pg]; }

LutHandle OpenQOLutParam_OutCMYKW(const std::string& path, bool white, bool mono, int* error) {
  const int channels = white ? 5 : 4;
  const std::size_t dataBytes = static_cast<std::size_t>(kLutNodeCount) * channels * 2;
  auto fail = [error](int code) {
    if (error) *error = code;
    return LutHandle();
  };
  const auto bytes = readTableFile(path, kLutHeaderSize + dataBytes);
  if (!bytes) return fail(kLutOpenFailed);
  const auto header = readTableHeader(*bytes, kLutMagic);
  if (!header || header->kind != (white ? kLutKindCmykw : kLutKindCmyk) || header->second != 16)
    return fail(kLutBadHeader);
  if (bytes->size() < kLutHeaderSize + dataBytes) return fail(kLutShortData);

  auto lut = std::make_unique<_QO_LUT_PARAM>();
  lut->cmyk = !white;
  lut->cmykw = white;
  lut->mono = mono;
  lut->nodes.resize(static_cast<std::size_t>(kLutNodeCount) * channels);
  ByteReader r(std::span<const std::uint8_t>(*bytes).subspan(kLutHeaderSize));
  // Node values past full scale would index past the calibration tables.
  for (auto& v : lut->nodes) v = std::min(r.le16(), kLutFullScale);
  if (error) *error = 0;
  return lut;
}

LutHandle OpenQOLutParam_RGB8toCMYK16(std::span<const std::uint16_t* const> arrays, bool white, int* error) {
  const std::size_t channels = white ? 5 : 4;
  if (arrays.size() < channels || std::any_of(arrays.begin(), arrays.begin() + channels, [](auto* a) { return !a; })) {
    if (error) *error = kLutBadHeader;
    return nullptr;
  }
  auto lut = std::make_unique<_QO_LUT_PARAM>();
  lut->generated = true;
  lut->cmyk = !white;
  lut->cmykw = white;
  lut->nodes.resize(kLutNodeCount * channels);
  for (int n = 0; n < kLutNodeCount; ++n)
    for (std::size_t ch = 0; ch < channels; ++ch)
      lut->nodes[n * channels + ch] = std::min(arrays[ch][n], kLutFullScale);
  if (error) *error = 0;
  return lut;
}

int CloseQOLutParam(LutHandle& lut) {
  if (!lut) return kLutCloseNull;
  lut.reset();
  return 0;
}

void RGB8ToCMYK16_Sankaku(const _QO_LUT_PARAM& lut, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint16_t* out) {
  if (lut.rgb)
    sankakuExact<3>(lut.nodes.data(), r, g, b, out);
  else if (lut.cmykw)
    sankaku<5>(weightTables(), lut.nodes.data(), r, g, b, out);
  else
    sankaku<4>(weightTables(), lut.nodes.data(), r, g, b, out);
}

int QOLutRGB8toCMYK16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                      int start) {
  if (lut && lut->cmykw) {
    // A 5-channel table delivering only K, Y, C, M: convert and drop W.
    std::uint16_t value[5];
    const WeightTables& tables = weightTables();
    for (int i = 0; i < count; ++i) {
      sankaku<5>(tables, lut->nodes.data(), rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], value);
      for (int ch = 0; ch < 4; ++ch) planes[ch][start + i] = value[ch];
    }
    return 0;
  }
  return convertLine<4, false>(lut, rgb, planes, count, start);
}

int QOLutRGB8toCMYKW16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                       int start) {
  if (lut && !lut->cmykw) return QOLutRGB8toCMYK16(lut, rgb, planes, count, start);
  return convertLine<5, false>(lut, rgb, planes, count, start);
}

int QOLutRGB8toK16(const _QO_LUT_PARAM* lut, const std::uint8_t* rgb, std::uint16_t* const* planes, int count,
                   int start) {
  if (lut && lut->cmykw) return convertLine<5, true>(lut, rgb, planes, count, start);
  return convertLine<4, true>(lut, rgb, planes, count, start);
}

void rebuildLut(_QO_LUT_PARAM& lut, const NodeMap& map) {
  const int channels = lut.channels();
  const _QO_LUT_PARAM old = lut;
  std::uint16_t value[5];
  for (int i = 0; i < kLutGrid; ++i)
    for (int j = 0; j < kLutGrid; ++j)
      for (int k = 0; k < kLutGrid; ++k) {
        const auto in = map(i, j, k);
        RGB8ToCMYK16_Sankaku(old, in[0], in[1], in[2], value);
        std::copy(value, value + channels, lut.nodes.begin() + ((i * kLutGrid + j) * kLutGrid + k) * channels);
      }
}

}  // namespace vemra::pipeline
