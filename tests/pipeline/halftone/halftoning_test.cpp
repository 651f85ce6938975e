// The halftoning handle: open and its failures, invalid handles, the blank-line
// reset (once per run of blank lines, per group for the group calls), output
// layout of type 5, and lines that do not fit the handle.
#include <gtest/gtest.h>

#include <vector>

#include "halftoning_fixture.h"
#include "pipeline/halftone/halftoning.h"
#include "pipeline/stream/line_records.h"
#include "vemra/halftoning.h"

// The C caller (binarization_c_caller.c).
extern "C" void* openBinarizationWithRawType(int type, int* err);

namespace vemra::pipeline {
namespace {

// The value open returns for a type it refuses. The tests also pass it as a handle, because the
// calls must treat it like null.
void* const kMinusOne = reinterpret_cast<void*>(std::intptr_t{-1});

// Shares one private table folder across the suite. Each test opens and closes its own handles, so
// no diffusion state passes from one test to the next.
class Halftoning : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::driverFolderWithTables(); }
  static void TearDownTestSuite() { testing::restoreDriverFolder(); }

  // Opens a handle whose single layer prints both colour and white, at vertical code 0. With
  // whiteOn 0 the handle gets no white state, even though the layer asks for white. The check on
  // err does not stop the test, and the caller has to close the handle.
  static void* open(int type, int width, int horizontal = 0, signed char whiteOn = 1) {
    LAYER_INFO layer{1, 4, -1, 0, 1, 0};
    int err = 0;
    void* h = OpenQOBinarizationParam(static_cast<BINARIZATION_TYPE>(type), RESOLUTION{horizontal, 0}, 0, width,
                                      whiteOn, 0, 0, nullptr, 1, &layer, &err);
    EXPECT_EQ(err, 0);
    return h;
  }
  // Writes a repeatable pattern that stays below full ink, 0xFF00. The seed sets lines apart and p
  // * 37 sets planes apart. For seed 1 and plane 0, x = 0 gives 911, and x = 27 gives 67790, which
  // wraps to 2510.
  static void fill(LineRecords& lines, int i, int width, int seed) {
    for (int p = 0; p < lines[i].ColorNum; ++p) {
      for (int x = 0; x < width; ++x) lines[i].pData16[p][x] = static_cast<std::uint16_t>((x * 2477 + seed * 911 + p * 37) % 0xFF00);
    }
  }
  // Copies the whole stored row, DataSize bytes, so that two rows compare by value, including any
  // bytes after the last pixel.
  static std::vector<std::uint8_t> plane(const LineRecords& out, int i, int p) {
    return {out[i].pData[p], out[i].pData[p] + out[i].DataSize};
  }
};

TEST_F(Halftoning, OpenRefusesUnknownTypesWithMinusOneAndCode141) {
  // The valid types are 0 to 6, so 7 and -1 lie just outside either end. They go through the C
  // caller because it takes a plain int, and no out-of-range enum value has to be formed here.
  for (int type : {7, -1, 100}) {
    int err = 0;
    void* h = openBinarizationWithRawType(type, &err);
    EXPECT_EQ(h, kMinusOne);
    EXPECT_EQ(err, QO_BIN_OPEN_FAILED);
  }
}

TEST_F(Halftoning, LayerTableDecidesColourAndWhite) {
  const struct {
    // The array has two slots in every case, and count says how many of them are in use. Unused
    // slots are zeroed, and 0 in the second field is also what marks a white layer in the third
    // case, so entries past count must not be read.
    LAYER_INFO layers[2];
    int count;
    bool colour, white;
  } cases[] = {
      {{{1, -1, -1, 0, 1, 0}, {}}, 1, true, false},
      {{{0, 4, -1, 0, 1, 0}, {}}, 1, false, true},
      {{{0, 0, -1, 0, 1, 0}, {1, -1, -1, 0, 1, 0}}, 2, true, true},  // channel 0 counts as white
      {{{0, -1, -1, 0, 1, 0}, {}}, 0, false, false},
  };
  for (const auto& c : cases) {
    int err = 0;
    // The parameter is not const but the table is, so open may only read the layers. The returned
    // pointer is the BinarizationHandle itself, which lets the test query it directly.
    auto* h = static_cast<BinarizationHandle*>(OpenQOBinarizationParam(
        BINARIZATION_VARIABLE, RESOLUTION{0, 0}, 0, 16, 1, 0, 0, nullptr, c.count, const_cast<LAYER_INFO*>(c.layers), &err));
    EXPECT_EQ(h->colourPresent(), c.colour);
    EXPECT_EQ(h->whitePresent(), c.white);
    CloseQOBinarizationParam(h);
  }
}

TEST_F(Halftoning, InvalidHandlesAreIgnoredByLinesAndRefusedByResetAndClose) {
  LineRecords in(1, 8, 5, true), out(1, 2, 5, false);
  for (void* h : {static_cast<void*>(nullptr), kMinusOne}) {
    // A line call on an invalid handle returns 0, the same as success, so a caller cannot detect
    // the bad handle from the result. Only reset and close report it, each with its own code.
    EXPECT_EQ(QOBinarization(h, in.get(), out.get(), 0), 0);
    EXPECT_EQ(QOBinarization_KY(h, in.get(), out.get(), 0), 0);
    EXPECT_EQ(QOBinarization_CM(h, in.get(), out.get(), 0), 0);
    EXPECT_EQ(QOBinarization_W(h, in.get(), out.get(), 0), 0);
    EXPECT_EQ(QOResetBinarizationParam(h), QO_BIN_RESET_INVALID);
    EXPECT_EQ(CloseQOBinarizationParam(h), QO_BIN_CLOSE_INVALID);
  }
}

TEST_F(Halftoning, InputWithoutSixteenBitPlanesIsRefused) {
  void* h = open(BINARIZATION_VARIABLE, 8);
  LineRecords eightBit(1, 8, 5, false), out(1, 2, 5, false);
  EXPECT_EQ(QOBinarization(h, eightBit.get(), out.get(), 0), QO_BIN_NO_INPUT_PLANES);
  // A null input record gets the same code as a record without 16-bit planes. A null output record
  // is a misfit instead.
  EXPECT_EQ(QOBinarization_W(h, nullptr, out.get(), 0), QO_BIN_NO_INPUT_PLANES);
  CloseQOBinarizationParam(h);
}

TEST_F(Halftoning, BlankLineGivesBlankOutputAndResetsOncePerRun) {
  constexpr int kWidth = 40;
  for (int type : {BINARIZATION_MORVIK, BINARIZATION_BH13V4, BINARIZATION_VARIABLE}) {
    // Handle a sees a line, two blank lines and a line; handle b the same
    // lines with an explicit reset where the blank lines were.
    void* a = open(type, kWidth);
    // Both handles take the same lines with the same counters, so any difference in their last
    // output must come from how the blank lines were handled.
    void* b = open(type, kWidth);
    auto* ha = static_cast<BinarizationHandle*>(a);
    LineRecords in(2, kWidth, 5, true), outA(1, 40, 5, false), outB(1, 40, 5, false);
    fill(in, 0, kWidth, 1);
    in[1].BNULL = 1;
    ASSERT_EQ(QOBinarization(a, &in[0], outA.get(), 0), 0);
    ASSERT_EQ(QOBinarization(b, &in[0], outB.get(), 0), 0);
    EXPECT_EQ(outA[0].BNULL, 0);
    // A printed line leaves the reset mark clear, so the next blank line will reset.
    EXPECT_FALSE(ha->resetDone(PlaneScope::White));
    ASSERT_EQ(QOBinarization(a, &in[1], outA.get(), 1), 0);
    EXPECT_EQ(outA[0].BNULL, 1);
    EXPECT_TRUE(ha->resetDone(PlaneScope::First));
    ASSERT_EQ(QOBinarization(a, &in[1], outA.get(), 2), 0);
    // One reset on b stands for both blank lines on a.
    ASSERT_EQ(QOResetBinarizationParam(b), 0);
    // The counter is 3 on both handles although b skipped numbers 1 and 2, so the line number
    // cannot cause a difference.
    ASSERT_EQ(QOBinarization(a, &in[0], outA.get(), 3), 0);
    ASSERT_EQ(QOBinarization(b, &in[0], outB.get(), 3), 0);
    EXPECT_EQ(outA[0].BNULL, 0);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(plane(outA, 0, p), plane(outB, 0, p)) << type << " plane " << p;
    CloseQOBinarizationParam(a);
    CloseQOBinarizationParam(b);
  }
}

TEST_F(Halftoning, BlankLineInOneGroupResetsOnlyThatGroup) {
  constexpr int kWidth = 40;
  for (int type : {BINARIZATION_VARIABLE, BINARIZATION_BH13V2}) {
    void* a = open(type, kWidth);
    void* b = open(type, kWidth);
    LineRecords in(3, kWidth, 5, true), outA(1, 10, 5, false), outB(1, 10, 5, false);
    fill(in, 0, kWidth, 1);
    fill(in, 1, kWidth, 2);
    in[2].BNULL = 1;
    for (void* h : {a, b}) {
      LineRecords& out = h == a ? outA : outB;
      for (auto fn : {QOBinarization_KY, QOBinarization_CM, QOBinarization_W}) ASSERT_EQ(fn(h, &in[0], out.get(), 0), 0);
    }
    ASSERT_EQ(QOBinarization_KY(a, &in[2], outA.get(), 1), 0);  // only a's first group sees a blank line
    for (void* h : {a, b}) {
      LineRecords& out = h == a ? outA : outB;
      for (auto fn : {QOBinarization_KY, QOBinarization_CM, QOBinarization_W}) ASSERT_EQ(fn(h, &in[1], out.get(), 1), 0);
    }
    // The second colour group and white ran on unchanged; the first group restarted.
    const std::vector<int> second = type == BINARIZATION_BH13V2 ? std::vector<int>{3, 1} : std::vector<int>{2, 3};
    // Which colour planes share a group depends on the type: the second group is planes 3 and 1
    // for BINARIZATION_BH13V2, and 2 and 3 for BINARIZATION_VARIABLE. Plane 0 is in the first
    // group for both, so it is the one expected to differ.
    for (int p : second) EXPECT_EQ(plane(outA, 0, p), plane(outB, 0, p)) << type;
    EXPECT_EQ(plane(outA, 0, 4), plane(outB, 0, 4)) << type;
    EXPECT_NE(plane(outA, 0, 0), plane(outB, 0, 0)) << type;
    CloseQOBinarizationParam(a);
    CloseQOBinarizationParam(b);
  }
}

// A band spread over threads (the error diffusion by plane, the other types
// by group) gives the lines of the group calls made one line after the other,
// over two bands with blank lines passed over, at both resolutions.
TEST_F(Halftoning, BandsOnThreadsGiveTheLinesOfTheGroupCalls) {
  // The widest row is 40 pixels, doubled, at two bits each: 160 bits or 20 bytes, which fits in
  // 24.
  constexpr int kWidth = 40, kLines = 12, kBytes = 24;
  const std::vector<PlaneScope> groups{PlaneScope::First, PlaneScope::Second, PlaneScope::White};
  for (int type = BINARIZATION_DITHER; type <= BINARIZATION_VARIABLE; ++type) {
    for (const int horizontal : {0, 3}) {
      // Eight threads are more than the five planes or three groups there are to share out, so the
      // surplus case is covered too.
      for (const int threads : {1, 2, 8}) {
        void* byLine = open(type, kWidth, horizontal);
        void* byBand = open(type, kWidth, horizontal);
        // The handles stay open across both bands, so the second band only matches if the first
        // left the same state behind.
        for (int band = 0; band < 2; ++band) {
          LineRecords in(kLines, kWidth, 5, true), lineOut(kLines, kBytes, 5, false), bandOut(kLines, kBytes, 5, false);
          std::vector<_LINE_ORDERING_DATA*> from, to;
          std::vector<int> numbers;
          int counter = band * kLines;
          for (int q = 0; q < kLines; ++q) {
            fill(in, q, kWidth, band * kLines + q);
            // Blank lines fall in the middle of both bands and at the very start of the second,
            // where the state comes from the band before.
            in[q].BNULL = (q == 4 || q == 5 || (band == 1 && q == 0)) ? 1 : 0;
            // No line call is made for a blank line, so its output mark is set beforehand on both
            // sides. The band call must leave that mark as it is.
            lineOut[q].BNULL = bandOut[q].BNULL = in[q].BNULL;
            from.push_back(&in[q]);
            to.push_back(&bandOut[q]);
            numbers.push_back(counter);
            // Skipping the calls also means no reset on this side, so the band must carry its
            // state across blank lines to give equal output.
            if (in[q].BNULL) continue;
            for (auto fn : {QOBinarization_KY, QOBinarization_CM, QOBinarization_W}) {
              ASSERT_EQ(fn(byLine, &in[q], &lineOut[q], counter), 0);
            }
            ++counter;
          }
          ASSERT_EQ(static_cast<BinarizationHandle*>(byBand)->band(groups, from.data(), to.data(), numbers.data(),
                                                                  kLines, threads),
                    0);
          for (int q = 0; q < kLines; ++q) {
            EXPECT_EQ(bandOut[q].BNULL, lineOut[q].BNULL);
            if (in[q].BNULL) continue;
            for (int p = 0; p < 5; ++p) {
              EXPECT_EQ(plane(bandOut, q, p), plane(lineOut, q, p))
                  << "type " << type << " h " << horizontal << " threads " << threads << " band " << band << " line "
                  << q << " plane " << p;
            }
          }
        }
        CloseQOBinarizationParam(byLine);
        CloseQOBinarizationParam(byBand);
      }
    }
  }
}

TEST_F(Halftoning, TypeFiveWritesOneBitWhiteIntoRowsSizedForTwoBits) {
  constexpr int kWidth = 12;
  void* h = open(BINARIZATION_BH13V4_V2W, kWidth);
  LineRecords in(1, kWidth, 5, true), out(1, 2 * ((kWidth + 7) / 8), 5, false);
  for (int p = 0; p < 5; ++p) std::fill_n(in[0].pData16[p], kWidth, 0xFF00);
  // The filler shows which bytes get written. Each row has 2 * ((12 + 7) / 8) = 4 bytes.
  for (int p = 0; p < 5; ++p) std::fill_n(out[0].pData[p], 4, 0xAA);
  ASSERT_EQ(QOBinarization(h, in.get(), out.get(), 0), 0);
  EXPECT_EQ(out[0].pData[4][0], 0xFF);
  EXPECT_EQ(out[0].pData[4][1], 0xF0);  // 12 bits of white
  EXPECT_EQ(out[0].pData[4][2], 0xAA);
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < kWidth; ++i) EXPECT_NE(testing::levelAt(plane(out, 0, p), 2, i), 0);
    // The filler itself reads as level 2 in every pixel, so the level check cannot tell it from
    // ink. This check shows that the third byte was really written.
    EXPECT_NE(out[0].pData[p][2], 0xAA);  // 24 bits of colour
  }
  CloseQOBinarizationParam(h);
}

TEST_F(Halftoning, LinesThatDoNotFitTheHandleAreRefused) {
  void* h = open(BINARIZATION_VARIABLE, 16);
  // The handle takes 16 pixels, which need 2 bytes at one bit each. One record is a pixel too wide
  // and one output row a byte too short.
  LineRecords wide(1, 17, 5, true), in(1, 16, 5, true), out(1, 2, 5, false), shortOut(1, 1, 5, false);
  LineRecords fourIn(1, 16, 4, true), fourOut(1, 2, 4, false);
  EXPECT_EQ(QOBinarization(h, wide.get(), out.get(), 0), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(QOBinarization(h, in.get(), shortOut.get(), 0), QO_BIN_LINE_MISFIT);
  // White is the fifth plane, so both records must have five. The KY call below accepts four-plane
  // records because it needs no white.
  EXPECT_EQ(QOBinarization_W(h, fourIn.get(), out.get(), 0), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(QOBinarization_W(h, in.get(), fourOut.get(), 0), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(QOBinarization_KY(h, fourIn.get(), fourOut.get(), 0), 0);
  EXPECT_EQ(QOBinarization(h, in.get(), nullptr, 0), QO_BIN_LINE_MISFIT);
  CloseQOBinarizationParam(h);
  // A handle built for four planes has no white state.
  void* four = open(BINARIZATION_MORVIK, 16, 0, 0);
  // The records have five planes here, so the refusal comes from the handle alone.
  EXPECT_EQ(QOBinarization_W(four, in.get(), out.get(), 0), QO_BIN_LINE_MISFIT);
  CloseQOBinarizationParam(four);
}

TEST_F(Halftoning, DoubleWidthFollowsResolutionAndWidthKeep) {
  const struct {
    int horizontal;
    signed char widthKeep;
    bool doubleWidth;
  } cases[] = {{0, 0, false}, {0, 1, false}, {3, 0, true}, {3, 1, false}};
  // Output doubles only at horizontal code 3 with widthKeep 0; a widthKeep of 1 holds the input
  // width. Open also accepts a null layer table when the count is 0.
  for (const auto& c : cases) {
    int err = 0;
    auto* h = static_cast<BinarizationHandle*>(OpenQOBinarizationParam(
        Case_BH13v4, RESOLUTION{c.horizontal, 0}, c.widthKeep, 16, 1, 0, 0, nullptr, 0, nullptr, &err));
    EXPECT_EQ(h->doubleWidth(), c.doubleWidth);
    CloseQOBinarizationParam(h);
  }
}

}  // namespace
}  // namespace vemra::pipeline
