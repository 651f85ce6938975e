// The window's arithmetic: ruler ticks, the preview's place and scale, and
// sizes of 0 and small windows that must not divide by zero.
#include "apps/viewer/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vemra::viewer {
namespace {

TEST(RulerTicks, OneTickPerInchLongAtTheCentreAndEvenEdges) {
  struct Case {
    int inches;
    int count;
    std::vector<int> longAt;
  };
  const Case cases[] = {
      {16, 17, {-8, 0, 8}}, {18, 19, {-9, 0, 9}}, {15, 15, {0}}, {14, 15, {-7, 0, 7}}, {1, 1, {0}}, {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inches);
    const auto ticks = rulerTicks(c.inches, 500, 20, 0, 1000);
    ASSERT_EQ(static_cast<int>(ticks.size()), c.count);
    std::vector<int> longAt;
    for (const auto& t : ticks) {
      EXPECT_DOUBLE_EQ(t.position, 500 + t.inch * 20.0);
      if (t.isLong) longAt.push_back(t.inch);
    }
    EXPECT_EQ(longAt, c.longAt);
    if (c.count > 0) {
      EXPECT_EQ(ticks.front().inch, -(c.inches / 2));
    }
  }
}

TEST(RulerTicks, TicksMoreThanAPointOutsideThePreviewAreLeftOut) {
  // Centre at 100, 10 points an inch, preview from 69 to 131: -3 (70) .. 3 (130)
  // and one point of slack each side, so 68.5 would still be out.
  auto ticks = rulerTicks(16, 100, 10, 69, 131);
  EXPECT_EQ(ticks.size(), 7u);
  ticks = rulerTicks(16, 100, 10, 71, 129);  // 70 and 130 are exactly one point out
  EXPECT_EQ(ticks.size(), 7u);
  ticks = rulerTicks(16, 100, 10, 71.5, 128.5);
  EXPECT_EQ(ticks.size(), 5u);
  // A rate of 0 (no image yet) puts every tick on the centre; nothing divides.
  EXPECT_EQ(rulerTicks(16, 100, 0, 0, 200).size(), 17u);
}

TEST(PreviewFrame, SmallPlatensShareOneScaleLargeOnesFit) {
  const Rect view{0, 0, 1265, 958};  // W = 800, H = 800
  const Rect a = previewFrame(view, 14, 16), b = previewFrame(view, 16, 18);
  EXPECT_DOUBLE_EQ(a.width / 14, b.width / 16);
  EXPECT_DOUBLE_EQ(b.height, 800);  // 18 inches fill the height
  EXPECT_DOUBLE_EQ(b.y, 126);
  EXPECT_DOUBLE_EQ(b.x + b.width / 2, 400 + 420);  // centred right of 420
  const Rect c = previewFrame(view, 16, 21);
  EXPECT_DOUBLE_EQ(c.height, 800);
  EXPECT_NEAR(c.width, 16 * 800 / 21.0, 1e-9);
  // Too small a window and a platen of 0: empty sizes, finite numbers.
  for (const Rect& r : {previewFrame({0, 0, 100, 100}, 16, 18), previewFrame(view, 0, 0),
                        previewFrame({0, 0, 0, 0}, 20, 0), previewFrame(view, 0, 30)}) {
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height));
    EXPECT_GE(r.width, 0);
    EXPECT_GE(r.height, 0);
  }
  EXPECT_EQ(rulerRate(400, 0), 0);
  EXPECT_EQ(rulerRate(400, 16), 25);
}

}  // namespace
}  // namespace vemra::viewer
