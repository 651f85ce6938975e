// Auto-setting: table file choice and the auto-setting file (see auto_setting.h).
#include "pipeline/colour/auto_setting.h"

#include <algorithm>
#include <cstring>

#include "pipeline/colour/table_file.h"
#include "platform/bytes.h"
#include "vemra/environment.h"

namespace vemra::pipeline {
namespace {

// Fills a job's output settings from its resolution, white ink and print method. QOAutoSetting
// copies these into a TableChoice, chooseTableFiles turns that into file names through whiteGroup
// and the row tables, and parseAutoSetting reads the chosen auto-setting file for the ink limit
// and black divisor. The two holds overloads test one condition of a calibration row.
bool holds(Cond c, bool value) { return c == Cond::Any || (c == Cond::Yes) == value; }

bool holds(VCond c, std::int32_t v) {
  switch (c) {
    case VCond::Any: return true;
    case VCond::Zero: return v == 0;
    case VCond::Four: return v == 4;
    case VCond::Other: return v != 0 && v != 4;
  }
  return false;
}

// Names longer than 259 characters are cut; the zero fill keeps the field terminated.
void copyPath(char (&field)[260], std::string_view name) {
  const std::string path = driverFile(name);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, path.data(), std::min(path.size(), sizeof field - 1));
}

}  // namespace

// The order decides: white type 2 gives WithK even when the auxiliary flag is set.
WhiteGroup whiteGroup(const TableChoice& c) {
  if (!c.white) return WhiteGroup::None;
  if (c.whiteType == 2) return WhiteGroup::WithK;
  if (c.auxiliary || c.whiteType == 3) return WhiteGroup::Off;
  return WhiteGroup::Plain;
}

TableFiles chooseTableFiles(const TableChoice& c) {
  const WhiteGroup group = whiteGroup(c);
  const bool hr = c.horizontal == 3;
  TableFiles files;
  files.improve = kImproveFile;
  for (const LutRow& row : kLutRows)
    if (row.group == group) files.lut = hr ? row.hr : row.normal;
  // Example: white type 2 with horizontal 3 and vertical 4 skips the rows of other groups and
  // stops at VemraN_HR09_WCMYK.qoc.
  for (const CalibrationRow& row : kCalibrationRows)
    if (row.group == group && holds(row.hr, hr) && holds(row.v, c.vertical) && holds(row.dtg, c.printMethodCode == 0)) {
      files.calibration = row.name;
      break;
    }
  if (!hr)
    files.autoSetting = kAutoSettingNormal;
  else if (group == WhiteGroup::None)
    files.autoSetting = kAutoSettingHrNoWhite;
  else
    files.autoSetting = group == WhiteGroup::WithK ? kAutoSettingHrWithK : kAutoSettingHrWhite;
  return files;
}

int parseAutoSetting(std::span<const std::uint8_t> bytes, AutoSettingValues& out) {
  if (bytes.size() < kAutoSettingFileSize) return kAutoSettingBadFile;
  if (!std::equal(kAutoSettingMagic.begin(), kAutoSettingMagic.end(), bytes.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
    return kAutoSettingBadFile;
  ByteReader r(bytes);
  r.seek(32);
  if (r.leI32() != kAutoSettingVersion) return kAutoSettingBadFile;
  // From here two integers and eleven floats take 52 bytes and end at 160, the size checked at the
  // top. Nothing is written to out before the checks have passed.
  r.seek(108);
  out.baseInkLimit = r.leI32();
  out.fixedInkLimit = r.leI32();
  out.fixedBlackDivisor = r.leFloat();
  for (float& d : out.blackDivisor) d = r.leFloat();
  return 0;
}

int QOAutoSetting(OUTPUT_INFO* output, PRINT_INFO* print) {
  if (!output || !print || !output->autoSetting) return 0;
  output->binarizationType = print->printMethodCode == 0 ? 6 : 5;
  output->reservedBeforeBinarization = 0;

  TableChoice choice;
  choice.horizontal = output->resolution.horizontal;
  choice.vertical = output->resolution.vertical;
  choice.white = output->white.whiteOn != 0;
  choice.whiteType = output->white.whiteType;
  choice.auxiliary = output->auxiliary != 0;
  choice.printMethodCode = print->printMethodCode;
  const TableFiles files = chooseTableFiles(choice);
  // The paths are set before the auto-setting file is read, so they stay in place when an error
  // code is returned.
  copyPath(output->improvePath, files.improve);
  copyPath(output->lutPath, files.lut);
  copyPath(output->calibrationPath, files.calibration);

  const auto bytes = readTableFile(driverFile(files.autoSetting), kAutoSettingFileSize);
  if (!bytes) return kAutoSettingOpenFailed;
  AutoSettingValues values;
  if (const int rc = parseAutoSetting(*bytes, values); rc < 0) return rc;

  if (output->outputKind == 1) {
    output->inkLimit = values.fixedInkLimit;
    output->blackDivisor = values.fixedBlackDivisor;
    return 0;
  }
  const std::int32_t s = output->inkVolumeStep;
  // 64-bit product: a file's base limit is not trusted to be small.
  output->inkLimit = static_cast<std::int32_t>(static_cast<std::int64_t>(10 - s) * values.baseInkLimit / 10);
  // A step outside 0 to 9 leaves the black divisor as it was.
  if (s >= 0 && s <= 9) output->blackDivisor = values.blackDivisor[static_cast<std::size_t>(s)];
  return 0;
}

void QOGetDriverPath(char* out) { QZX_GetDriverPath(out); }

}  // namespace vemra::pipeline

namespace vemra::pipeline {

int GetCustomMode() { return QZX_GetCustomMode(16); }

}  // namespace vemra::pipeline
