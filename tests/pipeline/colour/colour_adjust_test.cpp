// Contrast, saturation and brightness: curve blends between file levels, the
// chroma curve's levels, grey colours left alone, and files that fail.
#include "pipeline/colour/colour_adjust.h"

#include <gtest/gtest.h>

#include "table_files.h"

namespace vemra::pipeline {
namespace {

using testing::header;
using testing::putLe16;
using testing::TempFolder;

// The lengths passed with these two strings, 20 and 19, count the closing zero.
constexpr char kImproveMagic[] = "Quolte Improve File";
constexpr char kChromaMagic[] = "Quolte Chroma File";

// Curve n of a file: value = base(n) + i.
std::vector<std::uint8_t> curves(std::vector<std::uint8_t> head, int count, int step) {
  for (int n = 0; n < count; ++n)
    for (int i = 0; i < 256; ++i) putLe16(head, static_cast<std::uint16_t>(n * step + i));
  return head;
}

TEST(Improve, ContrastBetweenLevelsBlendsTheNeighbouringCurves) {
  TempFolder dir("vemra-improve");
  const auto path = dir.write("t.qoia", curves(header(kImproveMagic, 20, 7, 10), 5, 100));
  struct Case {
    int level;
    int expectedAt0;
  };
  // Curves hold 0, 100, 200, 300, 400 (+ i); 25 is half 20 and half 30.
  for (const Case c : {Case{0, 0}, Case{10, 100}, Case{25, 250}, Case{33, 330}, Case{40, 400}, Case{5, 50}}) {
    int error = 0;
    auto improve = OpenQOImproveColorParam(path, c.level, &error);
    ASSERT_NE(improve, nullptr) << error;
    Curve256 curve;
    ASSERT_EQ(GetTable(improve.get(), curve), 0);
    // Level 33 is seven tenths of 300 and three tenths of 400, so 330. Every curve adds the same
    // i, so a blend made entry by entry keeps the 7 in the next check.
    EXPECT_EQ(curve[0], c.expectedAt0) << c.level;
    EXPECT_EQ(curve[7], c.expectedAt0 + 7) << c.level;
  }
}

TEST(Improve, FilesThatFailGiveTheirCodes) {
  TempFolder dir("vemra-improve");
  // Only the fifth curve loses a byte, and level 10 needs just the second one, so the failure
  // expected below shows that the whole file must be present.
  auto shortCurve = curves(header(kImproveMagic, 20, 7, 10), 5, 100);
  shortCurve.pop_back();
  struct Case {
    std::vector<std::uint8_t> bytes;
    int code;
  };
  const Case cases[] = {
      {curves(header(kImproveMagic, 20, 7, 9), 5, 0), kImproveBadHeader},
      {curves(header(kImproveMagic, 20, 6, 10), 5, 0), kImproveBadHeader},
      {curves(header("Quolte Improve Fil", 20, 7, 10), 5, 0), kImproveBadHeader},
      {shortCurve, kImproveShortCurve},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(OpenQOImproveColorParam(dir.write("t.qoia", c.bytes), 10, &error), nullptr);
    EXPECT_EQ(error, c.code);
  }
  int error = 0;
  EXPECT_EQ(OpenQOImproveColorParam(dir.file("none"), 10, &error), nullptr);
  EXPECT_EQ(error, kImproveOpenFailed);
}

TEST(Improve, CurveValuesPastFullScaleAreHeldAtTheLastNode) {
  std::vector<std::uint16_t> k(kLutNodeCount), zero(kLutNodeCount, 0);
  // The remainder keeps the ink values within 0 to 4080 while neighbouring nodes still differ, so
  // a lookup at a wrong node shows.
  for (int n = 0; n < kLutNodeCount; ++n) k[n] = static_cast<std::uint16_t>(n % 4081);
  const std::uint16_t* arrays[4] = {k.data(), zero.data(), zero.data(), zero.data()};
  int error = 0;
  auto lut = OpenQOLutParam_RGB8toCMYK16(arrays, false, &error);
  ASSERT_NE(lut, nullptr);
  Curve256 wild;
  wild.fill(0xFFFF);  // a file curve far above 1020
  ASSERT_EQ(QOAdjustLUT_KYCM(lut.get(), wild), 0);
  const std::uint16_t corner = k[kLutNodeCount - 1];
  // Every curve value is held at 1020, so each node takes the ink of the last one. A node holds
  // four inks side by side with K first, hence the factor 4.
  for (int n = 0; n < kLutNodeCount; n += 97) EXPECT_EQ(lut->nodes[static_cast<std::size_t>(n) * 4], corner);
  EXPECT_TRUE(lut->hasImprove);
  EXPECT_EQ(QOAdjustLUT_KYCM(nullptr, wild), kLutAdjustNull);
}

TEST(Chroma, LevelsBelowTenBlendTheIdentityWithLevelTen) {
  TempFolder dir("vemra-chroma");
  // Level-10 curve: 1000 everywhere; level 20: 2000 ...
  auto bytes = header(kChromaMagic, 19, 1, 0);
  // The file stores levels 10 to 40 only; level 0 is the identity 4 * i and has no curve in the
  // file.
  for (int n = 1; n <= 4; ++n)
    for (int i = 0; i < 256; ++i) putLe16(bytes, static_cast<std::uint16_t>(1000 * n));
  const auto path = dir.write("Vemra.qocp", bytes);
  Curve256 curve;
  ASSERT_EQ(OpenQocpFileAt(path, curve, 5), 0);
  EXPECT_EQ(curve[0], (0 * 5 + 5 * 1000) / 10);
  // Level 5 is half identity and half level 10: (2000 + 5000) / 10 = 700.
  EXPECT_EQ(curve[100], (400 * 5 + 5 * 1000) / 10);
  ASSERT_EQ(OpenQocpFileAt(path, curve, 0), 0);
  EXPECT_EQ(curve[100], 400);
  ASSERT_EQ(OpenQocpFileAt(path, curve, 35), 0);
  EXPECT_EQ(curve[9], 3500);
  EXPECT_EQ(OpenQocpFileAt(path, curve, 41), kChromaBadLevel);

  bytes[32] = 2;
  EXPECT_EQ(OpenQocpFileAt(dir.write("v2.qocp", bytes), curve, 10), kChromaBadHeader);
  // The good value goes back first, so that the next file fails by its length alone. The lost byte
  // belongs to level 40, yet a request for level 10 fails.
  bytes[32] = 1;
  bytes.resize(bytes.size() - 1);
  EXPECT_EQ(OpenQocpFileAt(dir.write("short.qocp", bytes), curve, 10), kChromaShortCurve);
  EXPECT_EQ(OpenQocpFileAt(dir.file("none"), curve, 10), kChromaOpenFailed);
}

TEST(Chroma, GreyIsNeverChangedAndColourMovesTowardsTheCurve) {
  Curve256 boost;
  // The curve starts at 400 instead of 0 and reaches its ceiling of 1020 at i = 155. The greys
  // below must come out as exactly 4 * v, without picking up that offset as colour.
  for (int i = 0; i < 256; ++i) boost[i] = static_cast<std::uint16_t>(std::min(1020, 4 * i + 400));
  for (int v : {0, 1, 77, 128, 254, 255}) EXPECT_EQ(AdjustChroma(v, v, v, boost), (std::array<int, 3>{4 * v, 4 * v, 4 * v}));
  // A muted red gains chroma: its channels spread further apart.
  const auto out = AdjustChroma(160, 110, 110, boost);
  EXPECT_GT(out[0] - out[1], 4 * (160 - 110));
  // The identity curve leaves colours where they are (within rounding).
  Curve256 identity;
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint16_t>(4 * i);
  const auto same = AdjustChroma(160, 110, 90, identity);
  EXPECT_NEAR(same[0], 640, 6);
  EXPECT_NEAR(same[1], 440, 6);
  EXPECT_NEAR(same[2], 360, 6);
}

TEST(ColourModels, RoundTripsAndTheRedHue) {
  for (const auto& rgb : {std::array<int, 3>{200, 40, 90}, {12, 250, 130}, {90, 90, 200}}) {
    const Lch lch = sRGB2LCH(rgb[0], rgb[1], rgb[2]);
    const auto back = LCH2sRGB10(lch);
    // This pair returns values at four times the input scale, so a tolerance of 4 is one 8-bit
    // step. The device pair below stays on the 8-bit scale.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], 4 * rgb[c], 4) << c;
    const Lch device = RGBtoLCH(rgb[0], rgb[1], rgb[2]);
    const auto again = LCHtoRGB(device);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(again[c], rgb[c], 1) << c;
  }
  EXPECT_DOUBLE_EQ(RGBtoLCH(255, 0, 0).H, 45);
  EXPECT_DOUBLE_EQ(RGBtoLCH(255, 255, 0).H, 105);
  // Hue is not wrapped back below 360: a touch of blue takes red from 45 to about 404.76, so code
  // using H must accept values past 360.
  EXPECT_DOUBLE_EQ(RGBtoLCH(255, 0, 1).H, 45 + 360 - 60.0 / 255);
  EXPECT_DOUBLE_EQ(RGBtoLCH(255, 255, 255).L, 100);
}

TEST(Brightness, RebuildsTheTableThroughTheCurves) {
  // Red is the outermost index, with 17 * 17 = 289 nodes for each of its values. As K is 16 times
  // red, a rebuilt K divided by 16 gives the red at which the old table was read.
  std::vector<std::uint16_t> k(kLutNodeCount), zero(kLutNodeCount, 0);
  // K = red node value x 16.
  for (int i = 0; i < 17; ++i)
    for (int n = 0; n < 289; ++n) k[i * 289 + n] = static_cast<std::uint16_t>(nodeValue(i) * 16);
  const std::uint16_t* arrays[4] = {k.data(), zero.data(), zero.data(), zero.data()};
  int error = 0;
  auto lut = OpenQOLutParam_RGB8toCMYK16(arrays, false, &error);
  ASSERT_NE(lut, nullptr);
  ASSERT_EQ(AdjustBrightness(lut.get(), false, 40), 0);
  // Level 40 is row 4: node 8 (128) moves to 163.013 -> 163.
  EXPECT_EQ(lut->nodes[8 * 289 * 4], 163 * 16);
  EXPECT_EQ(lut->nodes[16 * 289 * 4], 255 * 16);
  EXPECT_EQ(AdjustBrightness(nullptr, false, 1), kLutAdjustNull);
  // Both calls give the bad-level code and not kChromaOpenFailed, although the test makes no file
  // of that name. A null table is reported with this code too, unlike in AdjustBrightness.
  EXPECT_EQ(AdjustChromaWith(lut.get(), 41, "unused"), kChromaBadLevel);
  EXPECT_EQ(AdjustChromaWith(nullptr, 10, "unused"), kChromaBadLevel);
}

}  // namespace
}  // namespace vemra::pipeline
