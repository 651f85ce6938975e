// The job-option functions as a client of libVemraApi calls them: records by
// value through the exported C names and their aliases, and a validation that
// agrees with the job's open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "library/small_page_option.h"
#include "pipeline/scoped_variable.h"
#include "vemra/job_options.h"
#include "vemra/print_job.h"

namespace {

_VEMRA_OPTION colourJob() {
  _VEMRA_OPTION o{};
  o.copies = 2;
  std::strcpy(o.jobName, "/home/op/art/tiger.png");
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 2;
  o.ink = VEMRA_INK_COLOR_ONLY;
  o.resolution = VEMRA_RESOLUTION_1212;
  o.mask = 1;
  o.inkVolume = 8;
  o.multiplePass = 1;
  o.unidirectional = 1;
  o.transparentColor = 0xFFFFFF;
  return o;
}

// A driver folder without a settings file: setup mode 0. Put back after each
// test, for the tests of other suites in the same program.
class LibraryJobOptions : public ::testing::Test {
 protected:
  vemra::testing::ScopedVariable driverFolder_{"VEMRA_DRIVER_DIR", "/nonexistent/driver/"};
};

TEST_F(LibraryJobOptions, CheckAndItsAliasAgree) {
  _VEMRA_OPTION o = colourJob();
  EXPECT_EQ(0, Vemra_CheckOption(0, o));
  o.printMethod = VEMRA_METHOD_ROLL;
  EXPECT_EQ(VEMRA_OPTION_PRINT_METHOD, Vemra_CheckOption(0, o));
  EXPECT_EQ(VEMRA_OPTION_PRINT_METHOD, VemraCheckOption(0, o));
  o = colourJob();
  o.resolution = VEMRA_RESOLUTION_0606;
  EXPECT_EQ(VEMRA_OPTION_RESOLUTION, Vemra_CheckOption(0, o));
  EXPECT_EQ(0, Vemra_CheckOption(1, o));
}

TEST_F(LibraryJobOptions, CalcOptionReportsNormalisedEstimates) {
  int shown = -1, whiteness = -1;
  const _VEMRA_OPTION o = colourJob();
  // 1212 with multiple pass: 8 passes, t = 200, shown 200, doubled when unidirectional.
  EXPECT_EQ(0, QZCalcOption(&shown, &whiteness, o));
  EXPECT_EQ(400, shown);
  EXPECT_EQ(0, whiteness);
  EXPECT_EQ(8, Vemra_GetPrintTime(o));
  EXPECT_EQ(400, Vemra_GetPrintTimeDisp(o));

  _VEMRA_OPTION bad = o;
  bad.copies = 0;
  shown = whiteness = -1;
  EXPECT_EQ(VEMRA_OPTION_COPIES, VemraCalcOption(&shown, &whiteness, bad));
  EXPECT_EQ(-1, shown);
  EXPECT_EQ(-1, whiteness);

  // 1206 drops multiple pass and one-way printing before the estimate.
  _VEMRA_OPTION low = o;
  low.resolution = VEMRA_RESOLUTION_1206;
  EXPECT_EQ(0, VemraCalcOption(&shown, &whiteness, low));
  EXPECT_EQ(50, shown);
}

TEST_F(LibraryJobOptions, RecordsMadeThroughTheLibrary) {
  _VEMRA_OPTION o = colourJob();
  FixJobName(&o);
  EXPECT_STREQ("tiger.png", o.jobName);
  Vemra_ModifyOption(&o);
  const PRINT_INFO print = Vemra_OptionToPrintInfo(o);
  EXPECT_STREQ("14x16", print.platen.name);
  EXPECT_EQ(8400, print.platen.width);
  EXPECT_STREQ("tiger.png", print.jobName);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(o, false);
  EXPECT_EQ(2, output.outputKind);
  EXPECT_EQ(4, output.environmentData.kind);
  EXPECT_EQ(1, output.environmentData.osVersion[0]);
  EXPECT_NE(0, output.environmentData.physicalMemory);
  EXPECT_NE(0, output.environmentData.processorName[0]);
}

// What validation passes, a job opens, and what it refuses, the open refuses
// with the same code: the balances of colours an ink does not print are not
// checked (white-only: all four, black-only: cyan, magenta, yellow), so one
// out of its range must not fail the calibration when the job opens. One in
// range is kept as the client gave it.
TEST(LibraryOptionsAndOpen, ABalanceTheInkDoesNotPrintPassesBothOrNeither) {
  struct Case {
    const char* name;
    std::uint8_t ink;
    std::int32_t cyan, magenta, yellow, black;
    int code;
  };
  const Case cases[] = {
      {"white-only, all four out of range", VEMRA_INK_WHITE_ONLY, 6, -6, INT32_MIN, 100, 0},
      {"black-only, the colours out of range", VEMRA_INK_BLACK_ONLY, 6, -6, 100, 0, 0},
      {"black-only, black out of range", VEMRA_INK_BLACK_ONLY, 0, 0, 0, 6, VEMRA_OPTION_BLACK_BALANCE},
      {"colour-only, cyan out of range", VEMRA_INK_COLOR_ONLY, 6, 0, 0, 0, VEMRA_OPTION_CYAN_BALANCE},
  };
  for (const Case& c : cases) {
    _VEMRA_OPTION o = vemra::testing::smallPageOption("balances", c.ink, VEMRA_RESOLUTION_1212);
    o.cyanBalance = c.cyan;
    o.magentaBalance = c.magenta;
    o.yellowBalance = c.yellow;
    o.blackBalance = c.black;
    EXPECT_EQ(Vemra_CheckOption(0, o), c.code) << c.name;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
    QZPrintJob* job = nullptr;
    EXPECT_EQ(QZOpenPrinterFile(&job, out.get(), o), c.code) << c.name;
    if (job) {
      EXPECT_EQ(QZClosePrinter(job), 0) << c.name;
    }
  }

  _VEMRA_OPTION kept = vemra::testing::smallPageOption("balances", VEMRA_INK_WHITE_ONLY, VEMRA_RESOLUTION_1212);
  kept.cyanBalance = 3;
  kept.blackBalance = 7;
  Vemra_ModifyOption(&kept);
  EXPECT_EQ(kept.cyanBalance, 3);
  EXPECT_EQ(kept.blackBalance, 0);
}

}  // namespace
