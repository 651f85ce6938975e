// Auto-setting: the file-choice tables row by row, the 160-byte file's checks
// against hand-written bytes, and the ink limit and black divisor it gives.
#include "pipeline/colour/auto_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/scoped_variable.h"

namespace vemra::pipeline {
namespace {

// In these rows h of 3 brings the HR names, and v then picks the calibration file: 0 gives HR06, 4
// gives HR09 and 3 plain HR. With h of 0 the HR part is absent even where v is 3, as in the last
// row.
TEST(TableChoice, EveryRowOfTheTables) {
  struct Case {
    std::int32_t h, v;
    bool white;
    std::int32_t type;
    bool aux;
    std::uint32_t method;
    const char* lut;
    const char* calibration;
    const char* autoSetting;
  };
  // White jobs of type 3, or of type 1 with aux set, take the OFF tables. For type 2 with h and v
  // both 3, aux off and method 2 give the DTF calibration.
  const Case cases[] = {
      {0, 0, false, 3, false, 0, "VemraN_CO.qol", "VemraC_SP.qoc", "Vemra.qoa"},
      {3, 0, false, 3, false, 0, "VemraN_HR_CO.qol", "VemraC_HR06_SP.qoc", "Vemra_HR.qoa"},
      {3, 4, false, 3, false, 0, "VemraN_HR_CO.qol", "VemraC_HR09_SP.qoc", "Vemra_HR.qoa"},
      {3, 3, false, 3, true, 0, "VemraN_HR_CO.qol", "VemraC_HR_SP.qoc", "Vemra_HR.qoa"},
      {3, 3, true, 3, false, 0, "VemraN_HR_WCMY_OFF.qol", "VemraN_HR_WCMY_OFF.qoc", "Vemra_HR_W.qoa"},
      {0, 0, true, 1, true, 0, "VemraN_WCMY_OFF.qol", "VemraN_WCMY_OFF.qoc", "Vemra.qoa"},
      {0, 0, true, 1, false, 0, "VemraN_WCMY.qol", "VemraN_WCMY.qoc", "Vemra.qoa"},
      {3, 0, true, 1, false, 0, "VemraN_HR_WCMY.qol", "VemraN_HR06_WCMY.qoc", "Vemra_HR_W.qoa"},
      {3, 4, true, 1, false, 0, "VemraN_HR_WCMY.qol", "VemraN_HR09_WCMY.qoc", "Vemra_HR_W.qoa"},
      {3, 3, true, 1, false, 0, "VemraN_HR_WCMY.qol", "VemraN_HR_WCMY.qoc", "Vemra_HR_W.qoa"},
      {3, 4, true, 2, false, 2, "VemraN_HR_WCMYK.qol", "VemraN_HR09_WCMYK.qoc", "Vemra_HR_WCMYK.qoa"},
      {3, 3, true, 2, false, 2, "VemraN_HR_WCMYK.qol", "VemraN_HR_WCMYK_DTF.qoc", "Vemra_HR_WCMYK.qoa"},
      {3, 3, true, 2, true, 0, "VemraN_HR_WCMYK.qol", "VemraN_HR_WCMYK.qoc", "Vemra_HR_WCMYK.qoa"},
      {3, 0, true, 2, false, 2, "VemraN_HR_WCMYK.qol", "VemraN_HR06_WCMYK.qoc", "Vemra_HR_WCMYK.qoa"},
      {0, 3, true, 2, false, 0, "VemraN_WCMYK.qol", "VemraN_WCMYK.qoc", "Vemra.qoa"},
  };
  for (const Case& c : cases) {
    const TableFiles f = chooseTableFiles({c.h, c.v, c.white, c.type, c.aux, c.method});
    // The calibration name differs in every row while the other names repeat, so it tells which
    // row failed.
    EXPECT_EQ(f.lut, c.lut) << c.calibration;
    EXPECT_EQ(f.calibration, c.calibration);
    EXPECT_EQ(f.autoSetting, c.autoSetting) << c.calibration;
    EXPECT_EQ(f.improve, "VemraN.qoia");
  }
}

// A 160-byte auto-setting file written out by hand: base limit 250, fixed limit
// 280, fixed divisor 1.5, divisors 1.0, 2.0, ..., 10.0.
std::vector<std::uint8_t> handFile() {
  std::vector<std::uint8_t> b(160, 0);
  std::memcpy(b.data(), "Quolte AutoSetting File", 24);
  b[32] = 5;
  b[108] = 250;
  b[112] = 0x18, b[113] = 0x01;     // 280
  b[118] = 0xC0, b[119] = 0x3F;     // 1.5f = 0x3FC00000
  // Single-precision floats, low byte first: 3.0 is 0x40400000, stored as 0, 0, 0x40, 0x40.
  const std::uint8_t divisors[10][4] = {{0, 0, 0x80, 0x3F}, {0, 0, 0, 0x40}, {0, 0, 0x40, 0x40}, {0, 0, 0x80, 0x40},
                                        {0, 0, 0xA0, 0x40}, {0, 0, 0xC0, 0x40}, {0, 0, 0xE0, 0x40}, {0, 0, 0, 0x41},
                                        {0, 0, 0x10, 0x41}, {0, 0, 0x20, 0x41}};
  // Ten divisors of 4 bytes from offset 120 end at 160, the exact length of the file, so a cut of
  // one byte damages the last divisor.
  for (int i = 0; i < 10; ++i) std::memcpy(&b[120 + 4 * i], divisors[i], 4);
  return b;
}

TEST(AutoSettingFile, ReadsHandWrittenValues) {
  AutoSettingValues v;
  ASSERT_EQ(parseAutoSetting(handFile(), v), 0);
  EXPECT_EQ(v.baseInkLimit, 250);
  EXPECT_EQ(v.fixedInkLimit, 280);
  EXPECT_FLOAT_EQ(v.fixedBlackDivisor, 1.5f);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(v.blackDivisor[i], i + 1.0f);
}

// Each fault goes into a fresh good file, so a refusal can come from that one change alone.
TEST(AutoSettingFile, RefusesShortOrWrongFiles) {
  AutoSettingValues v;
  auto b = handFile();
  b.resize(159);
  EXPECT_EQ(parseAutoSetting(b, v), kAutoSettingBadFile);
  b = handFile();
  b[32] = 4;
  EXPECT_EQ(parseAutoSetting(b, v), kAutoSettingBadFile);
  b = handFile();
  b[0] = 'q';
  EXPECT_EQ(parseAutoSetting(b, v), kAutoSettingBadFile);
  b = handFile();
  b[23] = ' ';  // the zero byte after the magic is compared too
  EXPECT_EQ(parseAutoSetting(b, v), kAutoSettingBadFile);
}

// Runs the auto-setting step against a private driver folder holding one file.
class AutoSettingStep : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test programs running at the same time apart. The ink
  // limit of 180 matches no limit that the tests below expect from a file, so a limit left
  // untouched shows up.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("vemra-autosetting-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    driver_.emplace("VEMRA_DRIVER_DIR", folder_.string() + "/");
    output_.autoSetting = 1;
    output_.inkLimit = 180;
  }
  void TearDown() override {
    driver_.reset();
    std::filesystem::remove_all(folder_);
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are written
  // out before the step reads them. Opening truncates, so a second call replaces the file.
  void writeFile(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder_ / "Vemra.qoa", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path folder_;
  std::optional<vemra::testing::ScopedVariable> driver_;
  OUTPUT_INFO output_{};
  PRINT_INFO print_{};
};

// No file is written here, so the 0 also shows that a missing file is no failure while the flag is
// off.
TEST_F(AutoSettingStep, FlagOffChangesNothing) {
  output_.autoSetting = 0;
  EXPECT_EQ(QOAutoSetting(&output_, &print_), 0);
  EXPECT_EQ(output_.inkLimit, 180);
  EXPECT_EQ(output_.lutPath[0], 0);
}

TEST_F(AutoSettingStep, InkVolumeScalesTheBaseLimit) {
  writeFile(handFile());
  struct Case {
    std::int32_t step, limit;
    float divisor;
  };
  // The limit is the base times (10 - step) / 10 and the divisor is the entry at index step: step
  // 3 gives 250 * 7 / 10 = 175 and 4.0. All passes share output_, so 175 after 25 shows that
  // scaling starts from the file's base, not from the last limit.
  for (const Case c : {Case{0, 250, 1.0f}, Case{9, 25, 10.0f}, Case{3, 175, 4.0f}}) {
    output_.outputKind = 2;
    output_.inkVolumeStep = c.step;
    ASSERT_EQ(QOAutoSetting(&output_, &print_), 0);
    EXPECT_EQ(output_.inkLimit, c.limit);
    EXPECT_FLOAT_EQ(output_.blackDivisor, c.divisor);
  }
  EXPECT_EQ(std::string(output_.lutPath), folder_.string() + "/VemraN_CO.qol");
  EXPECT_EQ(std::string(output_.calibrationPath), folder_.string() + "/VemraC_SP.qoc");
  EXPECT_EQ(std::string(output_.improvePath), folder_.string() + "/VemraN.qoia");
  EXPECT_EQ(output_.binarizationType, 6);
}

TEST_F(AutoSettingStep, ViewerFilesTakeTheFixedValues) {
  writeFile(handFile());
  // inkVolumeStep stays 0, which would give 250 and 1.0 if scaled, so 280 and 1.5 can only be the
  // fixed values.
  output_.outputKind = 1;
  print_.printMethodCode = 2;
  ASSERT_EQ(QOAutoSetting(&output_, &print_), 0);
  EXPECT_EQ(output_.inkLimit, 280);
  EXPECT_FLOAT_EQ(output_.blackDivisor, 1.5f);
  EXPECT_EQ(output_.binarizationType, 5);
}

TEST_F(AutoSettingStep, MissingFileKeepsThePathsAndFails) {
  // The folder is still empty. The table paths are filled in even though the auto-setting file
  // cannot be opened.
  EXPECT_EQ(QOAutoSetting(&output_, &print_), kAutoSettingOpenFailed);
  EXPECT_EQ(std::string(output_.lutPath), folder_.string() + "/VemraN_CO.qol");
  auto b = handFile();
  // Now the file is found but ends before the base limit at byte 108, which gives the other code.
  b.resize(100);
  writeFile(b);
  EXPECT_EQ(QOAutoSetting(&output_, &print_), kAutoSettingBadFile);
}

}  // namespace
}  // namespace vemra::pipeline

namespace vemra::pipeline {
namespace {

TEST_F(AutoSettingStep, DriverPathIsTheDriverFolderWithItsSlash) {
  char path[260];
  // The call takes no buffer length, so the buffer must have room for the whole path and its
  // closing zero.
  QOGetDriverPath(path);
  EXPECT_EQ(std::string(path), folder_.string() + "/");
}

}  // namespace
}  // namespace vemra::pipeline
