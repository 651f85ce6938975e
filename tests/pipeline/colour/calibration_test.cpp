// Calibration files and the balance file: codes of bad files, the 4081-entry
// expansion, the mask blend and floor of the white tables, and the balance
// exponents bending the right curve.
#include "pipeline/colour/calibration.h"

#include <gtest/gtest.h>

#include "table_files.h"

namespace vemra::pipeline {
namespace {

using testing::header;
using testing::putLe16;
using testing::TempFolder;

constexpr char kCalibrationMagic[] = "Quolte Calibration File";

// Curves K, Y, C, M, then (kind 10) five white curves; curve n holds value(n, i).
template <typename F>
std::vector<std::uint8_t> calFile(std::uint32_t kind, int curveCount, F value) {
  auto b = header(kCalibrationMagic, 24, kind, 16);
  for (int n = 0; n < curveCount; ++n)
    for (int i = 0; i < 256; ++i) putLe16(b, static_cast<std::uint16_t>(value(n, i)));
  return b;
}

std::string neutralBalance() {
  std::string s;
  for (int v = -5; v <= 5; ++v) s += std::to_string(v) + ",1.0,1.0\n";
  return s;
}

class Calibration : public ::testing::Test {
 protected:
  CalibrationSettings settings(const std::vector<std::uint8_t>& file, bool white = false) {
    CalibrationSettings s;
    s.path = dir_.write("t.qoc", file);
    s.balancePath = dir_.write("Vemra.ab", balance_);
    s.white = white;
    return s;
  }
  TempFolder dir_{"vemra-cal"};
  std::string balance_ = neutralBalance();
};

TEST_F(Calibration, BadFilesGiveTheirCodes) {
  auto ramp = [](int, int i) { return 256 * i; };
  auto shortFile = calFile(6, 4, ramp);
  shortFile.pop_back();
  auto badSecond = calFile(6, 4, ramp);
  badSecond[36] = 8;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool white;
    int code;
  };
  const Case cases[] = {
      {"short curve", shortFile, false, kCalibrationShort},
      {"kind 7", calFile(7, 4, ramp), false, kCalibrationBadHeader},
      {"second value", badSecond, false, kCalibrationBadHeader},
      {"short header", std::vector<std::uint8_t>(50, 0), false, kCalibrationBadHeader},
      // A white job on a colour-only file: the white curves are not there.
      {"white job, colour file", calFile(6, 4, ramp), true, kCalibrationShort},
      {"white job, cut white curves", calFile(10, 8, ramp), true, kCalibrationShort},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(OpenQOCalibration12Param(settings(c.bytes, c.white), &error), nullptr) << c.what;
    EXPECT_EQ(error, c.code) << c.what;
  }
  int error = 0;
  auto s = settings(calFile(6, 4, ramp));
  s.path = dir_.file("none.qoc");
  EXPECT_EQ(OpenQOCalibration12Param(s, &error), nullptr);
  EXPECT_EQ(error, kCalibrationOpenFailed);
}

TEST_F(Calibration, BalanceFileFaults) {
  auto file = calFile(6, 4, [](int, int i) { return 256 * i; });
  struct Case {
    const char* what;
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"0.05", "-5,0.05,1.0\n" + neutralBalance().substr(neutralBalance().find('\n') + 1), kCalibrationShort},
      {"ten lines", neutralBalance().substr(0, neutralBalance().rfind('5') - 1), kCalibrationShort},
      {"10.5", neutralBalance() .replace(0, 11, "-5,1.0,10.5"), kCalibrationShort},
  };
  for (const Case& c : cases) {
    balance_ = c.text;
    int error = 0;
    EXPECT_EQ(OpenQOCalibration12Param(settings(file), &error), nullptr) << c.what;
    EXPECT_EQ(error, c.code) << c.what;
  }
  balance_ = neutralBalance();
  auto s = settings(file);
  s.cyanBalance = 6;
  int error = 0;
  EXPECT_EQ(OpenQOCalibration12Param(s, &error), nullptr);
  EXPECT_EQ(error, kCalibrationShort);
  s.cyanBalance = 0;
  s.balancePath = dir_.file("none.ab");
  EXPECT_EQ(OpenQOCalibration12Param(s, &error), nullptr);
  EXPECT_EQ(error, kCalibrationOpenFailed);
}

TEST_F(Calibration, ExpandsCurvesAndClampsPastFullScale) {
  // K = 256 i; Y past full scale at the top; C and M flat.
  auto file = calFile(6, 4, [](int n, int i) { return n == 0 ? 256 * i : n == 1 ? (i == 255 ? 0xFFFF : 0) : 1000; });
  int error = 0;
  auto cal = OpenQOCalibration12Param(settings(file), &error);
  ASSERT_NE(cal, nullptr) << error;
  const auto& k = cal->tables[kCalK];
  EXPECT_EQ(k[0], 0);
  EXPECT_EQ(k[16 * 10 + 8], 256 * 10 + 128);  // halfway between points 10 and 11
  EXPECT_EQ(k[4080], 255 * 256);
  EXPECT_EQ(cal->tables[kCalY][4080], kOutputFullScale);
  EXPECT_EQ(cal->tables[kCalY][4079], 15 * 65535 / 16);
  EXPECT_FALSE(cal->hasWhite);

  std::vector<std::uint16_t> p[4];
  std::uint16_t* planes[4];
  for (int c = 0; c < 4; ++c) {
    p[c] = {0, 160, 4080, 0xFFFF};  // a value past the table is held at its end
    planes[c] = p[c].data();
  }
  ASSERT_EQ(QOCalibration12_16_CMYK(cal.get(), planes, 4, 0), 0);
  EXPECT_EQ(p[0], (std::vector<std::uint16_t>{0, 2560, 65280, 65280}));
}

TEST_F(Calibration, BalanceBendsOnlyItsOwnCurve) {
  balance_ = neutralBalance().replace(neutralBalance().rfind("5,1.0,1.0"), 9, "5,2.0,0.5");
  auto file = calFile(6, 4, [](int, int i) { return 256 * i; });
  auto s = settings(file);
  s.cyanBalance = 5;
  int error = 0;
  auto cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr) << error;
  // Exponent 2 lifts cyan's middle; K, Y, M stay straight.
  EXPECT_GT(cal->tables[kCalC][2048], cal->tables[kCalK][2048] + 5000);
  EXPECT_EQ(cal->tables[kCalM][2048], cal->tables[kCalK][2048]);
  EXPECT_EQ(cal->tables[kCalC][4080], 255 * 256);

  s.cyanBalance = 0;
  s.blackBalance = 5;  // black takes the y value: 0.5 holds the middle back
  cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr);
  EXPECT_LT(cal->tables[kCalK][2048], cal->tables[kCalC][2048] - 5000);
}

// A negative exponent passes the balance file's check (its size is in range)
// and bends every point to the curve's end; the bend index is clamped before it
// becomes an integer (the balance file's fuzz target found the conversion out
// of range).
TEST_F(Calibration, NegativeBalanceExponentBendsToTheCurvesEnd) {
  balance_ = neutralBalance().replace(neutralBalance().rfind("5,1.0,1.0"), 9, "5,-0.31,1.0");
  auto s = settings(calFile(6, 4, [](int, int i) { return 256 * i; }));
  s.cyanBalance = 5;
  int error = 0;
  const auto cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr) << error;
  EXPECT_EQ(cal->tables[kCalC][16], 255 * 256 / 2);
  EXPECT_EQ(cal->tables[kCalC][2048], 255 * 256);
  EXPECT_EQ(cal->tables[kCalM][2048], 128 * 256);
}

TEST_F(Calibration, WhiteTablesBlendByMaskAndScaleToFullAt4064) {
  // White curve n (mask 10 (n - 4)) holds 100 (n - 3) everywhere but 0 at i = 0.
  auto file = calFile(10, 9, [](int n, int i) { return n < 4 ? 256 * i : (i == 0 ? 0 : 100 * (n - 3)); });
  auto s = settings(file, true);
  s.maskPercent = 15;  // halfway between the curves of 10 (200) and 20 (300)
  s.whiteType = 3;
  s.whiteMinimum = 0;
  int error = 0;
  auto cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr) << error;
  const auto& rest = *GetForNoTransTable(cal.get());
  EXPECT_EQ(rest[0], 0);
  EXPECT_EQ(rest[4064], kOutputFullScale);
  EXPECT_EQ(rest[2000], kOutputFullScale);  // flat 250 scaled up to full
  EXPECT_EQ(rest[8], 250 * 8 / 16 * 65280 / 250);

  s.maskPercent = 45;  // past 40: no white
  cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ((*GetForNoTransTable(cal.get()))[4064], 0);

  // The floor lifts the table for transparent areas (white types other than 1) only.
  auto flat = calFile(10, 9, [](int n, int i) { return n < 4 ? 256 * i : 128 * i; });
  s = settings(flat, true);
  s.whiteMinimum = 20000;
  s.whiteType = 2;
  cal = OpenQOCalibration12Param(s, &error);
  ASSERT_NE(cal, nullptr);
  EXPECT_GT((*GetForTransTable(cal.get()))[1], (*GetForNoTransTable(cal.get()))[1]);
  s.whiteType = 1;
  cal = OpenQOCalibration12Param(s, &error);
  EXPECT_EQ((*GetForTransTable(cal.get()))[1], (*GetForNoTransTable(cal.get()))[1]);
}

}  // namespace
}  // namespace vemra::pipeline
