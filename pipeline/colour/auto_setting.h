// Auto-setting: which LUT, improve, calibration and auto-setting files a job
// uses, read from its resolution and white settings, and the ink limit and
// black divisor that the auto-setting file gives it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pipeline/options/print_info.h"

namespace vemra::pipeline {

inline constexpr int kAutoSettingOpenFailed = -522;
inline constexpr int kAutoSettingBadFile = -521;

inline constexpr std::size_t kAutoSettingFileSize = 160;
inline constexpr std::string_view kAutoSettingMagic{"Quolte AutoSetting File\0", 24};
inline constexpr std::int32_t kAutoSettingVersion = 5;

// How the job's white settings pick table files.
enum class WhiteGroup {
  None,     // no white ink
  WithK,    // white type 2: white, colour and black
  Off,      // white type 3, or the auxiliary flag: the "OFF" tables
  Plain,    // any other white job
};
enum class Cond { Any, Yes, No };
// Vertical resolution conditions of the calibration table.
enum class VCond { Any, Zero, Four, Other };  // Other: neither 0 nor 4

// One row of the LUT table: names for 1200 dpi across and for the rest.
struct LutRow {
  WhiteGroup group;
  std::string_view hr;
  std::string_view normal;
};
inline constexpr std::array<LutRow, 4> kLutRows{{
    {WhiteGroup::None, "VemraN_HR_CO.qol", "VemraN_CO.qol"},
    {WhiteGroup::WithK, "VemraN_HR_WCMYK.qol", "VemraN_WCMYK.qol"},
    {WhiteGroup::Off, "VemraN_HR_WCMY_OFF.qol", "VemraN_WCMY_OFF.qol"},
    {WhiteGroup::Plain, "VemraN_HR_WCMY.qol", "VemraN_WCMY.qol"},
}};

// One row of the calibration table; the first row that matches wins.
struct CalibrationRow {
  WhiteGroup group;
  Cond hr;       // horizontal code 3
  VCond v;
  Cond dtg;      // print-method code 0
  std::string_view name;
};
inline constexpr std::array<CalibrationRow, 15> kCalibrationRows{{
    {WhiteGroup::None, Cond::No, VCond::Any, Cond::Any, "VemraC_SP.qoc"},
    {WhiteGroup::None, Cond::Yes, VCond::Zero, Cond::Any, "VemraC_HR06_SP.qoc"},
    {WhiteGroup::None, Cond::Yes, VCond::Four, Cond::Any, "VemraC_HR09_SP.qoc"},
    {WhiteGroup::None, Cond::Yes, VCond::Other, Cond::Any, "VemraC_HR_SP.qoc"},
    {WhiteGroup::Off, Cond::Yes, VCond::Any, Cond::Any, "VemraN_HR_WCMY_OFF.qoc"},
    {WhiteGroup::Off, Cond::No, VCond::Any, Cond::Any, "VemraN_WCMY_OFF.qoc"},
    {WhiteGroup::Plain, Cond::No, VCond::Any, Cond::Any, "VemraN_WCMY.qoc"},
    {WhiteGroup::Plain, Cond::Yes, VCond::Zero, Cond::Any, "VemraN_HR06_WCMY.qoc"},
    {WhiteGroup::Plain, Cond::Yes, VCond::Four, Cond::Any, "VemraN_HR09_WCMY.qoc"},
    {WhiteGroup::Plain, Cond::Yes, VCond::Other, Cond::Any, "VemraN_HR_WCMY.qoc"},
    {WhiteGroup::WithK, Cond::Yes, VCond::Four, Cond::Any, "VemraN_HR09_WCMYK.qoc"},
    {WhiteGroup::WithK, Cond::Yes, VCond::Other, Cond::No, "VemraN_HR_WCMYK_DTF.qoc"},
    {WhiteGroup::WithK, Cond::Yes, VCond::Other, Cond::Yes, "VemraN_HR_WCMYK.qoc"},
    {WhiteGroup::WithK, Cond::Yes, VCond::Zero, Cond::Any, "VemraN_HR06_WCMYK.qoc"},
    {WhiteGroup::WithK, Cond::No, VCond::Any, Cond::Any, "VemraN_WCMYK.qoc"},
}};

// Auto-setting files: the 600-dpi one, then 1200 dpi by white group.
inline constexpr std::string_view kAutoSettingNormal = "Vemra.qoa";
inline constexpr std::string_view kAutoSettingHrNoWhite = "Vemra_HR.qoa";
inline constexpr std::string_view kAutoSettingHrWithK = "Vemra_HR_WCMYK.qoa";
inline constexpr std::string_view kAutoSettingHrWhite = "Vemra_HR_W.qoa";
inline constexpr std::string_view kImproveFile = "VemraN.qoia";

// What the choice of table files looks at.
struct TableChoice {
  std::int32_t horizontal = 0;  // resolution code across (3 = 1200 dpi)
  std::int32_t vertical = 0;
  bool white = false;
  std::int32_t whiteType = 0;
  bool auxiliary = false;
  std::uint32_t printMethodCode = 0;  // 0 = DTG
};

// The file names (without the driver folder) that a job uses.
struct TableFiles {
  std::string_view lut;
  std::string_view improve;
  std::string_view calibration;
  std::string_view autoSetting;
};

WhiteGroup whiteGroup(const TableChoice& c);
TableFiles chooseTableFiles(const TableChoice& c);

// The values of a 160-byte auto-setting file.
struct AutoSettingValues {
  std::int32_t baseInkLimit = 0;
  std::int32_t fixedInkLimit = 0;
  float fixedBlackDivisor = 1;
  std::array<float, 10> blackDivisor{};
};
// Parses and checks an auto-setting file; kAutoSettingBadFile when it is
// short, its magic differs or its version is not 5.
int parseAutoSetting(std::span<const std::uint8_t> bytes, AutoSettingValues& out);

// Chooses the job's table files and writes their paths, the halftoning type,
// the ink limit and the black divisor into the output settings.
int QOAutoSetting(OUTPUT_INFO* output, PRINT_INFO* print);
// The driver folder with its trailing slash, copied into out (at least 260 bytes).
void QOGetDriverPath(char* out);
// The setup mode of the model settings file, read for model bit 16.
int GetCustomMode();

}  // namespace vemra::pipeline
