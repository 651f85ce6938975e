// The generated driver folder: every file that the file-choice tables can ask
// for is there, and each file's content is pinned by its hash, so that a change
// of the driver data is a deliberate one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/colour/calibration.h"
#include "pipeline/colour/colour_adjust.h"
#include "pipeline/halftone/halftone_table_file.h"
#include "pipeline/colour/lut_conversion.h"
#include "pipeline/colour/white_table.h"

namespace {

// Holds the driver folder to account from two sides. First the raw bytes: the files on disk and
// the pin list must agree name for name and hash for hash, and the names that the pipeline's
// tables yield must be in that list. Then the meaning: the later tests open the files through the
// pipeline's own readers and check the values that come out, such as ink amounts, curve ends and
// neutral points. The tests share nothing but the folder and the small helpers below, read the
// files afresh, and can run in any order.
struct Pin {
  const char* name;
  std::uint64_t hash;  // FNV-1a, 64 bits
};

// To change the data on purpose: regenerate, then update these values.
constexpr Pin kPins[] = {
    {"Vemra.ab", 0xcf99f9f599dbd7baull},
    {"Vemra.plist", 0xdb5eb9c8cbe2858cull},
    {"Vemra.qoa", 0x196eda4c0099335cull},
    {"Vemra.qocp", 0xad901d1bf243568full},
    {"Vemra.qow", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow9", 0x2e59da3e08dc9f46ull},
    {"VemraC_HR06_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_HR09_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_HR_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_SP.qoc", 0xd0f827d965c5ef22ull},
    {"VemraN.qoia", 0xdfca54747b9dc554ull},
    {"VemraN_CO.qol", 0x6a6e4ea5f8168701ull},
    {"VemraN_HR06_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR06_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR09_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR09_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_CO.qol", 0xd13749067a1cdf98ull},
    {"VemraN_HR_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY.qol", 0x597f91b5b0f6999eull},
    {"VemraN_HR_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMYK.qol", 0x0ad2c33c48843f80ull},
    {"VemraN_HR_WCMYK_DTF.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY_OFF.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY_OFF.qol", 0xe737562a44603dceull},
    {"VemraN_WCMY.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMY.qol", 0xa49d464a3e138d09ull},
    {"VemraN_WCMYK.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMYK.qol", 0xe0f4c812b1c5789eull},
    {"VemraN_WCMY_OFF.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMY_OFF.qol", 0x8676b8684197a3d9ull},
    {"Vemra_CO.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_HR.qoa", 0xf805702fd92bb32cull},
    {"Vemra_HR.qow", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow9", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_CO.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_HR_ECO.qow1", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow2", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow3", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow4", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow9", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_W.qoa", 0xe33a5c84a3948e64ull},
    {"Vemra_HR_WCMYK.qoa", 0xf805702fd92bb32cull},
    {"Vemra_HR_WCMYK.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_WCMYK.qobh", 0x004bb8f0e83e803dull},
};

// Callers append a file name straight to the result, so a folder given in VEMRA_DRIVER_DIR must
// end with a slash: "/tmp/driver" would turn Vemra.ab into "/tmp/driverVemra.ab". Without the
// variable the folder of the build tree is used.
std::string driverFolder() {
  const char* dir = std::getenv("VEMRA_DRIVER_DIR");
  return dir ? dir : VEMRA_BINARY_DIR "/driver/";
}

// A file that cannot be opened gives an empty vector, not an error, so a caller that must tell a
// missing file from a wrong one checks for emptiness first. Binary mode keeps the bytes as they
// are on disk, which the hashes depend on.
std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The byte goes in by exclusive or before the multiplication, and the product wraps at 64 bits by
// unsigned arithmetic; swapping the two steps would change every pinned value. Empty input returns
// the start value.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The whole name must match, case and extension included: "Vemra.qow" does not stand for
// "Vemra.qow5".
bool pinned(const std::string& name) {
  for (const Pin& p : kPins)
    if (name == p.name) return true;
  return false;
}

TEST(DriverData, EveryGeneratedFileMatchesItsPinnedHash) {
  for (const Pin& p : kPins) {
    const auto bytes = readAll(driverFolder() + p.name);
    // Stops at a missing or empty file, which would otherwise hash to the bare start value and
    // look like changed content.
    ASSERT_FALSE(bytes.empty()) << p.name;
    EXPECT_EQ(fnv1a(bytes), p.hash) << p.name;
  }
  // The other direction: nothing may lie in the folder that has no pin. Entries whose names start
  // with a dot are passed over, while a subfolder would count as an entry.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(driverFolder()))
    if (entry.path().filename().string()[0] != '.') {
      ++files;
      EXPECT_TRUE(pinned(entry.path().filename().string())) << entry.path() << " is not pinned";
    }
  // Once every pin has its file and every file its pin, the two counts can differ only if kPins
  // lists a name twice.
  EXPECT_EQ(files, std::size(kPins));
}

TEST(DriverData, EveryFileThatATableCanChooseIsPinned) {
  using namespace vemra::pipeline;
  for (const LutRow& row : kLutRows) {
    EXPECT_TRUE(pinned(std::string(row.hr))) << row.hr;
    EXPECT_TRUE(pinned(std::string(row.normal))) << row.normal;
  }
  for (const CalibrationRow& row : kCalibrationRows) EXPECT_TRUE(pinned(std::string(row.name))) << row.name;
  for (auto name : {kAutoSettingNormal, kAutoSettingHrNoWhite, kAutoSettingHrWithK, kAutoSettingHrWhite, kImproveFile})
    EXPECT_TRUE(pinned(std::string(name))) << name;
  // Indices start at 1, and each is asked for with both values of h and both eco states, so four
  // names per index must be pinned.
  for (int index = 1; index <= kWhiteTableIndexCount; ++index)
    for (int h : {0, 3})
      for (bool eco : {false, true}) EXPECT_TRUE(pinned(whiteTableFileName(index, h, eco)));
  // These names come from no table used here, so they are spelled out.
  for (auto name : {"Vemra.qocp", "Vemra.ab", "Vemra.plist"}) EXPECT_TRUE(pinned(name)) << name;
  for (const TableFileName& file : kTableFiles) EXPECT_TRUE(pinned(file.name)) << file.name;
}

using namespace vemra::pipeline;

TEST(DriverData, EveryAutoSettingFilePassesItsReaderWithSaneValues) {
  for (auto name : {kAutoSettingNormal, kAutoSettingHrNoWhite, kAutoSettingHrWithK, kAutoSettingHrWhite}) {
    AutoSettingValues v;
    const auto bytes = readAll(driverFolder() + std::string(name));
    EXPECT_EQ(bytes.size(), kAutoSettingFileSize) << name;
    // The reader returns 0 on success; the values below mean nothing after a failure, hence the
    // stop.
    ASSERT_EQ(parseAutoSetting(bytes, v), 0) << name;
    EXPECT_GT(v.baseInkLimit, 0);
    EXPECT_LE(v.baseInkLimit, 400) << name;
    EXPECT_LE(v.fixedInkLimit, 400) << name;
    // From 1 up, a divisor can neither be zero nor raise the amount it divides.
    EXPECT_GE(v.fixedBlackDivisor, 1);
    for (float d : v.blackDivisor) {
      EXPECT_GE(d, 1) << name;
      EXPECT_LE(d, 1000) << name;
    }
  }
}

TEST(DriverData, EveryLutPassesItsReaderAndPrintsPaperWhiteAsNoInk) {
  for (const LutRow& row : kLutRows)
    for (auto name : {row.hr, row.normal}) {
      // The table must be opened with the white flag that fits its group: every group but None
      // carries W.
      const bool white = row.group != WhiteGroup::None;
      int error = 0;
      auto lut = OpenQOLutParam_OutCMYKW(driverFolder() + std::string(name), white, false, &error);
      ASSERT_NE(lut, nullptr) << name << " " << error;
      // The ink order, as the checks below use it, is K, Y, C, M, W. Five entries leave room for W
      // even when the table has four channels.
      std::uint16_t paper[5], black[5], grey[5], red[5];
      RGB8ToCMYK16_Sankaku(*lut, 255, 255, 255, paper);
      RGB8ToCMYK16_Sankaku(*lut, 0, 0, 0, black);
      RGB8ToCMYK16_Sankaku(*lut, 128, 128, 128, grey);
      RGB8ToCMYK16_Sankaku(*lut, 255, 0, 0, red);
      // Goes by the table's own channel count, so W is checked only where there is one: pure white
      // must give no white ink either.
      for (int c = 0; c < lut->channels(); ++c) EXPECT_EQ(paper[c], 0) << name << " " << c;
      // Only these two groups must make black with K; the others are held to the checks on grey,
      // red and total ink alone.
      if (row.group == WhiteGroup::None || row.group == WhiteGroup::WithK) {
        EXPECT_GT(black[0], 3000) << name;  // black from black ink
        EXPECT_EQ(red[0], 0) << name;       // no black in a pure colour
      }
      EXPECT_EQ(grey[2], grey[3]) << name;  // grey is balanced: C = M
      EXPECT_GT(red[1], 3000) << name;      // red is yellow and magenta
      EXPECT_GT(red[3], 3000) << name;
      // 200 of 4080 is about 5 %, so a trace of cyan may remain in red, whereas K above must be
      // exactly 0.
      EXPECT_LT(red[2], 200) << name;
      // Total ink stays within the table's limit (300 % of 4080).
      EXPECT_LE(black[0] + black[1] + black[2] + black[3], 3 * 4080 + 4) << name;
    }
}

TEST(DriverData, EveryWhiteLutGivesWhiteWhereTheToneLeavesPaperWhite) {
  // White-only jobs read the "OFF" tables from a grey copy of the page and
  // print their W alone, so W there must rise with the grey's darkness; the
  // other white tables give W as a base under any colour.
  for (const LutRow& row : kLutRows) {
    if (row.group == WhiteGroup::None) continue;
    for (auto name : {row.hr, row.normal}) {
      int error = 0;
      auto lut = OpenQOLutParam_OutCMYKW(driverFolder() + std::string(name), true, false, &error);
      ASSERT_NE(lut, nullptr) << name << " " << error;
      // Starting from 0 makes the first step count too: an Off table must already give some W at
      // grey 254.
      std::uint16_t previous = 0;
      // Runs 254, 238 and so on down to 14, sixteen greys in all. 255 is left out because paper
      // white gives no ink at all.
      for (int v = 254; v >= 0; v -= 16) {
        std::uint16_t grey[5];
        RGB8ToCMYK16_Sankaku(*lut, v, v, v, grey);
        // Off tables must rise strictly, so two neighbouring greys with equal W fail; the others
        // need only some W at each grey.
        if (row.group == WhiteGroup::Off)
          EXPECT_GT(grey[4], previous) << name << " grey " << v;
        else
          EXPECT_GT(grey[4], 0) << name << " grey " << v;
        previous = grey[4];
      }
      // The last grey visited is 14, so this is the W of the darkest step, not of pure black.
      EXPECT_GT(previous, 2000) << name;  // black: full white, or a lighter base without K
      // The first colour names its type so that the braced ones after it can take the same.
      for (const auto& [r, g, b] : {std::array{255, 0, 0}, {0, 0, 255}, {40, 60, 20}}) {
        std::uint16_t colour[5];
        RGB8ToCMYK16_Sankaku(*lut, r, g, b, colour);
        EXPECT_GT(colour[4], 1000) << name << " " << r << "," << g << "," << b;
      }
    }
  }
}

TEST(DriverData, EveryCalibrationPassesItsReaderWithRisingCurvesToFullScale) {
  for (const CalibrationRow& row : kCalibrationRows) {
    CalibrationSettings s;
    s.path = driverFolder() + std::string(row.name);
    s.balancePath = driverFolder() + "Vemra.ab";
    // Decides how many tables are looked at below: six with white, four without.
    s.white = row.group != WhiteGroup::None;
    s.maskPercent = 20;
    s.whiteType = 2;
    int error = 0;
    auto cal = OpenQOCalibration12Param(s, &error);
    ASSERT_NE(cal, nullptr) << row.name << " " << error;
    for (int t = 0; t < (s.white ? 6 : 4); ++t) {
      const auto& table = cal->tables[static_cast<std::size_t>(t)];
      EXPECT_EQ(table[0], 0) << row.name << " " << t;
      // Inputs run on a scale of 4080, so 4080 in must give full output, just as 0 in gives 0.
      EXPECT_EQ(table[4080], kOutputFullScale) << row.name << " " << t;
      // Equal neighbours are allowed, a drop is not. The first drop ends the whole test, so the
      // rows after it go unchecked.
      for (int i = 1; i < kCalibrationEntries; ++i) ASSERT_GE(table[i], table[i - 1]) << row.name << " " << t;
    }
  }
}

TEST(DriverData, BalanceIsNeutralAtTheMiddleLineAndImproveAndChromaRead) {
  BalanceLines lines;
  ASSERT_EQ(OpenBalanceFile(driverFolder() + "Vemra.ab", lines), 0);
  EXPECT_EQ(lines[5][0], 1.0);
  EXPECT_EQ(lines[5][1], 1.0);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i][0], lines[i - 1][0]);
  int error = 0;
  // Nine levels from 0 to 40. The curve's ends must stay put at each of them, so a level can
  // change only what lies between.
  for (int level = 0; level <= 40; level += 5) {
    auto improve = OpenQOImproveColorParam(driverFolder() + std::string(kImproveFile), level, &error);
    ASSERT_NE(improve, nullptr) << error;
    Curve256 curve;
    ASSERT_EQ(OpenQocpFileAt(driverFolder() + "Vemra.qocp", curve, level), 0);
    EXPECT_EQ(curve[0], 0);
    // 1020 is 4 times 255: the curve takes 8-bit input to a scale four times as fine.
    EXPECT_EQ(curve[255], 1020);
    EXPECT_EQ(improve->table[255], 1020);
  }
}

TEST(DriverData, WhiteTablesAreNeutralAndHalftoneFilesPassTheirReader) {
  for (int index = 1; index <= kWhiteTableIndexCount; ++index)
    for (int h : {0, 3})
      for (bool eco : {false, true}) {
        int error = 0;
        auto table = OpenQOW400Param(4, 0, index, h, eco, &error);
        ASSERT_NE(table, nullptr) << index;
        // 100 is the neutral factor. A colour and a middle grey are tried, so a table that treats
        // only one of them specially still fails.
        EXPECT_EQ(whiteFactor(table->rows, 30, 140, 220), 100);
        EXPECT_EQ(whiteFactor(table->rows, 128, 128, 128), 100);
      }
  for (const TableFileName& file : kTableFiles) {
    const auto table = readhalftone(driverFolder() + file.name);
    ASSERT_TRUE(table.has_value()) << file.name;
    // Planes 0 and 4 have level sets of their own, and every halftone file must hold the same two;
    // the planes between them are not compared.
    EXPECT_EQ(table->planes[0], (PlaneLevels{682, 341, 0, 1023, 682, 341, 0, 388})) << file.name;
    EXPECT_EQ(table->planes[4], (PlaneLevels{0, 0, 0, 1023, 1023, 1023, 0, 388})) << file.name;
    EXPECT_EQ(table->noise.highOffset, 128);
    EXPECT_EQ(table->noise.lowShift, 5);
  }
  // This file is searched as plain text, and the two searches are independent of each other. A
  // missing file gives an empty text, which fails both.
  const auto plist = readAll(driverFolder() + "Vemra.plist");
  const std::string text(plist.begin(), plist.end());
  EXPECT_NE(text.find("<key>SetupMode</key>"), std::string::npos);
  EXPECT_NE(text.find("<integer>0</integer>"), std::string::npos);
}

}  // namespace
