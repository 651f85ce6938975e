// Ink limit: argument checks, the divisor-1 rule, the black-divisor rule, and
// the limits past which each rule is skipped.
#include "pipeline/colour/ink_limit.h"

#include <gtest/gtest.h>

#include <array>

namespace vemra::pipeline {
namespace {

std::array<std::uint16_t, 4> limit(const InkLimitParam& h, std::array<std::uint16_t, 4> kycm) {
  std::uint16_t* planes[4] = {&kycm[0], &kycm[1], &kycm[2], &kycm[3]};
  EXPECT_EQ(QOINKLimit16(&h, planes, 1, 0), 0);
  return kycm;
}

TEST(InkLimit, BadArgumentsAreRefused) {
  struct Case {
    std::int32_t percent;
    float divisor;
  };
  for (const Case c : {Case{-1, 1}, Case{401, 1}, Case{200, 0.5f}, Case{200, 1001}, Case{200, 0}}) {
    int error = 0;
    EXPECT_EQ(OpenQOINKLimitParam(c.percent, &error, true, c.divisor), nullptr) << c.percent << " " << c.divisor;
    EXPECT_EQ(error, kInkLimitBadArgument);
  }
  EXPECT_EQ(QOINKLimit16(nullptr, nullptr, 0, 0), kInkLimit16Null);
  EXPECT_EQ(QOINKLimit(nullptr, nullptr, 0, 0), kInkLimit8Null);
  InkLimitHandle none;
  EXPECT_EQ(CloseQOINKLimitParam(none), kInkLimitCloseNull);
}

TEST(InkLimit, DivisorOneTakesTheExcessOutOfColour) {
  int error = 0;
  auto h = OpenQOINKLimitParam(200, &error, true, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->limit, 130560);
  // Under the limit: unchanged.
  EXPECT_EQ(limit(*h, {30000, 30000, 30000, 30000}), (std::array<std::uint16_t, 4>{30000, 30000, 30000, 30000}));
  // Over: Y, C, M share L - K = 65280 in proportion.
  const auto out = limit(*h, {65280, 65280, 32640, 32640});
  EXPECT_EQ(out[0], 65280);
  EXPECT_EQ(out[1], 32640);
  EXPECT_EQ(out[2], 16320);
  EXPECT_EQ(out[3], 16320);
  // Black past the limit alone: black is held at it and colour goes.
  auto low = OpenQOINKLimitParam(50, &error, true, 1);
  EXPECT_EQ(limit(*low, {60000, 100, 100, 100}), (std::array<std::uint16_t, 4>{32640, 0, 0, 0}));
}

TEST(InkLimit, FourHundredPercentRunsWithDivisorOneAndIsSkippedWithAnother) {
  int error = 0;
  auto one = OpenQOINKLimitParam(400, &error, true, 1);
  auto two = OpenQOINKLimitParam(400, &error, true, 2);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->limit, 261120);
  const std::array<std::uint16_t, 4> full{65535, 65535, 65535, 65535};
  // 4 x 65535 passes 261120: the divisor-1 rule still trims colour.
  EXPECT_LT(limit(*one, full)[1], 65535);
  EXPECT_EQ(limit(*two, full), full);
}

TEST(InkLimit, BlackDivisorCountsBlackLess) {
  int error = 0;
  auto h = OpenQOINKLimitParam(200, &error, true, 2);
  ASSERT_NE(h, nullptr);
  const auto out = limit(*h, {65280, 65280, 65280, 0});
  // d = 32640; q = (130560 - 32640) / (195840 - 32640) = 0.6
  EXPECT_EQ(out[1], 39168);
  EXPECT_EQ(out[2], 39168);
  EXPECT_EQ(out[0], 130560 - 2 * 39168 > 65280 ? 65280 : 130560 - 2 * 39168);
  EXPECT_LE(std::int64_t{out[0]} + out[1] + out[2] + out[3], 130560);
}

TEST(InkLimit, EightBitPlanes) {
  int error = 0;
  auto h = OpenQOINKLimitParam(100, &error, false, 50);  // the divisor is ignored at 8 bits
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->limit, 255);
  std::uint8_t k = 55, y = 100, c = 100, m = 0;
  std::uint8_t* planes[4] = {&k, &y, &c, &m};
  ASSERT_EQ(QOINKLimit(h.get(), planes, 1, 0), 0);
  EXPECT_EQ(k, 55);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(c, 100);
  k = 100;
  ASSERT_EQ(QOINKLimit(h.get(), planes, 1, 0), 0);
  EXPECT_EQ(y, 77);
  EXPECT_EQ(c, 77);
}

}  // namespace
}  // namespace vemra::pipeline
