// The colour chain on the generated driver data: job settings through the
// auto-setting step, the LUT with adjustments, colour match and ink limit;
// pure white and the transparency colour at the end of the chain, and the band
// split over three threads giving the same lines as one thread.
#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/colour/rgb_to_ink.h"

namespace vemra::pipeline {
namespace {

// Drives small RGB rows through the colour chain and checks the ink that comes out. ColourJob
// fills in the settings, passes them through QOAutoSetting, then opens the conversion and match
// handles from the result. Its run method gives the row to the match handle first, converts it
// second, and returns pixels with their planes in the order K, Y, C, M, white. Other tests call
// the entry points directly for bands, solid colours, single pixels, CMYK input and null handles.
struct ColourJob {
  OUTPUT_INFO output{};
  PRINT_INFO print{};
  RgbToInkHandle conv;
  ColorMatchHandle match;

  ColourJob(bool white, std::int32_t whiteType, bool transparent = false, std::int32_t width = 8) {
    output.autoSetting = 1;
    output.outputKind = 2;
    output.white.whiteOn = white;
    output.white.whiteType = whiteType;
    output.transparentColorOn = transparent;
    output.transparentColor = 0x204080;  // R 0x80, G 0x40, B 0x20
    output.tolerance = 11;
    output.maskPercent = 20;
    output.whiteness = 100;
    output.whiteCapacity = 100;
    output.whiteMaximum = 65280;
    output.whiteMinimum = 2000;
    output.whiteStepCount = 1;
    output.highlight = 3;
    // This has to come before both opens, which read the settings it leaves. The ink limit, for
    // one, starts at zero and is not set above, yet a test below needs it to be positive.
    EXPECT_EQ(QOAutoSetting(&output, &print), 0);
    int error = 0;
    conv = OpenQO_RGB8toCMYK16Param(&error, output, print);
    EXPECT_NE(conv, nullptr) << error;
    match = OpenQOColorMatchParam(width, false, &error, 0, output);
    EXPECT_NE(match, nullptr) << error;
  }

  // One line of pixels through the chain on the caller's slot.
  std::vector<std::array<std::uint16_t, 5>> run(const std::vector<std::uint8_t>& rgb) {
    const auto width = static_cast<std::int32_t>(rgb.size() / 3);
    LineRecords line(1, width, 5, true);
    QOSetRGBData_ForTransColor(match.get(), rgb.data(), 0);
    EXPECT_EQ(QO_RGB8toCMYK16(conv.get(), rgb.data(), nullptr, width, &line[0], 0, 0, false, match.get(), 0), 0);
    // The line record holds one buffer per plane; turned round, out[i][p] is plane p of pixel i,
    // so a whole pixel can be compared at once.
    std::vector<std::array<std::uint16_t, 5>> out(static_cast<std::size_t>(width));
    for (std::int32_t i = 0; i < width; ++i)
      for (int p = 0; p < 5; ++p) out[static_cast<std::size_t>(i)][p] = line[0].pData16[p][i];
    return out;
  }
};

TEST(ColourChain, PureWhiteGetsNoInkAtAllForEveryWhiteType) {
  for (std::int32_t type : {1, 2, 3})
    for (bool transparent : {false, true}) {
      ColourJob job(true, type, transparent);
      const auto out = job.run({255, 255, 255, 40, 90, 200});
      EXPECT_EQ(out[0], (std::array<std::uint16_t, 5>{0, 0, 0, 0, 0})) << type << " " << transparent;
      EXPECT_GT(out[1][4], 0) << "a colour prints on white, type " << type;
    }
}

TEST(ColourChain, APixelAtTheTransparencyColourLosesItsColour) {
  ColourJob job(true, 3, true);
  // The first pixel equals the transparency colour, the second is 16 away in red only, and the
  // third is a distant green that must keep its cyan.
  const auto out = job.run({0x80, 0x40, 0x20, 0x90, 0x40, 0x20, 10, 200, 10});
  for (int p = 0; p < 4; ++p) EXPECT_EQ(out[0][p], 0) << p;
  EXPECT_EQ(out[0][4], 0);  // and the white under it goes along the outer ramp
  EXPECT_GT(out[2][2], 0);  // far colours keep their ink
}

TEST(ColourChain, ColourOnlyJobsStayUnderTheInkLimit) {
  ColourJob job(false, 3);
  ASSERT_GT(job.output.inkLimit, 0);
  const auto out = job.run({0, 0, 0, 20, 20, 60, 255, 0, 0, 128, 128, 128});
  // The limit is a percentage of one full plane, 65280: a value of 200 would allow 130560 over K,
  // Y, C and M together. White is not part of the sum.
  const std::int64_t limit = std::int64_t{job.output.inkLimit} * 65280 / 100;
  for (const auto& px : out) EXPECT_LE(std::int64_t{px[0]} + px[1] + px[2] + px[3], limit);
  EXPECT_GT(out[0][0], 60000);  // black prints with black ink
  EXPECT_EQ(out[0][4], 0);
}

TEST(ColourChain, AdjustmentsChangeTheTableButNotPaperWhite) {
  ColourJob plain(false, 3);
  ColourJob adjusted(false, 3);
  // These are set after the auto-setting step, so the conversion handle is opened again from them.
  // The match handle stays as it was, which leaves the conversion as the only difference between
  // the two jobs.
  adjusted.output.contrast = 25;
  adjusted.output.saturation = 30;
  adjusted.output.brightness = 12;
  int error = 0;
  adjusted.conv = OpenQO_RGB8toCMYK16Param(&error, adjusted.output, adjusted.print);
  ASSERT_NE(adjusted.conv, nullptr) << error;
  const std::vector<std::uint8_t> rgb = {255, 255, 255, 180, 120, 100};
  const auto a = plain.run(rgb), b = adjusted.run(rgb);
  EXPECT_EQ(b[0], a[0]);
  EXPECT_NE(b[1], a[1]);
}

// Runs of 16 lines: 40 lines give three runs, the last one short.
TEST(ColourChain, BandsSpreadOverThreadsMatchLineByLine) {
  ColourJob job(true, 2, true, 64);
  const std::int32_t width = 64, lines = 40;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * lines * 3);
  // As 37 is odd, 256 successive bytes take every value once, and each 192-byte row starts at a
  // different point of the cycle from the row before.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 % 256);
  LineRecords single(lines, width, 5, true);
  for (std::int32_t i = 0; i < lines; ++i) {
    const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(i) * width * 3;
    // Every line goes through slot 0, so its own row must be set before it is converted; otherwise
    // an earlier row would still be in place.
    QOSetRGBData_ForTransColor(job.match.get(), row, 0);
    ASSERT_EQ(QO_RGB8toCMYK16(job.conv.get(), row, nullptr, width, &single[i], 0, i, false, job.match.get(), 0), 0);
  }
  for (const int threads : {1, 2, 8}) {
    LineRecords split(lines, width, 5, true);
    // No row is set beforehand here: the band call gets the whole RGB block and must reach the
    // same result as the line-by-line calls above.
    ASSERT_EQ(QOMake_N_BlockData_CMYK(job.conv.get(), job.match.get(), rgb.data(), nullptr, width, split.get(), lines,
                                      0, false, false, threads),
              0);
    for (std::int32_t i = 0; i < lines; ++i) {
      EXPECT_EQ(split[i].BNULL, 0);
      for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(std::memcmp(split[i].pData16[p], single[i].pData16[p], width * 2), 0)
            << threads << " threads, line " << i << " plane " << p;
      }
    }
    ASSERT_EQ(QOMake_N_BlockData_CMYK(job.conv.get(), job.match.get(), nullptr, nullptr, width, split.get(), lines, 0,
                                      false, false, threads),
              0);
    EXPECT_EQ(split[lines - 1].BNULL, 1);
  }
}

TEST(ColourChain, SolidColoursWithoutTheLut) {
  ColourJob job(true, 2);  // white plus colour: the white of the solid colours is kept
  const std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 0, 0, 200, 200, 200};
  LineRecords line(1, 3, 5, true);
  QOSetRGBData_ForTransColor(job.match.get(), rgb.data(), 0);
  // The true argument selects the solid colours; run passes false in its place.
  ASSERT_EQ(QO_RGB8toCMYK16(job.conv.get(), rgb.data(), nullptr, 3, &line[0], 0, 0, true, job.match.get(), 0), 0);
  EXPECT_GT(line[0].pData16[0][0], 0);  // black: K
  EXPECT_EQ(line[0].pData16[4][0], 0);  // and no white
  EXPECT_GT(line[0].pData16[4][1], 0);  // red: full white
  EXPECT_EQ(line[0].pData16[0][1], 0);
  EXPECT_GT(line[0].pData16[1][1], 0);  // red is yellow and magenta
  EXPECT_GT(line[0].pData16[3][1], 0);
  EXPECT_EQ(line[0].pData16[2][1], 0);
}

TEST(ColourChain, WhiteVolumePatchesRunOnePixelThroughTheChain) {
  ColourJob job(true, 2);
  const std::uint8_t white[3] = {255, 255, 255}, blue[3] = {20, 40, 200};
  // Starting at 1 shows that the zeros expected for white were really written.
  std::uint16_t planes[5] = {1, 1, 1, 1, 1};
  ASSERT_EQ(QO_RGB8toCMYK16_MakeWhiteVolPatch(job.conv.get(), job.match.get(), white, planes), 0);
  EXPECT_EQ((std::array<std::uint16_t, 5>{planes[0], planes[1], planes[2], planes[3], planes[4]}),
            (std::array<std::uint16_t, 5>{0, 0, 0, 0, 0}));
  ASSERT_EQ(QO_RGB8toCMYK16_MakeWhiteVolPatch(job.conv.get(), job.match.get(), blue, planes), 0);
  EXPECT_GT(planes[2], 0);
  EXPECT_GT(planes[4], 0);
  const auto viaLine = job.run({20, 40, 200});
  EXPECT_EQ(planes[4], viaLine[0][4]);
  // Only white holds a value, so the zero expected below shows that a pure white pixel loses the
  // white ink it came in with.
  std::uint16_t lut[5] = {0, 0, 0, 0, 4080};
  ASSERT_EQ(QOColorMatch_OnlyTR_Cal_InKLimit_MakeWhiteVolPatch(job.match.get(), white, lut), 0);
  EXPECT_EQ(lut[4], 0);
}

TEST(ColourChain, NullHandlesGiveTheirCodes) {
  LineRecords line(1, 1, 5, true);
  const std::uint8_t rgb[3] = {0, 0, 0};
  EXPECT_EQ(QO_RGB8toCMYK16(nullptr, rgb, nullptr, 1, &line[0], 0, 0, false, nullptr, 0), kRgbToInkNull);
  RgbToInkHandle none;
  EXPECT_EQ(CloseQO_RGB8toCMYK16Param(none), kRgbToInkCloseNull);
  ColorMatchHandle noMatch;
  EXPECT_EQ(CloseQOColorMatchParam(noMatch), kColorMatchCloseNull);
  EXPECT_EQ(QOSetRGBData_ForTransColor(nullptr, rgb, 0), kColorMatchSetNull);
  EXPECT_EQ(QOColorMatch_Only_Cal_InKLimit(nullptr, rgb, nullptr, 1, &line[0], 0, 0, false), kColorMatchNull);
  EXPECT_EQ(QOColorMatch_CMYKInput(nullptr, rgb, 1, &line[0], 0, false), kColorMatchCmykNull);
}

TEST(ColourChain, CmykInputFillsPlanesAndMarksMissingLinesBlank) {
  ColourJob job(false, 3);
  LineRecords line(1, 1, 4, true);
  // The bytes run C, M, Y, K with 255 as no ink, while the planes run K, Y, C, M. A sample becomes
  // (255 - v) * 256, so 155 gives 25600 in plane 1.
  const std::uint8_t cmyk[4] = {255, 0, 155, 254};  // C none, M full, Y 100, K 1
  ASSERT_EQ(QOColorMatch_CMYKInput(job.match.get(), cmyk, 1, &line[0], 0, false), 0);
  EXPECT_EQ(line[0].pData16[0][0], 256);
  EXPECT_EQ(line[0].pData16[1][0], 100 * 256);
  EXPECT_EQ(line[0].pData16[2][0], 0);
  EXPECT_EQ(line[0].pData16[3][0], 255 * 256);
  // A null row is no error: the call returns 0 and flags the line instead.
  ASSERT_EQ(QOColorMatch_CMYKInput(job.match.get(), nullptr, 1, &line[0], 0, false), 0);
  EXPECT_EQ(line[0].BNULL, 1);
}

}  // namespace
}  // namespace vemra::pipeline
