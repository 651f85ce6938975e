// The line maker through its exported functions, as an outside client uses it:
// the choke delay line by line and by band, the rest lines at page end, the
// 900-dpi line rule, and the codes for missing handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/page/layer_plan.h"
#include "pipeline/page/line_maker.h"
#include "pipeline/stream/line_records.h"
#include "pipeline/page/page_jobs.h"
#include "vemra/job_options.h"
#include "vemra/page_pipeline.h"

namespace vemra::pipeline {
namespace {

// Drives the line maker on small 64-pixel pages, by single lines and by bands. Maker prepares the
// settings, opens a handle and closes it again, so a test only feeds data. In the band form, data
// goes through three calls in order: CMYK makes colour records, Cut applies the choke, Bin makes
// the dots. A choke of radius r needs r later lines before it can finish one, so output runs r
// lines late and the single-line form drains the remainder at page end. The other tests fix the
// limits on line numbers and radii and the codes for absent handles.
constexpr int kLineWidth = 64;

// Owns the line maker handle together with the settings and plan it was opened with. A failed open
// leaves the handle at -1, which the destructor checks so that only an opened one is closed.
struct Maker {
  PRINT_INFO print{};
  OUTPUT_INFO output{};
  LayerPlan plan;
  int lineBytes = 0;
  void* handle = reinterpret_cast<void*>(-1);
  int error = 0;

  // The order matters: QOAutoSetting may adjust the output settings, planLayers reads them and
  // writes white values back, and the open takes both results. Fatal assertions cannot be used in
  // a constructor, so tests check the handle themselves before going on.
  Maker(int resolution, int choke) {
    const _VEMRA_OPTION o = testing::pageOption(VEMRA_INK_WHITE_COLOR, resolution, choke);
    print = Vemra_OptionToPrintInfo(o);
    output = Vemra_OptionToOutputInfo(o, false);
    EXPECT_EQ(QOAutoSetting(&output, &print), 0);
    EXPECT_EQ(planLayers(print, output, plan), 0);
    // Bytes of one dot line: 64 pixels at one bit each fill 8 bytes, and horizontal code 3 doubles
    // that to 16.
    lineBytes = (kLineWidth + 7) / 8 * (output.resolution.horizontal == 3 ? 2 : 1);
    handle = OpenQOMakeNLineParam(kLineWidth, kLineWidth, 0, lineBytes, plan.layers, plan.entries.data(), output, print,
                                  &error);
  }
  ~Maker() {
    if (handle != reinterpret_cast<void*>(-1)) {
      EXPECT_EQ(CloseQOMakeNLineParam(handle), 0);
    }
  }
};

// A line of colour on white ink: white everywhere except near its ends.
std::vector<std::uint8_t> colourLine(std::uint8_t shade) {
  std::vector<std::uint8_t> line(kLineWidth * 3, shade);
  // Pixels 0 to 3 (12 bytes) are white and pixels 4 to 63 carry the shade, which is why the white
  // check in the band choke test starts at x = 4.
  std::fill_n(line.begin(), 4 * 3, 255);
  return line;
}

// Lines of colour growing darker down the band.
std::vector<std::uint8_t> colourBand(int lines) {
  std::vector<std::uint8_t> band;
  for (int n = 0; n < lines; ++n) {
    const auto line = colourLine(static_cast<std::uint8_t>(40 + 10 * n));
    band.insert(band.end(), line.begin(), line.end());
  }
  return band;
}

TEST(LineMaker, LinesComeOutRadiusLinesLateAndTheRestFlushesThem) {
  Maker m(VEMRA_RESOLUTION_1212, 4);
  ASSERT_NE(m.handle, reinterpret_cast<void*>(-1)) << m.error;
  const auto line = colourLine(90);
  for (int n = 0; n < 10; ++n) {
    // Starts at a value the call never reports, so a flag left unwritten fails the check; done
    // below does the same.
    std::int8_t produced = -1;
    ASSERT_EQ(QOMake_N_LineData(m.handle, line.data(), nullptr, &produced, n, 0), 0);
    EXPECT_EQ(produced, n >= 4 ? 1 : 0) << n;
  }
  std::int8_t done = -1;
  // Switches the handle from taking input to draining; done is 0 because four lines are still
  // held.
  ASSERT_EQ(SetMakeRestDataFlag(m.handle, &done), 0);
  EXPECT_EQ(done, 0);
  for (int d = 0; d < 4; ++d) {
    ASSERT_EQ(MakeRestLine(m.handle, &done), 0);
    // The flag turns 1 together with the last line, not after it, so a caller must still halftone
    // and fetch that line before stopping.
    EXPECT_EQ(done, d == 3 ? 1 : 0);
    ASSERT_EQ(MakeRestLine_Bin(m.handle), 0);
    const _LINE_ORDERING_DATA* out = QOGetNLineData(m.handle);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->BNULL, 0);
  }
  // A fifth call has no held line left and gives a code instead of repeating the last one.
  EXPECT_EQ(MakeRestLine(m.handle, &done), -54);
}

TEST(LineMaker, BandChokeHoldsTheFirstLinesBackAndLeavesColourAlone) {
  Maker m(VEMRA_RESOLUTION_1212, 3);
  ASSERT_NE(m.handle, reinterpret_cast<void*>(-1)) << m.error;
  constexpr int kLines = 8;
  const std::vector<std::uint8_t> band = colourBand(kLines);
  // Five 16-bit planes per line: plane 0 is compared as a colour plane below, and plane 4 holds
  // the white.
  LineRecords colour(kLines, kLineWidth, 5, true), choked(kLines, kLineWidth, 5, true);
  ASSERT_EQ(QOMake_N_BlockData_CMYK(m.handle, band.data(), nullptr, 0, kLines, colour.get(), 0), 0);
  // Keep the colour of line 0 before the choke sees it.
  const std::vector<std::uint16_t> k0(colour[0].pData16[0], colour[0].pData16[0] + kLineWidth);
  ASSERT_EQ(QOMake_N_BlockData_Cut(m.handle, colour.get(), choked.get(), kLines), 0);
  for (int i = 0; i < 3; ++i) {
    // Cut still fills one record per input line. The first three have no finished line to carry,
    // so they are marked, and record i holds input line i - 3 from there on.
    EXPECT_EQ(choked[i].Invalid, 1) << i;
    EXPECT_EQ(choked[i].BNULL, 1) << i;
  }
  EXPECT_EQ(choked[3].Invalid, 0);
  EXPECT_EQ(std::vector<std::uint16_t>(choked[3].pData16[0], choked[3].pData16[0] + kLineWidth), k0);
  // Line 0 is within the radius of the page top: no white under its colour.
  for (int x = 4; x < kLineWidth; ++x) EXPECT_EQ(choked[3].pData16[4][x], 0) << x;
}

// A client's line numbers are any int: a band whose line after its last would
// pass the largest int is refused before any line is numbered.
TEST(LineMaker, ABandRunningPastTheLargestLineNumberIsRefused) {
  Maker m(VEMRA_RESOLUTION_1212, 3);
  ASSERT_NE(m.handle, reinterpret_cast<void*>(-1)) << m.error;
  constexpr int kLines = 8;
  const std::vector<std::uint8_t> band = colourBand(kLines);
  LineRecords colour(kLines, kLineWidth, 5, true);
  // The line after this band is exactly INT_MAX, the last start that still fits; starting at
  // INT_MAX - 2 would need INT_MAX + 6.
  EXPECT_EQ(QOMake_N_BlockData_CMYK(m.handle, band.data(), nullptr, INT_MAX - kLines, kLines, colour.get(), 0), 0);
  EXPECT_EQ(QOMake_N_BlockData_CMYK(m.handle, band.data(), nullptr, INT_MAX - 2, kLines, colour.get(), 0),
            QO_STAGE_BAND_LINES);
  // A blank band, passed as null data, still advances the numbering, so it is held to the same
  // limit.
  EXPECT_EQ(QOMake_N_BlockData_CMYK(m.handle, nullptr, nullptr, INT_MAX - 2, kLines, colour.get(), 0),
            QO_STAGE_BAND_LINES);
}

TEST(LineMaker, NineHundredDpiGivesOneLineForEvenAndTwoForOddLines) {
  Maker m(VEMRA_RESOLUTION_1209, 0);
  ASSERT_NE(m.handle, reinterpret_cast<void*>(-1)) << m.error;
  EXPECT_EQ(halftonedLines(1, 4), 1);
  EXPECT_EQ(halftonedLines(3, 4), 4);
  const auto line = colourLine(100);
  std::vector<std::uint8_t> band;
  for (int n = 0; n < 3; ++n) band.insert(band.end(), line.begin(), line.end());
  LineRecords colour(3, kLineWidth, 5, true), choked(3, kLineWidth, 5, true), dots(4, m.lineBytes, 5, false);
  ASSERT_EQ(QOMake_N_BlockData_CMYK(m.handle, band.data(), nullptr, 0, 3, colour.get(), 0), 0);
  ASSERT_EQ(QOMake_N_BlockData_Cut(m.handle, colour.get(), choked.get(), 3), 0);
  // Marked blank beforehand, so a 0 afterwards proves that Bin filled the record.
  for (int q = 0; q < 4; ++q) dots[q].BNULL = 1;
  // Cut runs even with a choke of 0, where it holds nothing back, so all four dot lines come out
  // in this one call.
  ASSERT_EQ(QOMake_N_BlockData_Bin(m.handle, choked.get(), dots.get(), 3, m.output.resolution), 0);
  for (int q = 0; q < 4; ++q) {
    EXPECT_EQ(dots[q].BNULL, 0) << q;
    EXPECT_EQ(dots[q].Invalid, 0) << q;
  }
}

TEST(LineMaker, ChokeRadiiOutsideTheNeighbourhoodAreRefused) {
  Maker m(VEMRA_RESOLUTION_1212, 0);
  OUTPUT_INFO bad = m.output;
  // Only this field differs from the settings Maker has just opened with, so the refusal can come
  // from nothing else.
  bad.white.yRadius = -3;
  int32_t error = 0;
  EXPECT_EQ(OpenQOMakeNLineParam(kLineWidth, kLineWidth, 0, m.lineBytes, m.plan.layers, m.plan.entries.data(), bad, m.print,
                                 &error),
            reinterpret_cast<void*>(-1));
  EXPECT_EQ(error, -306);
}

// Null and the -1 of a failed open both count as missing. The data pointers passed here are mostly
// null too, so each function has to test its handle before it touches anything else. The codes
// differ by group of functions, and callers can tell from them which call failed.
TEST(LineMaker, MissingHandlesGiveTheirCodes) {
  void* failed = reinterpret_cast<void*>(-1);
  std::int8_t flag = 0;
  EXPECT_EQ(CloseQOMakeNLineParam(nullptr), -40);
  EXPECT_EQ(CloseQOMakeNLineParam(failed), -40);
  // Resetting nothing counts as success, unlike closing nothing.
  EXPECT_EQ(QOResetMakeNLineParam(nullptr), 0);
  EXPECT_EQ(QOMake_N_BlockData_CMYK(nullptr, nullptr, nullptr, 0, 1, nullptr, 0), -41);
  EXPECT_EQ(QOMake_N_BlockData_Cut(failed, nullptr, nullptr, 1), -41);
  EXPECT_EQ(QOMake_N_BlockData_Bin(nullptr, nullptr, nullptr, 1, RESOLUTION{0, 0}), -41);
  EXPECT_EQ(QOMake_N_LineData(nullptr, nullptr, nullptr, &flag, 0, 0), -41);
  EXPECT_EQ(QOMake_N_LineData_CMYKInput(nullptr, nullptr, 0, 1, &flag), -44);
  EXPECT_EQ(SetMakeRestDataFlag(nullptr, &flag), -52);
  EXPECT_EQ(MakeRestLine(nullptr, &flag), -53);
  EXPECT_EQ(MakeRestLine_Bin(failed), -53);
  EXPECT_EQ(QOGetNLineData(nullptr), nullptr);
  EXPECT_EQ(CloseQOImgProcessParam(nullptr), -20);
  EXPECT_EQ(QOImgProcess(failed, nullptr, 0, 0, 0, 0), -21);
  EXPECT_EQ(QOImgProcess_RGBA(nullptr, nullptr, 0, 0, 0, 0), -21);
  EXPECT_EQ(QOEndPage(nullptr, 0), -23);
}

}  // namespace
}  // namespace vemra::pipeline
