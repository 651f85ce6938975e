// The preview colour tables and routines: the known points of every curve
// and of the colour grid, hashes that pin the completed tables, and the rules
// of the routines (white without ink, ink without white, the grid cap, the
// show-white and no-white forms).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "printfile/preview_colour.h"

namespace vemra::printfile {
namespace {

// One FNV-1a round over v as eight bytes, lowest byte first: XOR the byte in, then multiply,
// wrapping modulo 2^64. The XOR must come before the multiply, and all eight bytes count even when
// v is small; changing either alters every pinned hash.
std::uint64_t fnv(std::uint64_t h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 1099511628211ull;
  }
  return h;
}
// Chains fnv through the values in order, so two swapped entries change the result as surely as a
// wrong one. Each value is widened to 64 bits first, so a table's element type can change without
// touching its hash as long as its values stay the same and none is negative.
template <typename Range>
std::uint64_t hashOf(const Range& values) {
  std::uint64_t h = 14695981039346656037ull;
  for (const auto v : values) h = fnv(h, static_cast<std::uint64_t>(v));
  return h;
}

// The curve is held by reference, so a row reads the library's own table. The four amounts are its
// values at indices 1, 8, 16 and 32; the hash covers every entry.
struct CurveRow {
  const char* name;
  const ToneCurve& curve;
  int at1, at8, at16, at32;
  std::uint64_t hash;
};

const std::vector<CurveRow>& curveRows() {
  static const std::vector<CurveRow> rows = {
      {"CalK2", CalK2, 4, 32, 64, 128, 0x6cd68fa7abe7eb1aull},
      {"CalC", CalC, 9, 71, 131, 200, 0xd278828e31b951a7ull},
      {"CalM", CalM, 10, 76, 134, 203, 0xcd09c09ddb4521cfull},
      {"CalY", CalY, 11, 75, 127, 199, 0x73c5ecc6311014c8ull},
      {"CalM2", CalM2, 6, 49, 102, 182, 0xc3fe303647ef9bd7ull},
      {"CalY2", CalY2, 9, 66, 120, 193, 0x1a57796028f9a75aull},
      {"CalW", CalW, 17, 100, 149, 200, 0x3fd26ca73a0f6904ull},
      {"CalK3", CalK3, 2, 18, 36, 76, 0x8ad37a7401407da4ull},
      {"CalC3", CalC3, 12, 87, 147, 211, 0x627ac30e09bb7310ull},
      {"CalY3", CalY3, 11, 95, 182, 226, 0xecbc53dec6f43187ull},
      {"CalY4", CalY4, 26, 140, 191, 226, 0x04ceb52684fe9843ull},
      {"CalK_HR", CalK_HR, 7, 54, 104, 180, 0xf8225f5ccb7cbfb5ull},
      {"CalM_HR", CalM_HR, 12, 84, 142, 210, 0x5a678c4cbab8a6fdull},
      {"CalY_HR", CalY_HR, 11, 75, 127, 199, 0x73c5ecc6311014c8ull},
      {"CalW2", CalW2, 23, 155, 204, 234, 0x16f4b0fbebf9b34eull},
  };
  return rows;
}

// The points and the hash complement each other: a changed hash only says that some entry moved,
// while the points and the rise check name the place. Equal neighbours are allowed, a drop is not.
TEST(PreviewTables, CurvesKeepTheirKnownPointsAndRise) {
  for (const auto& r : curveRows()) {
    const ToneCurve& c = r.curve;
    EXPECT_EQ(c[0], 0) << r.name;
    EXPECT_EQ(c[1], r.at1) << r.name;
    EXPECT_EQ(c[8], r.at8) << r.name;
    EXPECT_EQ(c[16], r.at16) << r.name;
    EXPECT_EQ(c[32], r.at32) << r.name;
    EXPECT_EQ(c[64], 255) << r.name;
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_LE(c[i - 1], c[i]) << r.name << " at " << i;
    EXPECT_EQ(hashOf(c), r.hash) << r.name;
  }
  // The loop stops at 63 because the straight line would give 4 * 64 = 256 there, and the last
  // entry holds 255.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(CalK2[static_cast<std::size_t>(i)], 4 * i);
}

TEST(PreviewTables, ColourGridKeepsItsKnownPoints) {
  struct GridRow {
    int c, m, y;
    std::array<int, 3> rgb;
  };
  const ColourGrid& grid = ViewerColorTable();
  for (const GridRow& r : {GridRow{0, 0, 0, {255, 255, 255}}, GridRow{32, 0, 0, {75, 210, 255}},
                           GridRow{0, 32, 0, {250, 15, 255}}, GridRow{0, 0, 32, {255, 255, 42}},
                           GridRow{32, 32, 0, {42, 0, 255}}, GridRow{0, 32, 32, {255, 39, 4}},
                           GridRow{32, 0, 32, {16, 255, 107}}, GridRow{16, 16, 16, {63, 63, 63}},
                           GridRow{32, 32, 32, {0, 0, 0}}, GridRow{8, 0, 0, {140, 205, 255}}}) {
    // Yellow varies fastest, then magenta (33 entries), then cyan (33 * 33 = 1089), with three
    // values an entry. (32, 0, 0) is entry 34848, so its red sits at 104544. The grid stores red,
    // green, blue, the reverse of the order in which the routines write.
    const std::size_t at = static_cast<std::size_t>(r.c * 1089 + r.m * 33 + r.y) * 3;
    EXPECT_EQ((std::array<int, 3>{grid[at], grid[at + 1], grid[at + 2]}), r.rgb) << r.c << "," << r.m << "," << r.y;
  }
  EXPECT_EQ(hashOf(grid), 0xff5d596159a7908bull);
  // Along the grey axis the grid darkens step by step.
  for (int s = 1; s < kGridSteps; ++s) {
    // Only the sum of the three channels has to fall at each step; a single channel may stay level
    // or rise.
    const std::size_t at = static_cast<std::size_t>(s * 1089 + s * 33 + s) * 3;
    const std::size_t before = static_cast<std::size_t>((s - 1) * 1089 + (s - 1) * 33 + (s - 1)) * 3;
    EXPECT_LT(grid[at] + grid[at + 1] + grid[at + 2], grid[before] + grid[before + 1] + grid[before + 2]) << s;
  }
}

TEST(PreviewTables, Power105Curve) {
  // The first eight entries fit 255 * (i / 255)^1.05 rounded down: entry 5 gives 4.1 and entry 6
  // gives 4.97, so 4 appears twice.
  const auto& p = Pow105Table();
  EXPECT_EQ((std::vector<int>(p.begin(), p.begin() + 8)), (std::vector<int>{0, 0, 1, 2, 3, 4, 4, 5}));
  EXPECT_EQ((std::vector<int>(p.end() - 4, p.end())), (std::vector<int>{251, 252, 253, 255}));
  EXPECT_EQ(hashOf(p), 0x84f29a327a33407bull);
}

// One pixel through a routine: b, g, r, a.
using Pixel = std::array<int, 4>;
// The ink is cyan, magenta, yellow, black. A null white means there is no white plane, which is
// not the same as a plane whose amount is 0. The show-white flag stays false, since that mode
// writes three bytes a pixel and would leave the alpha unset.
Pixel pixel(PreviewColour::Routine routine, std::array<std::uint8_t, 4> ink, const std::uint8_t* white,
            std::uint32_t background = 0) {
  std::array<std::uint8_t, 4> out{};
  routine(out.data(), ink.data(), white, 1, false, background);
  return {out[0], out[1], out[2], out[3]};
}

// MatQuickColor_WCMY_HR is kept out of this list because its alpha comes from two curves, CalW and
// CalW2, so the tests check it by itself.
const std::array<std::pair<const char*, PreviewColour::Routine>, 5> kWhiteForms = {{
    {"AdvancedCM", MatQuickColor_AdvancedCM},
    {"AdvancedCM_HR", MatQuickColor_AdvancedCM_HR},
    {"WCMY", MatQuickColor_AdvancedCM_WCMY},
    {"WCMY_HR", MatQuickColor_AdvancedCM_WCMY_HR},
    {"NoBKS", MatQuickColor_AdvancedCM_NoBKS},
}};

TEST(PreviewRoutines, WhiteWithoutInkShowsTheWhiteAlone) {
  for (const std::uint8_t white : {std::uint8_t{0}, std::uint8_t{20}, std::uint8_t{64}}) {
    for (const auto& [name, routine] : kWhiteForms) {
      EXPECT_EQ(pixel(routine, {0, 0, 0, 0}, &white), (Pixel{255, 255, 255, CalW[white]})) << name;
    }
    // Mean of the two curves in whole numbers: 0 for no white and (255 + 255) / 2 = 255 for full
    // white.
    const int e = (CalW2[white] + CalW[white]) / 2;
    EXPECT_EQ(pixel(MatQuickColor_WCMY_HR, {0, 0, 0, 0}, &white), (Pixel{255, 255, 255, e}));
  }
}

TEST(PreviewRoutines, InkWithoutWhiteUnderItIsNotShown) {
  // A white plane is present here and holds 0, so the ink has nothing to sit on. With a null plane
  // the same routine gives ink an alpha of its own.
  const std::uint8_t none = 0;
  for (const auto& [name, routine] : kWhiteForms) EXPECT_EQ(pixel(routine, {30, 10, 5, 0}, &none)[3], 0) << name;
  EXPECT_EQ(pixel(MatQuickColor_AdvancedCM, {30, 10, 5, 0}, &none), (Pixel{255, 255, 255, 0}));
  EXPECT_EQ(pixel(MatQuickColor_WCMY_HR, {30, 10, 5, 0}, &none)[3], 0);
}

// Amounts run to 64, so 65 is the first one past the end and 200 lies far beyond; both must give
// the same pixel. In the case without white, 45 * 255 / 180 = 63.75 counts as 63, which makes
// green 192, and red is 255 - 180 = 75 on white but 0 once the alpha carries the coverage.
TEST(PreviewRoutines, InkSumsPastFullCoverageTakeTheLastGridPoint) {
  const std::uint8_t full = 64;
  // Cyan alone at the last grid point: (75, 210, 255) on white.
  for (const std::uint8_t cyan : {std::uint8_t{65}, std::uint8_t{200}}) {
    EXPECT_EQ(pixel(MatQuickColor_AdvancedCM, {cyan, 0, 0, 0}, &full), (Pixel{255, 210, 75, 255}));
    EXPECT_EQ(pixel(MatQuickColor_AdvancedCM_WCMY, {cyan, 0, 0, 0}, &full), (Pixel{255, 210, 75, 255}));
    // Coverage alpha 180 = 255 - 75; green 255 - 45 x 255 / 180.
    EXPECT_EQ(pixel(MatQuickColor_AdvancedCM, {cyan, 0, 0, 0}, nullptr), (Pixel{255, 192, 0, 180}));
  }
  // Black past full coverage adds 64 to every axis: the black grid point.
  EXPECT_EQ(pixel(MatQuickColor_AdvancedCM_WCMY, {0, 0, 0, 65}, &full), (Pixel{0, 0, 0, 255}));
  // Without white: every axis past 64 is the black grid point, fully covered.
  EXPECT_EQ(pixel(MatQuickColor_AdvancedCM_HR, {1, 1, 1, 255}, nullptr), (Pixel{0, 0, 0, 255}));
  // White amounts past full coverage count as full (no read past the curve).
  const std::uint8_t tooMuch = 200;
  EXPECT_EQ(pixel(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, &tooMuch), (Pixel{255, 255, 255, 255}));
}

// Both pixels have the same ink and the default background 0; only the white amount differs. The
// sums leave out alpha, so it is the colour itself that must get darker.
TEST(PreviewRoutines, WeakWhiteDarkensTheCompositeTowardTheGarment) {
  const std::uint8_t weak = 1, full = 64;
  const Pixel onWeak = pixel(MatQuickColor_AdvancedCM_WCMY, {10, 0, 0, 0}, &weak);
  const Pixel onFull = pixel(MatQuickColor_AdvancedCM_WCMY, {10, 0, 0, 0}, &full);
  EXPECT_LT(onWeak[0] + onWeak[1] + onWeak[2], onFull[0] + onFull[1] + onFull[2]);
  // The no-black-separation form scales magenta and yellow by 0.9.
  EXPECT_NE(pixel(MatQuickColor_AdvancedCM_NoBKS, {0, 40, 40, 0}, &full),
            pixel(MatQuickColor_AdvancedCM_WCMY, {0, 40, 40, 0}, &full));
}

// The three pixels cover full, no and partial white. Each channel moves from the background toward
// 255 by CalW / 255, in whole numbers: at amount 16, where CalW is 149, blue 0x33 would become 51
// + 149 * 204 / 255 = 170. The 0xAA fill shows that exactly nine of the twelve bytes are written,
// blue first.
TEST(PreviewRoutines, ShowWhiteWritesThreeBytesOfTheLightenedBackground) {
  const std::array<std::uint8_t, 3> white = {64, 0, 20};
  const std::array<std::uint8_t, 12> ink{};
  const std::uint32_t background = 0x336699;  // red 0x99, green 0x66, blue 0x33
  for (const auto& [name, routine] : kWhiteForms) {
    std::array<std::uint8_t, 12> out;
    out.fill(0xAA);
    routine(out.data(), ink.data(), white.data(), 3, true, background);
    const int w = CalW[20];
    const std::array<std::uint8_t, 12> expected = {
        255, 255, 255, 0x33, 0x66, 0x99,
        static_cast<std::uint8_t>(0x33 + w * (255 - 0x33) / 255), static_cast<std::uint8_t>(0x66 + w * (255 - 0x66) / 255),
        static_cast<std::uint8_t>(0x99 + w * (255 - 0x99) / 255), 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(out, expected) << name;
  }
  std::array<std::uint8_t, 12> out;
  out.fill(0xAA);
  // This form takes neither white nor background and writes four bytes a pixel even with the
  // show-white flag set, so all twelve 0xAA bytes must turn to 0.
  MatQuickColor_NoWhite(out.data(), ink.data(), 3, true);
  EXPECT_EQ(out, (std::array<std::uint8_t, 12>{}));  // nothing shown, all transparent
}

TEST(PreviewRoutines, TwoCurveFormMultipliesOverTheLightenedBackground) {
  const std::uint8_t full = 64;
  // Full white lightens any background to white: the colour of the grid on white.
  const Pixel p = pixel(MatQuickColor_WCMY_HR, {100, 0, 0, 0}, &full, 0x000000);
  // Both curves end at 255, so alpha is 255 here and dark() reduces to 255 - channel.
  const int alpha = (CalW[64] + CalW2[64]) / 2;
  EXPECT_EQ(p[3], alpha);
  // The cyan axis index caps at 32: the entry (75, 210, 255).
  const auto dark = [&](int channel) { return std::min(255, (255 - channel) * 255 / alpha); };
  // Worked through, dark() gives 0, 45 and 180 for blue, green and red, so the pixel is 255, 210,
  // 75: the grid colour unchanged. The factor 255 in each line is the background after full white
  // has lightened it, and the 0.5 rounds to nearest.
  EXPECT_EQ(p[0], static_cast<int>((255 - dark(255)) * 255 / 255.0 + 0.5));
  EXPECT_EQ(p[1], static_cast<int>((255 - dark(210)) * 255 / 255.0 + 0.5));
  EXPECT_EQ(p[2], static_cast<int>((255 - dark(75)) * 255 / 255.0 + 0.5));
}

}  // namespace
}  // namespace vemra::printfile
