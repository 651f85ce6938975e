// White tables: file names by index, parsing, blending by lightness and hue,
// and the checked edges (equal breakpoints, the last hue sector, 254 grey).
#include "pipeline/colour/white_table.h"

#include <gtest/gtest.h>

#include "pipeline/scoped_variable.h"
#include "table_files.h"

namespace vemra::pipeline {
namespace {

TEST(WhiteTableNames, ByIndexResolutionAndEco) {
  struct Case {
    int index, h;
    bool eco;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, false, ""},
      {1, 0, false, "Vemra.qow5"},
      {5, 0, true, "Vemra.qow5"},
      {6, 0, false, "Vemra.qow6"},
      {8, 0, false, "Vemra.qow8"},
      {13, 0, false, "Vemra.qow9"},
      {3, 3, false, "Vemra_HR.qow5"},
      {3, 3, true, "Vemra_HR_ECO.qow3"},
      {12, 3, true, "Vemra_HR_ECO.qow9"},
      {14, 3, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(whiteTableFileName(c.index, c.h, c.eco), c.name) << c.index;
}

std::string row(int l, int grey, int hue0, int hueRest) {
  std::string s = std::to_string(l) + "," + std::to_string(grey) + "," + std::to_string(hue0);
  for (int i = 1; i < 12; ++i) s += "," + std::to_string(hueRest);
  return s + "\n";
}

TEST(WhiteTable, BlendsByLightnessAndHue) {
  std::vector<WhiteTableRow> rows;
  ASSERT_TRUE(parseWhiteTable("header\n" + row(0, 100, 100, 100) + row(200, 50, 150, 50), rows));
  ASSERT_EQ(rows.size(), 2u);
  // Grey 100: lightness 100, half-way: grey value 75.
  EXPECT_EQ(whiteFactor(rows, 100, 100, 100), 75);
  // Pure red at hue 45 (sector 0): chroma 255, lightness 127: hue value 100 + (150 - 100) x 127 / 200.
  EXPECT_EQ(whiteFactor(rows, 255, 0, 0), 100 + 50 * 127 / 200);
  // Lightness past the last breakpoint: the last row.
  EXPECT_EQ(whiteFactor(rows, 255, 255, 250), 50);
  // Hue just under 405 (red with a little blue) blends sector 11 with the first value again.
  EXPECT_GE(whiteFactor(rows, 255, 0, 1), 100);
}

TEST(WhiteTable, EqualBreakpointsAndBadTextAreHandled) {
  std::vector<WhiteTableRow> rows;
  ASSERT_TRUE(parseWhiteTable("h\n" + row(100, 40, 40, 40) + row(100, 80, 80, 80), rows));
  EXPECT_EQ(whiteFactor(rows, 100, 100, 100), 80);  // no division by a zero interval
  EXPECT_FALSE(parseWhiteTable("only a header\n", rows));
  EXPECT_FALSE(parseWhiteTable("h\n1,2,3\n", rows));
  EXPECT_FALSE(parseWhiteTable("h\n" + row(0, 1, 1, 1).substr(2), rows));
}

TEST(WhiteTable, ScalesWhiteAndLeaves254Alone) {
  testing::TempFolder dir("vemra-qow");
  int error = 0;
  auto h = OpenQOW400ParamAt(dir.write("t.qow", "h\n" + row(0, 50, 50, 50) + row(255, 50, 50, 50)), 3, 0, &error);
  ASSERT_NE(h, nullptr) << error;
  const std::uint8_t rgb[] = {10, 20, 30, 254, 254, 254, 10, 20, 30};
  std::uint16_t w[3] = {60000, 60000, 1000};
  ASSERT_EQ(QOW400(h.get(), rgb, w, 3), 0);
  EXPECT_EQ(w[0], 30000);
  EXPECT_EQ(w[1], 60000);
  EXPECT_EQ(w[2], 500);  // from the cache
  EXPECT_EQ(OpenQOW400Param(3, 0, 0, 0, false, &error), nullptr);
  EXPECT_EQ(error, kWhiteTableOpenFailed);
  EXPECT_EQ(QOW400(nullptr, rgb, w, 1), kWhiteTableNull);
}

// A table of 100 everywhere takes the short way; it must give what the
// per-colour factors give, full-scale clamp and skipped 254 grey included.
TEST(WhiteTable, NeutralTableGivesTheFactorPath) {
  testing::TempFolder dir("vemra-qow-neutral");
  int error = 0;
  const std::string path = dir.write("n.qow", "h\n" + row(0, 100, 100, 100) + row(128, 100, 100, 100) +
                                                row(255, 100, 100, 100));
  auto quick = OpenQOW400ParamAt(path, 0, 0, &error);
  auto full = OpenQOW400ParamAt(path, 0, 0, &error);
  ASSERT_NE(quick, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(quick->neutral);
  full->neutral = false;
  full->cache.reset(static_cast<std::uint16_t*>(std::calloc(std::size_t{1} << 24, sizeof(std::uint16_t))));
  ASSERT_NE(full->cache, nullptr);
  constexpr int kPixels = 4096;
  std::vector<std::uint8_t> rgb(3 * kPixels);
  std::vector<std::uint16_t> a(kPixels), b(kPixels);
  std::uint32_t seed = 7;
  for (int i = 0; i < kPixels; ++i) {
    seed = seed * 214013u + 2531011u;
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<std::uint8_t>(seed >> (8 + 8 * c));
    if (i % 17 == 0) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 254;
    a[i] = b[i] = static_cast<std::uint16_t>(seed >> 16);  // above full scale too
  }
  ASSERT_EQ(QOW400(quick.get(), rgb.data(), a.data(), kPixels), 0);
  ASSERT_EQ(QOW400(full.get(), rgb.data(), b.data(), kPixels), 0);
  EXPECT_EQ(a, b);
  // One value off 100 is no longer neutral.
  auto skewed = OpenQOW400ParamAt(dir.write("s.qow", "h\n" + row(0, 100, 100, 100) + row(255, 100, 101, 100)), 0,
                                  0, &error);
  ASSERT_NE(skewed, nullptr);
  EXPECT_FALSE(skewed->neutral);
}

TEST(OlderWhiteTable, OneFilePerResolution) {
  testing::TempFolder dir("vemra-qow800");
  const vemra::testing::ScopedVariable driver("VEMRA_DRIVER_DIR", dir.file("") + "/");
  int error = 0;
  EXPECT_EQ(OpenQOW800Param(4, 0, 0, &error), nullptr);
  EXPECT_EQ(error, kWhiteTableOpenFailed);
  dir.write("Vemra_HR.qow", "h\n" + row(0, 20, 20, 20));
  auto h = OpenQOW800Param(1, 0, 3, &error);
  ASSERT_NE(h, nullptr);
  const std::uint8_t rgb[3] = {1, 2, 3};
  std::uint16_t w = 1000;
  ASSERT_EQ(QOW800(h.get(), rgb, &w, 1), 0);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(CloseQOW800Param(h), 0);
  EXPECT_EQ(CloseQOW800Param(h), kWhiteTableCloseNull);
}

}  // namespace
}  // namespace vemra::pipeline
