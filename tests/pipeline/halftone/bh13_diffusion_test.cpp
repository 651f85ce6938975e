// BH13 error diffusion: the built-in two-level table on full and empty input,
// the three interleaved error lines and the writer's lead plane, the plane
// orientation of the noise tables, type 5's white, and tables that are missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "halftoning_fixture.h"
#include "pipeline/halftone/bh13_diffusion.h"
#include "pipeline/halftone/halftone_tables.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

using testing::PlaneRows;
using testing::levelAt;
using testing::sumLevels;

Bh13State& bh13StateOf(void* s) { return *static_cast<Bh13State*>(s); }

class Bh13 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::driverFolderWithTables(); }
  static void TearDownTestSuite() { testing::restoreDriverFolder(); }
  static void* openV2(int width, int doubleWidth = 0) {
    return OpenErrdiff_BH13v2(0, nullptr, RESOLUTION{0, 0}, doubleWidth, 0, width, 5, 0, nullptr);
  }
  static void* openV4(int width, int horizontal = 0, int white = 1) {
    return OpenErrdiff_BH13v4(0, nullptr, RESOLUTION{horizontal, 0}, horizontal == 3, white, width, 5, 0, nullptr);
  }
};

TEST_F(Bh13, BuiltInTwoLevelTablePrintsEveryPixelOfFullInput) {
  for (int doubleWidth : {0, 1}) {
    void* s = openV2(37, doubleWidth);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bh13StateOf(s).noise().highOffset, 128);
    PlaneRows rows(37, 10);
    rows.fill(0xFF00);
    const int pixels = 37 << doubleWidth;
    for (int line = 0; line < 6; ++line) {
      ASSERT_EQ(WriteErrdiff_From_BH13v2_InFF00_CMYKW(s, rows.in, rows.out, 37), 0);
      for (int p = 0; p < 5; ++p) EXPECT_EQ(sumLevels(rows.output[p], 1, pixels), pixels) << line;
      // Each full pixel takes its whole level back: once all three interleaved
      // lines are written, no error of the image is above 0.
      for (int p = 0; p < 5 && line >= 2; ++p) {
        const auto& e = bh13StateOf(s).errorLine(p);
        EXPECT_LE(*std::max_element(e.begin() + 6, e.begin() + 6 + 3 * pixels), 0);
      }
    }
    CloseErrdiff_BH13v2(s);
  }
}

TEST_F(Bh13, EmptyInputNeverPrintsAndItsErrorsRollOverInsteadOfClimbing) {
  void* s = openV2(50);
  PlaneRows rows(50, 7);
  for (int line = 0; line < 200; ++line) {
    ASSERT_EQ(WriteErrdiff_From_BH13v2_InFF00_CMYKW(s, rows.in, rows.out, 50), 0);
    for (int p = 0; p < 5; ++p) ASSERT_EQ(sumLevels(rows.output[p], 1, 50), 0);
  }
  // Each empty pixel adds 1 until it passes the noise threshold, then loses 388.
  for (int p = 0; p < 5; ++p) {
    const auto& e = bh13StateOf(s).errorLine(p);
    EXPECT_GE(*std::min_element(e.begin(), e.end()), -24 - 388 - 45);
    EXPECT_LE(*std::max_element(e.begin(), e.end()), 644 + 1);
  }
  CloseErrdiff_BH13v2(s);
}

TEST_F(Bh13, StartErrorsAndNoiseTablesFollowEachPlanesPattern) {
  void* s = openV2(8);
  const auto& st = bh13StateOf(s);
  ASSERT_EQ(st.errorLine(0).size(), 8u * 3 + 12);
  for (std::size_t i : {0u, 1u, 35u}) {
    EXPECT_EQ(st.errorLine(0)[i], kInitErr[768 + i % 256]);  // K
    EXPECT_EQ(st.errorLine(1)[i], kInitErr[i % 256]);        // C
    EXPECT_EQ(st.errorLine(2)[i], kInitErr[256 + i % 256]);  // M
    EXPECT_EQ(st.errorLine(3)[i], kInitErr[512 + i % 256]);  // Y
    EXPECT_EQ(st.errorLine(4)[i], kInitErr[2 * (i % 256)]);  // W
  }
  for (int r : {0, 3, 255}) {
    for (int c : {0, 7, 255}) {
      const int at = r * 256 + c;
      EXPECT_EQ(st.plane(0).noise[at], kNoiseSource[at]);
      EXPECT_EQ(st.plane(1).noise[at], kNoiseSource[r * 256 + 255 - c]);
      EXPECT_EQ(st.plane(2).noise[at], kNoiseSource[(255 - r) * 256 + c]);
      EXPECT_EQ(st.plane(3).noise[at], kNoiseSource[65535 - at]);
      EXPECT_EQ(st.plane(4).noise[at], kNoiseSource[r * 256 + 255 - c]);
      EXPECT_EQ(st.plane(3).mask[at], kMaskSource[65535 - at]);
    }
  }
  CloseErrdiff_BH13v2(s);
}

TEST_F(Bh13, TheWritersLeadPlaneCarriesPhaseCounterAndNoisePosition) {
  void* s = openV4(20);
  ASSERT_NE(s, nullptr);
  PlaneRows rows(20, 5);
  rows.fill(0x4000);
  const auto& st = bh13StateOf(s);
  // Phase 0 -> 1 -> 2 -> 0; even lines forward (column +20), odd lines back (-20).
  const int phases[] = {1, 2, 0, 1};
  const int columns[] = {20, 0, 20, 0};
  for (int line = 0; line < 4; ++line) {
    ASSERT_EQ(WriteErrdiff_From_BH13v4_InFF00_MY(s, rows.in, rows.out, 20), 0);
    EXPECT_EQ(st.plane(2).phase, phases[line]);
    EXPECT_EQ(st.plane(2).lineCounter, line + 1);
    EXPECT_EQ(st.plane(2).noiseRow, line + 1);
    EXPECT_EQ(st.plane(2).noiseColumn, columns[line]);
    // Y runs on M's record; its own does not move.
    EXPECT_EQ(st.plane(3).lineCounter, 0);
    EXPECT_EQ(st.plane(3).phase, 0);
  }
  // A reset starts the lines again at phase 0, left to right; errors stay.
  const auto errorsBefore = st.errorLine(2);
  ASSERT_EQ(ResetErrdiff_BH13v4(s), 0);
  EXPECT_EQ(st.plane(2).phase, 0);
  EXPECT_EQ(st.plane(2).lineCounter, 0);
  EXPECT_EQ(st.plane(2).noiseRow, 4);
  EXPECT_EQ(st.errorLine(2), errorsBefore);
  CloseErrdiff_BH13v4(s);
}

TEST_F(Bh13, PartialLastByteIsWrittenWithItsLowBitsZero) {
  void* s = openV4(5);
  PlaneRows rows(5, 3);
  rows.fill(0xFF00);
  for (auto& row : rows.output) row.assign(row.size(), 0x55);
  for (int line = 0; line < 2; ++line) {
    ASSERT_EQ(WriteErrdiff_From_BH13v4_InFF00_CMYK(s, rows.in, rows.out, 5), 0);
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < 5; ++i) EXPECT_NE(levelAt(rows.output[p], 2, i), 0) << line << " " << i;
      EXPECT_EQ(rows.output[p][1] & 0x3F, 0) << line;
      EXPECT_EQ(rows.output[p][2], 0x55);
    }
  }
  CloseErrdiff_BH13v4(s);
}

TEST_F(Bh13, TypeFiveWhiteIsTheTwoLevelKernelWithTheFourLevelTablesWhiteLine) {
  // The four-level table's white line equals the built-in two-level table, so
  // type 5's white must equal BH13v2's white, bit for bit.
  void* v4 = openV4(40);
  void* v2 = openV2(40);
  PlaneRows a(40, 10), b(40, 10);
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 40; ++x) a.input[4][x] = b.input[4][x] = static_cast<std::uint16_t>((x * 1601 + line * 77) % 0xFF00);
    ASSERT_EQ(WriteErrdiff_From_BH13v2_InFF00_W(v4, a.in, a.out, 40), 0);
    ASSERT_EQ(WriteErrdiff_From_BH13v2_InFF00_W(v2, b.in, b.out, 40), 0);
    EXPECT_EQ(a.output[4], b.output[4]) << line;
  }
  CloseErrdiff_BH13v4(v4);
  CloseErrdiff_BH13v2(v2);
}

TEST_F(Bh13, OpenFailsWithoutItsTableFile) {
  testing::driverFolderWithTables({"Vemra_HR_WCMYK.qobh"});
  EXPECT_EQ(openV4(16, 3, 1), nullptr);
  void* noWhite = openV4(16, 3, 0);
  EXPECT_NE(noWhite, nullptr);
  CloseErrdiff_BH13v4(noWhite);
  // At the dispatcher the missing file fails the open with -141.
  LAYER_INFO layer{1, 4, -1, 0, 1, 0};
  int err = 0;
  void* h = OpenQOBinarizationParam(BINARIZATION_BH13V4_V2W, RESOLUTION{3, 0}, 0, 16, 1, 0, 0, nullptr, 1, &layer, &err);
  EXPECT_EQ(h, reinterpret_cast<void*>(std::intptr_t{-1}));
  EXPECT_EQ(err, QO_BIN_OPEN_FAILED);
  // BH13v2 with the table-file flag reads the caller's file.
  EXPECT_EQ(OpenErrdiff_BH13v2(1, const_cast<char*>("/nonexistent/own.qobh"), RESOLUTION{0, 0}, 0, 0, 16, 5, 0, nullptr),
            nullptr);
  testing::driverFolderWithTables();
}

TEST_F(Bh13, RefusesLinesThatDoNotFitTheState) {
  void* s = openV2(16);
  PlaneRows rows(32, 8);
  EXPECT_EQ(WriteErrdiff_From_BH13v2_InFF00_KC(s, rows.in, rows.out, 17), QO_BIN_LINE_MISFIT);
  rows.out[4] = nullptr;
  EXPECT_EQ(WriteErrdiff_From_BH13v2_InFF00_W(s, rows.in, rows.out, 16), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(WriteErrdiff_From_BH13v2_InFF00_KC(nullptr, rows.in, rows.out, 16), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(ResetErrdiff_BH13v2(nullptr), QO_BIN_RESET_NO_STATE);
  CloseErrdiff_BH13v2(s);
}

}  // namespace
}  // namespace vemra::pipeline
