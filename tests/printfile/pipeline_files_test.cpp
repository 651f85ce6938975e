// Print files written by our own page pipeline, for every ink set and
// resolution, raw and PackBits: each loads without fault, its settings are the
// job's options, its layers those the stream holds, and ink lies only inside
// the boxes of the squares the page was made of (and inside each of them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/stream_walker.h"
#include "printfile/pipeline_print_files.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

constexpr int kInches = 2;  // a 2 x 2 inch platen keeps every page quick
const std::vector<testing::Square> kSquares = {
    {150, 150, 300, 0, 128, 255},  // blue: cyan and magenta
    {700, 600, 200, 0, 0, 0},      // black
    {300, 800, 150, 255, 0, 0},    // red: magenta and yellow
};

struct Case {
  int ink, resolution, compression;
};

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
  static const char* inks[] = {"Colour", "White", "WhiteColour", "Black"};
  static const char* resolutions[] = {"0606", "1212", "1209", "1206", "12HQ"};
  return std::string(inks[info.param.ink]) + resolutions[info.param.resolution] +
         (info.param.compression ? "PackBits" : "Raw");
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (int ink = 0; ink < 4; ++ink) {
    const bool white = ink == VEMRA_INK_WHITE_ONLY || ink == VEMRA_INK_WHITE_COLOR;
    for (int resolution = 0; resolution <= (white ? 4 : 3); ++resolution)
      for (int compression = 0; compression < 2; ++compression) cases.push_back({ink, resolution, compression});
  }
  return cases;
}

// Where a page pixel (600 dpi) lands in a plane: columns and rows per pixel.
struct PlaneBox {
  int left, right, top, bottom;  // columns and rows from the top, inclusive
};
PlaneBox boxOf(const testing::Square& s, const CQopFile& f, int margin) {
  const double columns = f.mWidth / (f.mPlatenWidth * 600.0), rows = f.mHeight / (f.mPlatenHeight * 600.0);
  return {static_cast<int>(s.x * columns) - margin, static_cast<int>((s.x + s.size) * columns) + margin,
          static_cast<int>(s.y * rows) - margin, static_cast<int>((s.y + s.size) * rows) + margin};
}

bool inside(const PlaneBox& b, int column, int rowFromTop) {
  return column >= b.left && column <= b.right && rowFromTop >= b.top && rowFromTop <= b.bottom;
}

// Every inked value of a plane lies in a square's box; returns the ink summed
// per square (inner boxes, without the margin).
std::vector<std::uint64_t> checkInk(const CQopFile& f, const InkPlane& plane, const std::string& what) {
  std::vector<std::uint64_t> perSquare(kSquares.size(), 0);
  if (!plane.present()) return perSquare;
  int strays = 0;
  for (int r = 0; r < plane.height; ++r) {
    const int fromTop = f.mHeight - 1 - r;
    for (int x = 0; x < plane.width; ++x) {
      std::uint32_t ink = 0;
      for (int c = 0; c < plane.channels; ++c) ink += plane.row(r)[x * plane.channels + c];
      if (ink == 0) continue;
      bool inAny = false;
      for (std::size_t s = 0; s < kSquares.size(); ++s) {
        if (inside(boxOf(kSquares[s], f, 2), x, fromTop)) inAny = true;
        if (inside(boxOf(kSquares[s], f, 0), x, fromTop)) perSquare[s] += ink;
      }
      if (!inAny && strays++ < 3) ADD_FAILURE() << what << ": ink outside the squares at column " << x << ", row " << fromTop;
    }
  }
  return perSquare;
}

class PipelineFile : public ::testing::TestWithParam<Case> {};

TEST_P(PipelineFile, LoadsWithTheJobsSettingsAndInkInItsSquares) {
  const Case c = GetParam();
  const auto made = testing::makePipelineFile(testing::testJobOption(c.ink, c.resolution), c.compression, kInches,
                                              kInches, kSquares);
  ASSERT_FALSE(made.bytes.empty());
  const auto walked = vemra::testing::walkStream(made.bytes);
  ASSERT_EQ(walked.error, "");
  const auto loaded = testing::loadBytes(made.bytes, {.reportColour = true});
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const CQopFile& f = *loaded.file;
  const _VEMRA_OPTION& o = made.option;

  // The job's settings.
  EXPECT_STREQ(f.mJobName, o.jobName);
  EXPECT_EQ(f.mPrintCount, o.copies);
  EXPECT_STREQ(f.mPlatenName, "7 x 8");
  EXPECT_EQ(f.mPlatenWidth, kInches);
  EXPECT_EQ(f.mPlatenHeight, kInches);
  EXPECT_EQ(f.mSaturation, o.saturation);
  EXPECT_EQ(f.mBrightness, o.brightness);
  EXPECT_EQ(f.mContrast, o.contrast);
  EXPECT_EQ(f.mCyanBalance, o.cyanBalance);
  EXPECT_EQ(f.mMagentaBalance, o.magentaBalance);
  EXPECT_EQ(f.mYellowBalance, o.yellowBalance);
  EXPECT_EQ(f.mBlackBalance, o.blackBalance);
  EXPECT_EQ(f.mMask, o.mask);
  EXPECT_EQ(f.mColorVolume, o.inkVolume);
  EXPECT_EQ(f.mHighlight, o.highlight);
  EXPECT_EQ(f.mTolerance, o.tolerance);
  EXPECT_EQ(f.mChoke, o.choke);
  EXPECT_EQ(f.mWhiteMin, o.minimumWhite);
  EXPECT_EQ(f.mUniDirection, o.unidirectional);
  EXPECT_EQ(f.mEco, o.ecoMode);
  EXPECT_EQ(f.mTransparent, o.transparentColorOn);
  EXPECT_EQ(f.mBlackInk, o.materialBlack ? 0 : 1);
  EXPECT_EQ(f.mBlackOnly, c.ink == VEMRA_INK_BLACK_ONLY ? 1 : 0);
  const int startFlags[] = {0x10, 0x04, 0x14, 0x10};
  EXPECT_EQ(f.mStartFlags, startFlags[c.ink]);
  const bool white = c.ink == VEMRA_INK_WHITE_ONLY || c.ink == VEMRA_INK_WHITE_COLOR;
  EXPECT_EQ(f.mJobKind, white ? 2 : 1);
  EXPECT_EQ(f.mResolution, c.resolution);
  const int dpiY[] = {600, 1200, 900, 600, 1200};
  EXPECT_EQ(f.mDpiX, c.resolution == 0 ? 600 : 1200);
  EXPECT_EQ(f.mDpiY, dpiY[c.resolution]);
  EXPECT_EQ(f.mColorInk > 0, c.ink != VEMRA_INK_WHITE_ONLY);
  EXPECT_EQ(f.mWhiteInk > 0, white);
  EXPECT_EQ(loaded.colour, white ? 0x123456u : 0xFFFFFFu);  // transparency off: untouched, or white

  // The layers the stream holds, each with its code, then the total.
  ASSERT_EQ(f.GetLayerCount(), static_cast<int>(walked.layers.size()));
  for (std::size_t i = 0; i < walked.layers.size(); ++i) {
    const auto& g = walked.layers[i].graphicStart;
    const int kind = g[0] && g[1] ? 3 : g[0] ? 1 : g[1] ? 2 : 0;
    EXPECT_EQ(f.GetLayerInfo(static_cast<int>(i)), (g[15] << 4) | kind) << i;
  }

  // Ink only in the squares, in every layer and the total; each square inked.
  std::vector<std::uint64_t> total(kSquares.size(), 0);
  for (int set = 0; set < f.mPlaneCount; ++set) {
    const bool isTotal = set == f.mPlaneCount - 1;
    const auto colour = checkInk(f, f.mColorPlanes[static_cast<std::size_t>(set)], "colour " + std::to_string(set));
    const auto whiteInk = checkInk(f, f.mWhitePlanes[static_cast<std::size_t>(set)], "white " + std::to_string(set));
    if (!isTotal) continue;
    for (std::size_t s = 0; s < kSquares.size(); ++s) total[s] = colour[s] + whiteInk[s];
  }
  // Black-only ink prints the black square; the others as the ink set
  // separates them.
  for (std::size_t s = 0; s < kSquares.size(); ++s) {
    if (c.ink != VEMRA_INK_BLACK_ONLY || s == 1) {
      EXPECT_GT(total[s], 0u) << "square " << s;
    }
  }
  EXPECT_TRUE(loaded.file->ReShow(f.GetLayerCount(), false, 0));
}

INSTANTIATE_TEST_SUITE_P(EveryInkAndResolution, PipelineFile, ::testing::ValuesIn(allCases()), nameOf);

}  // namespace
}  // namespace vemra::printfile
