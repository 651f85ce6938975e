// Morvik and Variable error diffusion: full and empty lines, packing, the
// serpentine order (seen in Morvik's walk through the start errors on empty
// pixels), the random streams each writer advances, reset and refusals.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "halftoning_fixture.h"
#include "pipeline/halftone/halftone_tables.h"
#include "pipeline/halftone/morvik_diffusion.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

using testing::PlaneRows;
using testing::sumLevels;

struct Family {
  const char* name;
  void* (*open)(int, int, int, LAYER_INFO*, int);
  int32_t (*reset)(void*);
  int32_t (*close)(void*);
  int32_t (*cmyk)(void*, uint16_t**, uint8_t**, int);
  int32_t (*ky)(void*, uint16_t**, uint8_t**, int);
  int32_t (*cm)(void*, uint16_t**, uint8_t**, int);
  int32_t (*white)(void*, uint16_t**, uint8_t**, int);
  int32_t (*all)(void*, uint16_t**, uint8_t**, int);
};

const Family kFamilies[] = {
    {"Morvik", OpenErrdiff_Morvik, ResetErrdiff_Morvik, CloseErrdiff_Morvik, WriteErrdiff_From2_Morvik_InFF00_CMYK,
     WriteErrdiff_From2_Morvik_InFF00_KY, WriteErrdiff_From2_Morvik_InFF00_CM, WriteErrdiff_From2_Morvik_InFF00_WHITE,
     WriteErrdiff_From2_Morvik_InFF00},
    {"Variable", OpenErrdiff_Variable, ResetErrdiff_Variable, CloseErrdiff_Variable,
     WriteErrdiff_From2_Variable_InFF00_CMYK, WriteErrdiff_From2_Variable_InFF00_KY,
     WriteErrdiff_From2_Variable_InFF00_CM, WriteErrdiff_From2_Variable_InFF00_WHITE,
     WriteErrdiff_From2_Variable_InFF00},
};

ErrdiffState& errdiffStateOf(void* s) { return *static_cast<ErrdiffState*>(s); }

TEST(ErrdiffWriters, FullLinePrintsEveryPixelAndEmptyLineNoneInBothDirections) {
  for (const auto& f : kFamilies) {
    for (int doubleWidth : {0, 1}) {
      void* s = f.open(12, 5, 0, nullptr, doubleWidth);
      PlaneRows rows(12, 3);
      for (int line = 0; line < 2; ++line) {  // one line each way
        rows.fill(0xFF00);
        ASSERT_EQ(f.cmyk(s, rows.in, rows.out, 12), 0);
        ASSERT_EQ(f.white(s, rows.in, rows.out, 12), 0);
        for (int p = 0; p < 5; ++p) {
          if (doubleWidth) {
            EXPECT_EQ(rows.output[p], (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF})) << f.name;
          } else {
            // A width of 12 fills one byte and the top four bits of the next.
            EXPECT_EQ(rows.output[p][0], 0xFF) << f.name;
            EXPECT_EQ(rows.output[p][1], 0xF0) << f.name << " line " << line;
          }
        }
        rows.fill(0);
        ASSERT_EQ(f.cmyk(s, rows.in, rows.out, 12), 0);
        ASSERT_EQ(f.white(s, rows.in, rows.out, 12), 0);
        for (int p = 0; p < 5; ++p) EXPECT_EQ(sumLevels(rows.output[p], 1, 24), 0) << f.name;
      }
      EXPECT_EQ(f.close(s), 0);
    }
  }
}

// Entry x of the row a line just wrote (the rows swap at the end of a line).
std::int32_t writtenError(const ErrdiffPlane& p, int x) { return p.errors[p.previousRow + 2 * x]; }

TEST(ErrdiffWriters, ColourStartsLeftToRightWhiteRightToLeftAndEachLineTurns) {
  // Morvik gives every empty pixel the next start error of the plane's walk,
  // so the errors of an empty line show the order the pixels were taken in.
  constexpr int kWidth = 10;
  void* s = OpenErrdiff_Morvik(kWidth, 5, 0, nullptr, 0);
  PlaneRows rows(kWidth, 2);
  for (int round = 0; round < 2; ++round) {
    for (int line = 0; line < 2; ++line) {
      ASSERT_EQ(WriteErrdiff_From2_Morvik_InFF00_KY(s, rows.in, rows.out, kWidth), 0);
      ASSERT_EQ(WriteErrdiff_From2_Morvik_InFF00_WHITE(s, rows.in, rows.out, kWidth), 0);
      for (int x = 0; x < kWidth; ++x) {
        const int colourStep = line == 0 ? x : kWidth + (kWidth - 1 - x);
        const int whiteStep = line == 0 ? kWidth - 1 - x : kWidth + x;
        EXPECT_EQ(writtenError(errdiffStateOf(s).plane(0), x), kInitErr[colourStep] * 65536) << round << line << x;
        EXPECT_EQ(writtenError(errdiffStateOf(s).plane(4), x), kInitErr[whiteStep] * 65536) << round << line << x;
      }
    }
    // After a reset the next colour line runs left to right and white right to left again.
    ASSERT_EQ(ResetErrdiff_Morvik(s), 0);
  }
  CloseErrdiff_Morvik(s);
}

TEST(ErrdiffWriters, EachWriterAdvancesItsOwnStreamOncePerPlane) {
  for (const auto& f : kFamilies) {
    void* s = f.open(16, 5, 0, nullptr, 0);
    PlaneRows rows(16, 2);
    rows.fill(0x4000);
    const auto seedAfter = [](int advances) {
      RandomStream r;
      for (int i = 0; i < advances; ++i) r.advance();
      return r.seed();
    };
    auto& streams = errdiffStateOf(s).streams();
    f.cmyk(s, rows.in, rows.out, 16);
    f.cmyk(s, rows.in, rows.out, 16);
    EXPECT_EQ(streams[StreamId::CyanMagenta].seed(), seedAfter(8)) << f.name;
    EXPECT_EQ(streams[StreamId::BlackYellow].seed(), 1u);
    f.ky(s, rows.in, rows.out, 16);
    EXPECT_EQ(streams[StreamId::BlackYellow].seed(), seedAfter(2)) << f.name;
    f.cm(s, rows.in, rows.out, 16);
    EXPECT_EQ(streams[StreamId::CyanMagenta].seed(), seedAfter(10)) << f.name;
    f.white(s, rows.in, rows.out, 16);
    EXPECT_EQ(streams[StreamId::White].seed(), seedAfter(1)) << f.name;
    // A reset keeps the streams running.
    f.reset(s);
    EXPECT_EQ(streams[StreamId::White].seed(), seedAfter(1)) << f.name;
    f.close(s);
  }
}

TEST(ErrdiffWriters, AllPlaneWriterStartsTheThresholdWalkAtZero) {
  for (const auto& f : kFamilies) {
    void* a = f.open(64, 5, 0, nullptr, 0);
    void* b = f.open(64, 5, 0, nullptr, 0);
    PlaneRows ra(64, 8), rb(64, 8);
    for (int p = 0; p < 5; ++p) {
      for (int x = 0; x < 64; ++x) ra.input[p][x] = rb.input[p][x] = static_cast<std::uint16_t>(x * 997 % 0xFF00);
    }
    // Stream 0 of b is elsewhere; the output does not depend on it.
    errdiffStateOf(b).streams()[StreamId::BlackYellow].advance();
    for (int line = 0; line < 3; ++line) {
      ASSERT_EQ(f.all(a, ra.in, ra.out, 64), 0);
      ASSERT_EQ(f.all(b, rb.in, rb.out, 64), 0);
      for (int p = 0; p < 5; ++p) EXPECT_EQ(ra.output[p], rb.output[p]) << f.name;
    }
    RandomStream r;
    for (int i = 0; i < 15; ++i) r.advance();
    EXPECT_EQ(errdiffStateOf(a).streams()[StreamId::BlackYellow].seed(), r.seed()) << f.name;
    f.close(a);
    f.close(b);
  }
}

TEST(ErrdiffWriters, MultiLineWritersFillBigEndianWordsByTheMorvikRules) {
  constexpr int kWidth = 40, kLines = 3, kStride = 12;  // 40 pixels: two words
  std::vector<std::uint8_t> eight(kWidth * kLines);
  std::vector<std::uint16_t> sixteen(kWidth * kLines);
  for (int i = 0; i < kWidth * kLines; ++i) {
    eight[i] = static_cast<std::uint8_t>(i * 7 % 256);
    sixteen[i] = static_cast<std::uint16_t>(eight[i] * 257);  // the same levels at 0xFFFF full
  }
  const auto run = [&](auto write, auto* samples) {
    void* s = OpenErrdiff_Variable(kWidth, 4, 0, nullptr, 0);
    std::vector<std::uint8_t> out(kStride * kLines, 0xAA);
    using Sample = std::remove_pointer_t<decltype(samples)>;
    Sample* in[4] = {samples, samples, samples, samples};
    std::uint8_t* rows[4] = {out.data(), out.data(), out.data(), out.data()};
    EXPECT_EQ(write(s, 1, in, rows, kWidth, kStride, kLines), 0);
    CloseErrdiff_Variable(s);
    return out;
  };
  const auto fromEight = run(WriteErrdiff_From2_Variable, eight.data());
  EXPECT_EQ(run(WriteErrdiff_From2_Morvik, eight.data()), fromEight);  // both families: Morvik rules
  EXPECT_EQ(run(WriteErrdiff_From2_Morvik_In16bit, sixteen.data()), fromEight);
  for (int y = 0; y < kLines; ++y) {
    EXPECT_EQ(fromEight[y * kStride + 5] & 0xFF, 0) << "bits after pixel 40 of the second word";
    EXPECT_EQ(fromEight[y * kStride + 8], 0xAA) << "nothing past the row's words";
  }
  // Full input fills every pixel's bit; the unused bits of the last word stay 0.
  std::vector<std::uint8_t> full(kWidth * kLines, 255);
  const auto fullOut = run(WriteErrdiff_From2_Morvik, full.data());
  EXPECT_EQ(std::vector<std::uint8_t>(fullOut.begin(), fullOut.begin() + 8),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
  // A stride shorter than a row's words is refused.
  void* s = OpenErrdiff_Morvik(kWidth, 4, 0, nullptr, 0);
  std::vector<std::uint8_t> target(64);
  std::uint8_t* rows[1] = {target.data()};
  std::uint8_t* in[1] = {full.data()};
  EXPECT_EQ(WriteErrdiff_From2_Morvik(s, 1, in, rows, kWidth, 7, 1), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(WriteErrdiff_From2_Morvik(s, 5, in, rows, kWidth, 8, 1), QO_BIN_LINE_MISFIT);
  CloseErrdiff_Morvik(s);
}

TEST(ErrdiffWriters, RefuseLinesThatDoNotFitTheState) {
  void* s = OpenErrdiff_Variable(16, 4, 0, nullptr, 0);
  PlaneRows rows(32, 4);
  EXPECT_EQ(WriteErrdiff_From2_Variable_InFF00_CMYK(s, rows.in, rows.out, 17), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(WriteErrdiff_From2_Variable_InFF00_WHITE(s, rows.in, rows.out, 16), QO_BIN_LINE_MISFIT);  // 4 planes
  EXPECT_EQ(WriteErrdiff_From2_Variable_InFF00_CMYK(nullptr, rows.in, rows.out, 16), QO_BIN_LINE_MISFIT);
  rows.in[2] = nullptr;
  EXPECT_EQ(WriteErrdiff_From2_Variable_InFF00_CM(s, rows.in, rows.out, 16), QO_BIN_LINE_MISFIT);
  EXPECT_EQ(ResetErrdiff_Variable(nullptr), QO_BIN_RESET_NO_STATE);
  EXPECT_EQ(OpenErrdiff_Variable(16, 11, 0, nullptr, 0), nullptr);
  EXPECT_EQ(OpenErrdiff_Variable(-1, 4, 0, nullptr, 0), nullptr);
  CloseErrdiff_Variable(s);
}

}  // namespace
}  // namespace vemra::pipeline
