// Ordered dither: where each plane's walk starts on a page line, the
// threshold comparison, two thresholds per pixel at 1200 dpi, packing.
#include <gtest/gtest.h>

#include "halftoning_fixture.h"
#include "pipeline/halftone/ordered_dither.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

using testing::PlaneRows;
using testing::levelAt;

TEST(OrderedDither, StartsEachPageLineWhereTheTileRepetitionPutsIt) {
  const auto block = DitherParam::open(0);
  struct Case {
    int plane, line, row, offset;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {1, 0, 0, 0},  {2, 0, 0, 0},  {3, 0, 0, 0},  {4, 0, 0, 0},
      {0, 12, 0, 12},   // black: the second tile row starts 24 - 12 along
      {0, 13, 1, 12},  {0, 24, 0, 0},
      {2, 4, 0, 52},    // cyan: 68 - 16
      {3, 4, 0, 16},    // magenta: 68 - 52
      {2, 9, 1, 36},   {1, 16, 0, 0},
  };
  for (const auto& c : cases) {
    const auto [row, offset] = block->startOf(c.plane, c.line);
    EXPECT_EQ(row, c.row) << c.plane << " line " << c.line;
    EXPECT_EQ(offset, c.offset) << c.plane << " line " << c.line;
  }
}

TEST(OrderedDither, DotWhereTheThresholdLiesBelowTheHighByte) {
  const auto block = DitherParam::open(0);
  PlaneRows rows(24, 3);
  rows.fill(0x8000);  // high byte 128
  void* b = block.get();
  ASSERT_EQ(QODither16(b, rows.in, rows.out, 24, 12, 0, 1), 0);
  const auto m = ditherMatrix(0);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(levelAt(rows.output[0], 1, i), m[(12 + i) % 24] < 128 ? 1 : 0) << i;
}

TEST(OrderedDither, WidthTwelveFillsOneByteAndTheTopOfTheNext) {
  PlaneRows rows(12, 4);
  // High byte 255 lies above the largest threshold, 254, so every pixel gets a dot and the bytes
  // show the packing alone.
  rows.fill(0xFF00);
  for (auto& row : rows.output) row.assign(row.size(), 0xAA);
  void* single = OpenQODitherParam(RESOLUTION{0, 0});
  ASSERT_EQ(QODither16(single, rows.in, rows.out, 12, 0, 0, 5), 0);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(rows.output[p][0], 0xFF);
    // The last 4 pixels fill the high bits; the unused low bits are written as 0, replacing the
    // 0xA that was there.
    EXPECT_EQ(rows.output[p][1], 0xF0);
    EXPECT_EQ(rows.output[p][2], 0xAA);  // nothing past the line
  }
  // At 1200 dpi every input pixel takes two thresholds: 24 bits.
  void* twice = OpenQODitherParam(RESOLUTION{3, 0});
  ASSERT_EQ(QODither16(twice, rows.in, rows.out, 12, 0, 0, 5), 0);
  // The first call left this byte at 0xAA, so 0xFF here can only come from the doubled width.
  EXPECT_EQ(rows.output[0][2], 0xFF);
  EXPECT_EQ(rows.output[0][3], 0xAA);
  EXPECT_EQ(CloseQODitherParam(single), 0);
  EXPECT_EQ(CloseQODitherParam(twice), 0);
}

TEST(OrderedDither, TwoThresholdsPerPixelWalkTheRowTwiceAsFast) {
  const auto block = DitherParam::open(3);
  PlaneRows rows(12, 3);
  rows.fill(0x8000);
  ASSERT_EQ(QODither16(block.get(), rows.in, rows.out, 12, 0, 2, 3), 0);
  const auto m = ditherMatrix(2);
  // Pixel x takes m[2x] and m[2x + 1]: pixel 5 gives output bits 10 and 11.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(levelAt(rows.output[2], 1, i), m[i] < 128 ? 1 : 0) << i;
}

TEST(OrderedDither, RefusesAnInvalidBlock) {
  PlaneRows rows(8, 1);
  void* const minusOne = reinterpret_cast<void*>(std::intptr_t{-1});
  EXPECT_EQ(QODither16(nullptr, rows.in, rows.out, 8, 0, 0, 5), QO_DITHER_INVALID);
  EXPECT_EQ(QODither16(minusOne, rows.in, rows.out, 8, 0, 0, 5), QO_DITHER_INVALID);
  EXPECT_EQ(CloseQODitherParam(nullptr), QO_DITHER_CLOSE_INVALID);
  EXPECT_EQ(CloseQODitherParam(minusOne), QO_DITHER_CLOSE_INVALID);
}

}  // namespace
}  // namespace vemra::pipeline
