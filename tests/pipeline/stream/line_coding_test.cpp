// Line coding: trimming, PackBits against hand-coded bytes and the reader's
// decoding, zlib checked by inflating, the drop-size mask and dot counting.
#include "pipeline/stream/line_coding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "pipeline/stream_walker.h"

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes run(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::optional<Bytes> pack(const Bytes& in) {
  Bytes out(in.size() + 1);
  const auto n = packBits(in, out);
  if (!n) return std::nullopt;
  out.resize(*n);
  return out;
}

TEST(TrimLine, CountsZeroBytesAtBothEnds) {
  struct Case {
    Bytes line;
    bool twoBit;
    std::size_t first, end;
  };
  const std::vector<Case> cases = {
      {concat({run(13, 0), {5}, run(20, 0)}), false, 13, 14},
      {concat({run(13, 0), {5}, run(19, 0)}), true, 12, 15},  // both counts rounded down to even
      {concat({{1}, run(30, 0), {2}}), false, 0, 32},
      {run(40, 0), false, 40, 0},  // all zero: start = length, end = 0
      {run(40, 0), true, 40, 0},
      {concat({run(8, 0), {0, 0, 0, 9}, run(9, 0)}), false, 11, 12},
  };
  for (const auto& c : cases) {
    const auto t = trimLine(c.line, c.twoBit);
    EXPECT_EQ(t.firstByte, c.first);
    EXPECT_EQ(t.endByte, c.end);
  }
  EXPECT_TRUE(trimLine(run(40, 0), false).empty());
}

TEST(PackBits, CodesRunsAndLiteralsAsWrittenByHand) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  const std::vector<Case> cases = {
      // 300 equal bytes: runs of 127, 127 and 46.
      {run(300, 0xAA), {0x82, 0xAA, 0x82, 0xAA, 0xD3, 0xAA}},
      // A run of 3 is the shortest run; two equal bytes stay literal.
      {concat({{1, 2, 2}, run(6, 7), {9}}), {0x02, 1, 2, 2, 0xFB, 7, 0x00, 9}},
      {concat({run(4, 7), {1, 2, 3, 4}}), {0xFD, 7, 0x03, 1, 2, 3, 4}},
      // 128 equal bytes: a run of 127 and a literal of 1; 129: 127 and a literal of 2.
      {concat({run(128, 5), {1, 2, 3}}), {0x82, 5, 0x03, 5, 1, 2, 3}},
      {concat({run(129, 5), {1, 2, 3}}), {0x82, 5, 0x04, 5, 5, 1, 2, 3}},
      // The last one or two bytes are literals.
      {concat({run(10, 0), {4, 4}}), {0xF7, 0, 0x01, 4, 4}},
  };
  for (const auto& c : cases) {
    const auto coded = pack(c.in);
    ASSERT_TRUE(coded.has_value());
    EXPECT_EQ(*coded, c.out);
  }
}

TEST(PackBits, RefusesCodeThatReachesTheRawLength) {
  Bytes noRepeats(200);
  for (std::size_t i = 0; i < noRepeats.size(); ++i) noRepeats[i] = static_cast<std::uint8_t>(i);
  EXPECT_FALSE(pack(noRepeats).has_value());
  EXPECT_FALSE(pack({1}).has_value());
  EXPECT_FALSE(pack({}).has_value());
  // A literal group holds at most 128 bytes: 300 bytes without repeats would need 3 heads.
  Bytes longLiteral(300);
  for (std::size_t i = 0; i < longLiteral.size(); ++i) longLiteral[i] = static_cast<std::uint8_t>(i * 7 + 1);
  EXPECT_FALSE(pack(longLiteral).has_value());
}

TEST(PackBits, RoundTripsThroughTheReadersDecoding) {
  std::vector<Bytes> lines;
  for (std::size_t n : {1u, 2u, 127u, 128u, 129u, 300u}) lines.push_back(concat({{3, 1}, run(n, 0x55), {9}}));
  lines.push_back(run(1000, 0));
  std::mt19937 random(7);
  for (int k = 0; k < 200; ++k) {
    Bytes line(1 + random() % 700);
    const unsigned density = random() % 4;
    for (auto& b : line) b = (random() % 4 < density) ? static_cast<std::uint8_t>(random()) : 0;
    // Some runs of a random length.
    const std::size_t at = random() % line.size(), len = std::min<std::size_t>(random() % 300, line.size() - at);
    std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<std::uint8_t>(random()));
    lines.push_back(line);
  }
  for (const auto& line : lines) {
    const auto coded = pack(line);
    if (!coded) continue;  // incompressible: the writer sends it raw
    EXPECT_LT(coded->size(), line.size());
    const auto decoded = testing::unpackBits(*coded, 0, line.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, line);
  }
}

TEST(CodingPays, IsTheNinetyNinePercentRule) {
  EXPECT_TRUE(codingPays(98, 100, 99));
  EXPECT_FALSE(codingPays(99, 100, 99));
  EXPECT_FALSE(codingPays(49, 50, 99));  // 50 x 99 / 100 = 49
  EXPECT_TRUE(codingPays(48, 50, 99));
}

Bytes inflateAll(const Bytes& coded, std::size_t expected) {
  Bytes out(expected + 16);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, coded.data(), coded.size()), Z_OK);
  out.resize(size);
  return out;
}

TEST(ZlibLineCoder, CodesEachLineOnItsOwnWithOneStream) {
  ZlibLineCoder coder;
  std::mt19937 random(3);
  for (int k = 0; k < 50; ++k) {
    Bytes line(64 + random() % 4000, 0);
    for (auto& b : line) {
      if (random() % 10 == 0) b = static_cast<std::uint8_t>(random());
    }
    Bytes out(line.size());
    const auto n = coder.code(line, out);
    ASSERT_TRUE(n.has_value());
    out.resize(*n);
    EXPECT_EQ(inflateAll(out, line.size()), line);  // a complete stream each time
  }
}

TEST(ZlibLineCoder, RoundTripsEdgeLines) {
  ZlibLineCoder coder;
  std::vector<Bytes> lines;
  for (std::size_t n : {1u, 2u, 127u, 128u, 129u, 300u}) lines.push_back(concat({run(40, 3), run(n, 0x55), run(40, 9)}));
  lines.push_back(run(5000, 0));
  for (const auto& line : lines) {
    Bytes out(line.size());
    const auto n = coder.code(line, out);
    ASSERT_TRUE(n.has_value());
    out.resize(*n);
    EXPECT_EQ(inflateAll(out, line.size()), line);
  }
}

TEST(ZlibLineCoder, GivesNothingWhenTheCodeDoesNotFitTheRawLength) {
  ZlibLineCoder coder;
  Bytes noise(256);
  std::mt19937 random(11);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  Bytes out(noise.size());
  EXPECT_FALSE(coder.code(noise, out).has_value());
  // The stream is still good for the next line.
  const Bytes zeros(512, 0);
  Bytes out2(zeros.size());
  const auto n = coder.code(zeros, out2);
  ASSERT_TRUE(n.has_value());
  out2.resize(*n);
  EXPECT_EQ(inflateAll(out2, zeros.size()), zeros);
}

TEST(DropMask, ClearsPixelsOfMaskedSizes) {
  // Pixels 3, 2, 1, 0 in one byte: 11 10 01 00.
  Bytes line = {0xE4, 0xFF};
  applyDropMask(line, 0b101);  // keep sizes 1 and 3
  EXPECT_EQ(line, (Bytes{0xC4, 0xFF}));
  line = {0xE4};
  applyDropMask(line, 0b010);  // keep size 2 only
  EXPECT_EQ(line, (Bytes{0x20}));
}

TEST(CountDots, CountsEachDropSizeAndSingleBits) {
  // 0xE4: one pixel each of 3, 2, 1; 0xFF: four of 3; 0x55: four of 1; 0x80: one of 2.
  const Bytes line = concat({{0xE4, 0xFF, 0x55}, run(13, 0), {0x80}});
  DotCounts two{};
  countDots(line, true, two);
  EXPECT_EQ(two, (DotCounts{5, 2, 5}));
  DotCounts one{};
  countDots(line, false, one);
  EXPECT_EQ(one, (DotCounts{4 + 8 + 4 + 1, 0, 0}));
  // Counts add up across lines.
  countDots(line, true, two);
  EXPECT_EQ(two, (DotCounts{10, 4, 10}));
}

TEST(CountDots, StaysExactOverVeryLongLines) {
  const Bytes full(600000, 0xFF);
  DotCounts counts{};
  countDots(full, true, counts);
  EXPECT_EQ(counts[0], 2400000u);
  EXPECT_EQ(counts[1] + counts[2], 0u);
}

}  // namespace
}  // namespace vemra::pipeline
