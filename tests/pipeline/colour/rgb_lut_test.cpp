// RGB-to-RGB tables: kind checks, 8-bit trilinear conversion of an identity
// table, 16-bit tetrahedral conversion, and the rebuild through a curve with
// its depth checks.
#include "pipeline/colour/rgb_lut.h"

#include <gtest/gtest.h>

#include "table_files.h"

namespace vemra::pipeline {
namespace {

using testing::header;
using testing::putLe16;
using testing::TempFolder;

// An identity table: node (i, j, k) holds the node values of i, j and k.
std::vector<std::uint8_t> identity(std::uint32_t depth) {
  auto b = header("Quolte LUT File", 16, 1, depth);
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k)
        for (int n : {i, j, k}) {
          if (depth == 8)
            b.push_back(static_cast<std::uint8_t>(nodeValue(n)));
          else
            putLe16(b, static_cast<std::uint16_t>(nodeValue(n) * 257));
        }
  return b;
}

TEST(RgbLut, EightBitIdentityPassesColoursThrough) {
  TempFolder dir("vemra-rgblut");
  for (bool weights : {false, true}) {
    int error = 0;
    auto lut = OpenQOLutParam(dir.write("id8.qol", identity(8)), weights, &error);
    ASSERT_NE(lut, nullptr) << error;
    std::vector<std::uint8_t> in, out;
    for (int v = 0; v < 256; ++v) in.insert(in.end(), {static_cast<std::uint8_t>(v), 7, 255});
    out.resize(in.size());
    ASSERT_EQ(QOLut(lut.get(), in.data(), out.data(), 256), 0);
    for (int v = 0; v < 256; ++v) {
      EXPECT_NEAR(out[3 * v], v, 1) << v;  // the last cell's 15 steps round down by at most one
      EXPECT_EQ(out[3 * v + 1], 7);
      EXPECT_EQ(out[3 * v + 2], 255);
    }
    EXPECT_EQ(out[3 * 255], 255);
  }
}

TEST(RgbLut, KindsDepthsAndHandlesAreChecked) {
  TempFolder dir("vemra-rgblut");
  int error = 0;
  EXPECT_EQ(OpenQOLutParam(dir.write("k2.qol", header("Quolte LUT File", 16, 2, 16)), false, &error), nullptr);
  EXPECT_EQ(error, kLutBadHeader);
  EXPECT_EQ(OpenQOLutParam(dir.write("d12.qol", header("Quolte LUT File", 16, 1, 12)), false, &error), nullptr);
  EXPECT_EQ(error, kLutBadHeader);
  auto cut = identity(16);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(OpenQOLutParam(dir.write("cut.qol", cut), false, &error), nullptr);
  EXPECT_EQ(error, kLutShortData);
  std::uint8_t px[3] = {1, 2, 3};
  EXPECT_EQ(QOLut(nullptr, px, px, 1), kRgbLutNull);
  auto sixteen = OpenQOLutParam(dir.write("id16.qol", identity(16)), false, &error);
  ASSERT_NE(sixteen, nullptr);
  EXPECT_EQ(QOLut(sixteen.get(), px, px, 1), kRgbLutNull);  // QOLut is for 8-bit tables
  auto eight = OpenQOLutParam(dir.write("id8.qol", identity(8)), false, &error);
  ASSERT_NE(eight, nullptr);
  eight->generated = true;
  EXPECT_EQ(QOLut(eight.get(), px, px, 1), kRgbLutGenerated);
}

TEST(RgbLut, SixteenBitTablesInterpolateAndRebuildThroughCurves) {
  TempFolder dir("vemra-rgblut");
  int error = 0;
  auto lut = OpenQOLutParam(dir.write("id16.qol", identity(16)), false, &error);
  ASSERT_NE(lut, nullptr);
  std::uint16_t out[3];
  RGB8ToRGB16_Sankaku(*lut, 255, 128, 17, out);
  EXPECT_EQ(out[0], 65535);
  EXPECT_EQ(out[1], 128 * 257);
  EXPECT_NEAR(out[2], 17 * 257, 1);

  std::array<std::uint16_t, 256> curve;
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<std::uint16_t>(i * 257);
  EXPECT_EQ(QOAdjustLUT(lut.get(), curve, 10), kRgbLutCurveDepth);
  lut->bitDepth = 10;
  EXPECT_EQ(QOAdjustLUT(lut.get(), curve, 10), 0);  // depth 10: divisor 4
  lut->bitDepth = 8;
  EXPECT_EQ(QOAdjustLUT(lut.get(), curve, 8), kRgbLutCurveKind);
  lut = OpenQOLutParam(dir.file("id16.qol"), false, &error);
  const auto before = lut->nodes;
  ASSERT_EQ(QOAdjustLUT(lut.get(), curve, 16), 0);
  EXPECT_EQ(lut->nodes, before);  // the identity curve keeps the table
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<std::uint16_t>((255 - i) * 257);
  ASSERT_EQ(QOAdjustLUT(lut.get(), curve, 16), 0);
  RGB8ToRGB16_Sankaku(*lut, 0, 255, 128, out);
  EXPECT_EQ(out[0], 65535);  // an inverting curve swaps the ends
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(QOAdjustLUT(nullptr, curve, 16), kLutAdjustNull);
}

}  // namespace
}  // namespace vemra::pipeline
