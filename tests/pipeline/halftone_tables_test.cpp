// Built-in halftoning tables and random streams: the values that are fixed,
// the ranges, and a hash of each whole table so that a change shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "halftoning_fixture.h"
#include "pipeline/dither_matrices.h"
#include "pipeline/halftone_tables.h"
#include "pipeline/random_streams.h"

namespace vemra::pipeline {
namespace {

using testing::fnv1aOf;

TEST(RandomStream, FollowsTheClassicSequenceFromSeedOne) {
  // seed = seed * 214013 + 2531011; draws (seed >> 16) & 0x7FFF from seed 1.
  RandomStream s;
  // The seed moves before the draw: 1 becomes 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41.
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(s.next15(), expected);
  // The table start index is bits 19..30: the 15-bit draw shifted by 3.
  RandomStream t;
  // A fresh stream is needed because s has already moved on five steps. The 12 bits give an index
  // of 0 to 4095; the first is 41 >> 3 = 5.
  for (int expected : {41 >> 3, 18467 >> 3, 6334 >> 3, 26500 >> 3, 19169 >> 3}) EXPECT_EQ(t.nextTableStart(), expected);
}

TEST(RandomStreams, AreIndependentAndInitBringsEveryOneBackToOne) {
  RandomStreams streams;
  streams[StreamId::CyanMagenta].advance();
  EXPECT_EQ(streams[StreamId::BlackYellow].seed(), 1u);
  EXPECT_EQ(streams[StreamId::CyanMagenta].seed(), 2745024u);
  EXPECT_EQ(streams[StreamId::White].seed(), 1u);
  streams.init();
  EXPECT_EQ(streams[StreamId::CyanMagenta].seed(), 1u);
}

TEST(HalftoneTables, ThresholdWalkHoldsItsFixedStartAndRange) {
  const std::array<int, 16> start = {2, 2, 2, 2, 2, 2, 2, 221, 2, 2, 2, 2, 111, 2, 160, 171};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kThreok[i], start[i]) << i;
  EXPECT_EQ(*std::min_element(kThreok.begin(), kThreok.end()), 2);
  EXPECT_EQ(*std::max_element(kThreok.begin(), kThreok.end()), 222);
  // The start and the range would miss a changed value in the middle of the table; the hash
  // catches it.
  EXPECT_EQ(fnv1aOf<std::uint8_t>(kThreok), 0xb49384d6f45b687aull);
}

TEST(HalftoneTables, StartErrorsHoldTheirFixedStartAndRange) {
  const std::array<int, 16> start = {1, 4, -3, -10, -15, -36, -15, -26, 3, 0, 3, -12, -25, -25, -25, -13};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kInitErr[i], start[i]) << i;
  // The leading part is checked apart from the whole table, so both extremes, -45 and 6, must
  // occur within it.
  const auto morvik = std::span(kInitErr).first(kMorvikInitErrSize);
  EXPECT_EQ(*std::min_element(morvik.begin(), morvik.end()), -45);
  EXPECT_EQ(*std::max_element(morvik.begin(), morvik.end()), 6);
  EXPECT_EQ(*std::min_element(kInitErr.begin(), kInitErr.end()), -45);
  EXPECT_EQ(*std::max_element(kInitErr.begin(), kInitErr.end()), 6);
  EXPECT_EQ(fnv1aOf<std::int16_t>(kInitErr), 0x8727f12c110cfcfbull);
}

TEST(HalftoneTables, Bh13LevelsRoundHalfUpToTenBits) {
  struct Case {
    std::uint32_t sample;
    int level;
  };
  // The expected levels fit sample * 1023 / 0xFF00, rounded half up and capped at 1023. 0x7F80 is
  // exactly half of 0xFF00, giving 511.5 and so 512, where a plain (sample + 32) >> 6 would give
  // 510. 0xFEE0 gives 1022.498 and 0xFEE1 gives 1022.514, on either side of the last step. 0xFFFF
  // would come to 1027 without the cap.
  for (const auto c : {Case{0, 0}, Case{31, 0}, Case{32, 1}, Case{95, 1}, Case{96, 2}, Case{0x7F80, 512},
                       Case{0xFEE0, 1022}, Case{0xFEE1, 1023}, Case{0xFF00, 1023}, Case{0xFFFF, 1023}}) {
    EXPECT_EQ(bh13Level(c.sample), c.level) << c.sample;
  }
}

TEST(HalftoneTables, MaskHoldsEveryValueEquallyOftenAndNoiseStaysInRange) {
  std::array<int, 256> count{};
  for (auto v : kMaskSource) ++count[v];
  // 256 values, 256 times each, make 65536 entries, so a level compared with the mask covers a
  // share of it in proportion to the level.
  EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 256; }));
  EXPECT_EQ(*std::min_element(kNoiseSource.begin(), kNoiseSource.end()), -256);
  EXPECT_EQ(*std::max_element(kNoiseSource.begin(), kNoiseSource.end()), 255);
  long sum = 0;
  for (auto v : kNoiseSource) sum += v;
  // -0.5 is the midpoint of -256 to 255; a mean far from it would make the noise lighten or darken
  // the whole picture.
  EXPECT_NEAR(static_cast<double>(sum) / 65536, -0.5, 1.0);
  EXPECT_EQ(fnv1aOf<std::uint8_t>(kMaskSource), 0xce19ad503a4aa325ull);
  EXPECT_EQ(fnv1aOf<std::int16_t>(kNoiseSource), 0xc3949078d733858cull);
}

TEST(DitherMatrices, HaveTheirShapeFixedOpeningAndEveryThreshold) {
  const std::array<std::uint64_t, kPlaneCount> hashes = {0x2c57b6aa7961c61full, 0xdf731aa2fe6e8848ull, 0x4784eee62dc10e56ull,
                                                            0x877414fc64adf666ull, 0xaaac9a0387766f37ull};
  for (int p = 0; p < kPlaneCount; ++p) {
    const auto& shape = kDitherShapes[p];
    const auto m = ditherMatrix(p);
    // This stops the test on a wrong size, since the loop below reads the first 8 entries.
    ASSERT_EQ(m.size(), static_cast<std::size_t>(shape.sizeX * shape.sizeY)) << p;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], shape.rowStart[i]) << p << " " << i;
    const std::set<int> values(m.begin(), m.end());
    // 255 distinct byte values with 254 as the largest can only be 0 to 254. As a dot needs a
    // threshold below the high byte, 0 then prints no dots and 255 prints all of them.
    EXPECT_EQ(values.size(), 255u) << p;
    EXPECT_EQ(*values.rbegin(), 254) << p;
    EXPECT_EQ(fnv1aOf<std::uint8_t>(m), hashes[p]) << p << std::hex << " 0x" << fnv1aOf<std::uint8_t>(m);
  }
  // A plane number past the last one, 4, gives an empty matrix.
  EXPECT_TRUE(ditherMatrix(5).empty());
}

}  // namespace
}  // namespace vemra::pipeline
