// Transparency colour: the ramp's fixed points, colour removed at the colour
// and barely at the edge, and pure white ending with no white for each type.
#include "pipeline/colour/trans_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace vemra::pipeline {
namespace {

TEST(TransRamp, FixedPoints) {
  const std::pair<int, int> points[] = {{0, 0},     {19, 54},   {32, 87},   {48, 122},  {64, 151},  {128, 225},
                                        {208, 253}, {217, 253}, {218, 254}, {255, 254}};
  for (auto [i, v] : points) EXPECT_EQ(iTRANS_TABLE[i], v) << i;
  for (int i = 1; i < 256; ++i) EXPECT_GE(iTRANS_TABLE[i], iTRANS_TABLE[i - 1]);
}

// One pixel through QOTransColor with all colour planes at 4080 and W as given.
struct Pixel {
  std::array<std::uint16_t, 5> planes;
  std::array<std::uint16_t, 5> run(_TRANS_COLOR_PARAM& h, std::array<std::uint8_t, 3> rgb) {
    std::uint16_t* p[5] = {&planes[0], &planes[1], &planes[2], &planes[3], &planes[4]};
    QOSetRGBData_TransColor(&h, rgb.data());
    EXPECT_EQ(QOTransColor(&h, p, 1, 0), 0);
    return planes;
  }
};

TEST(TransColour, APixelAtTheColourLosesAllColourAndOneAtTheEdgeAlmostNone) {
  int error = 0;
  // Colour (10, 20, 30): R in the low byte; tolerance 10 (inner radius squared 100).
  auto h = OpenQOTransColorParam(true, 0x1E140A, 10, 0, 1, false, 3, &error);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->outer, 30 * 30);
  auto at = Pixel{{4080, 4080, 4080, 4080, 0}}.run(*h, {10, 20, 30});
  EXPECT_EQ(at[0], 0);
  EXPECT_EQ(at[3], 0);
  EXPECT_EQ(at[4], 4080);  // white type 3 without tables: full white
  // Distance squared 99: index 252, ramp 254: almost nothing removed.
  auto edge = Pixel{{4080, 4080, 4080, 4080, 0}}.run(*h, {10 + 9, 20 + 3, 30 + 3});
  EXPECT_EQ(edge[0], 4080 * 254 / 255);
  auto outside = Pixel{{4080, 4080, 4080, 4080, 0}}.run(*h, {40, 20, 30});
  EXPECT_EQ(outside[0], 4080);
}

TEST(TransColour, PureWhiteEndsWithNoWhiteForEveryType) {
  CalibrationTable rest;
  rest.fill(30000);  // a table that would give white even at 0
  for (bool enabled : {false, true})
    for (int type : {1, 2, 3}) {
      int error = 0;
      auto h = OpenQOTransColorParam(enabled, 0x000000, 5, 0, 1, false, type, &error);
      SetWhiteCalibrationTable(h.get(), &rest, &rest);
      auto white = Pixel{{0, 0, 0, 0, 2000}}.run(*h, {255, 255, 255});
      EXPECT_EQ(white[4], 0) << enabled << " " << type;
      auto colour = Pixel{{0, 0, 0, 0, 2000}}.run(*h, {200, 100, 50});
      const std::uint16_t expected = enabled ? 30000 : (type == 3 ? 4080 : 2000);
      EXPECT_EQ(colour[4], expected) << enabled << " " << type;
    }
}

TEST(TransColour, WhiteShapedByTheOuterRampAndCopiedLines) {
  int error = 0;
  auto h = OpenQOTransColorParam(true, 0x000000, 4, 0, 2, true, 3, &error);
  std::array<std::uint8_t, 6> rgb{0, 0, 0, 200, 200, 200};
  ASSERT_EQ(QOSetRGBData_TransColor(h.get(), rgb.data()), 0);
  rgb.fill(99);  // the caller changes its line: the handle kept its own copy
  std::uint16_t k[2] = {1, 1}, w[2] = {60000, 60000};
  std::uint16_t* planes[5] = {k, k, k, k, w};
  ASSERT_EQ(QOTransColor_White(h.get(), planes, 2, 0), 0);
  EXPECT_EQ(w[0], 0);       // at the colour: ramp 0
  EXPECT_EQ(w[1], 60000);   // far away: untouched
  EXPECT_EQ(QOTransColor(nullptr, planes, 1, 0), kTransColorNull);
  EXPECT_EQ(QOTransColor_Only255Whtie(nullptr, planes, 1, 0), kTransColorOnly255Null);
  EXPECT_EQ(QOSetRGBData_TransColor(nullptr, rgb.data()), kTransColorSetNull);
}

// The one-pass white of a job without transparency colour against the three
// passes it stands for, for every white type, with and without the 255 rule
// and without a line.
TEST(TransColour, OnePassWhiteMatchesTheStepsItReplaces) {
  CalibrationTable table;
  for (int i = 0; i < kCalibrationEntries; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(900 + 13 * i);
  const std::uint8_t rgb[] = {255, 255, 255, 254, 255, 255, 0, 0, 0, 12, 200, 90, 255, 255, 255, 40, 40, 40};
  const std::uint16_t lutWhite[] = {0, 4080, 0, 2000, 4080, 5000};
  constexpr int kCount = 6;
  for (int type = 1; type <= 3; ++type)
    for (const bool only255 : {false, true})
      for (const bool withLine : {true, false}) {
        int error = 0;
        auto h = OpenQOTransColorParam(false, 0, 10, 0, kCount, false, type, &error);
        ASSERT_NE(h, nullptr);
        QOSetRGBData_TransColor(h.get(), withLine ? rgb : nullptr);
        std::array<std::uint16_t, kCount> steps{}, onePass{};
        std::copy(std::begin(lutWhite), std::end(lutWhite), steps.begin());
        onePass = steps;
        // With the transparency colour off, K, Y, C, M are not touched.
        std::array<std::uint16_t, kCount> spare{};
        std::uint16_t* stepPlanes[5] = {spare.data(), spare.data(), spare.data(), spare.data(), steps.data()};
        std::uint16_t* onePassPlanes[5] = {spare.data(), spare.data(), spare.data(), spare.data(), onePass.data()};
        ASSERT_EQ(QOTransColor(h.get(), stepPlanes, kCount, 0), 0);
        for (auto& w : steps)
          if (w != 0) w = table[std::min<std::uint16_t>(w, 4080)];
        if (only255) {
          ASSERT_EQ(QOTransColor_Only255Whtie(h.get(), stepPlanes, kCount, 0), 0);
        }
        ASSERT_EQ(QOTransColorOff_CalibrateWhite(h.get(), table, only255, onePassPlanes, kCount, 0), 0);
        EXPECT_EQ(onePass, steps) << "type " << type << " only255 " << only255 << " line " << withLine;
      }
  int error = 0;
  auto on = OpenQOTransColorParam(true, 0, 10, 0, 1, false, 2, &error);
  std::uint16_t w = 1;
  std::uint16_t* planes[5] = {&w, &w, &w, &w, &w};
  EXPECT_EQ(QOTransColorOff_CalibrateWhite(on.get(), table, false, planes, 1, 0), kTransColorNull);
}

}  // namespace
}  // namespace vemra::pipeline
