// Validation, normalisation and the estimates of the job-option record, the
// making of PRINT_INFO and OUTPUT_INFO, and their exported C entry points.
// Every table indexed by an option value is looked up with its bound, so a
// record that skipped validation never reads past a table.
#include "pipeline/options/job_options.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pipeline/options/print_info.h"

namespace vemra::pipeline {
namespace {

// These limits are inclusive. Fields that also need a lower bound, such as copies or ink volume,
// get it where outside() is called.
constexpr int kMaxCopies = 999;
constexpr int kMaxSpan = 60;
constexpr int kMaxTolerance = 50;
constexpr int kMaxAdjustment = 40;  // saturation, brightness, contrast
constexpr int kMaxBalance = 5;
constexpr int kMaxPlatenHeightIndex = 7;
constexpr int kMaxInkVolume = 10;
constexpr int kMaxDoublePrint = 3;
constexpr int kMaxMask = 5;
constexpr int kOpaqueWhiteColor = 0xFFFFFF;
// Lies above kMaxPlatenHeightIndex on purpose of modifyOption, which writes it for cut-sheet and
// alternate-mode jobs. A DTG record in alternate mode that has been modified therefore fails
// checkOption with VEMRA_OPTION_PLATEN_HEIGHT if it is checked again, so validation has to come
// first.
constexpr std::uint8_t kOtherMethodPlatenHeight = 18;

// Print passes of the colour layer by resolution.
constexpr std::array<int, 5> kColourPasses{2, 4, 3, 2, 4};
// Print passes of the white layer by resolution and highlight (0 with divide on).
constexpr std::array<std::array<int, 14>, 5> kWhitePasses{{
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},
    {3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},
    {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},
}};
// Mask percentage by mask value.
constexpr std::array<int, 6> kMaskPercent{20, 0, 10, 20, 30, 40};
// Resolution codes (3 = 1200 dpi, 4 = 900 dpi, 0 = 600 dpi) by resolution.
constexpr std::array<int, 5> kHorizontalCode{0, 3, 3, 3, 3};
constexpr std::array<int, 5> kVerticalCode{0, 3, 4, 0, 3};
// Minimum-white values have whiteness entries 0-13.
constexpr int kMaxWhitenessIndex = 13;
constexpr int kDefaultPackBitsThreshold = 99;
constexpr int kDefaultInkLimit = 180;
constexpr int kBinarizationDtg = 6;
constexpr int kBinarizationOther = 5;
constexpr std::array<std::uint8_t, 8> kSideFileMagic{0x23, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08};

// The index is unsigned, so a negative option value converts to a huge number and gets the
// fallback as well: -1 becomes 4294967295 and fails the bound.
template <typename T, std::size_t N>
T entry(const std::array<T, N>& table, unsigned index, T fallback = T{}) {
  return index < N ? table[index] : fallback;
}

// A field may fill its whole width without a terminating zero; strnlen stops at the width, so such
// a field is read in full and no further.
std::string bounded(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Text longer than N - 1 bytes is cut, which keeps the last byte zero. Clearing the whole array
// first also leaves no stale bytes behind a short text.
template <std::size_t N>
void copyTerminated(const std::string& text, char (&out)[N]) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

bool whiteInk(const _VEMRA_OPTION& o) { return o.ink == VEMRA_INK_WHITE_ONLY || o.ink == VEMRA_INK_WHITE_COLOR; }
bool dtg(const _VEMRA_OPTION& o) { return o.printMethod == VEMRA_METHOD_DTG; }
bool cutSheet(const _VEMRA_OPTION& o) { return o.printMethod == VEMRA_METHOD_CUTSHEET; }
bool outside(int value, int low, int high) { return value < low || value > high; }
// The balances of the colours the ink prints: the ones validation checks.
bool colourBalancesUsed(const _VEMRA_OPTION& o) {
  return o.ink == VEMRA_INK_COLOR_ONLY || o.ink == VEMRA_INK_WHITE_COLOR;
}
bool blackBalanceUsed(const _VEMRA_OPTION& o) { return o.ink != VEMRA_INK_WHITE_ONLY; }

// The highest highlight a job may use. It never exceeds 13, the last column of kWhitePasses, so a
// validated highlight always has an entry there.
int highlightLimit(const _VEMRA_OPTION& o) {
  if (alternateMode(o) || cutSheet(o)) {
    if (o.resolution == VEMRA_RESOLUTION_1206) return 7;
    if (o.resolution == VEMRA_RESOLUTION_1209) return 11;
    return 13;
  }
  switch (o.resolution) {
    case VEMRA_RESOLUTION_12HQ: return 5;
    case VEMRA_RESOLUTION_1212: return o.divide ? 13 : 9;
    case VEMRA_RESOLUTION_1209: return 3;
    default: return 1;
  }
}

int checkResolution(const _VEMRA_OPTION& o, bool lenient, int setupMode) {
  // Cut-sheet jobs take these two resolutions whatever lenient and setupMode say; the exceptions
  // below apply to DTG only.
  if (cutSheet(o)) {
    return o.resolution == VEMRA_RESOLUTION_1212 || o.resolution == VEMRA_RESOLUTION_12HQ ? 0 : VEMRA_OPTION_RESOLUTION;
  }
  if (o.resolution == VEMRA_RESOLUTION_0606 && !lenient && !(setupMode & kSetupAllow0606)) {
    return VEMRA_OPTION_RESOLUTION;
  }
  // This relies on the numeric order of the resolution constants: without white ink every value
  // above VEMRA_RESOLUTION_1206 is refused, 12HQ among them.
  const int highest = whiteInk(o) ? VEMRA_RESOLUTION_12HQ : VEMRA_RESOLUTION_1206;
  return o.resolution > highest ? VEMRA_OPTION_RESOLUTION : 0;
}

// Only the apply mode touches the file; the other accepted modes return 0 at once. A file shorter
// than 16 bytes fails the read and is reported as such, before its magic is looked at. Bytes 10
// and 11 must repeat the job's resolution and page size, so a side file made for other settings is
// refused.
int checkSideFile(const _VEMRA_OPTION& o) {
  if (o.sideFileMode > VEMRA_SIDE_FILE_APPLY) return VEMRA_OPTION_SIDE_FILE_MODE;
  if (o.sideFileMode != VEMRA_SIDE_FILE_APPLY) return 0;
  std::ifstream file(sideFilePathOf(o), std::ios::binary);
  if (!file) return VEMRA_OPTION_SIDE_FILE_OPEN;
  std::array<std::uint8_t, 16> head{};
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return VEMRA_OPTION_SIDE_FILE_READ;
  if (!std::equal(kSideFileMagic.begin(), kSideFileMagic.end(), head.begin())) return VEMRA_OPTION_SIDE_FILE_MAGIC;
  if (head[10] != o.resolution) return VEMRA_OPTION_SIDE_FILE_RESOLUTION;
  if (head[11] != o.pageSize) return VEMRA_OPTION_SIDE_FILE_PAGE_SIZE;
  return 0;
}

// Checks 8 onward; the record's method, page and ink are known good here.
int checkSettings(const _VEMRA_OPTION& o, bool lenient, int setupMode) {
  const bool white = whiteInk(o);
  // DTG jobs with white ink outside alternate mode skip both checks, because modifyOption
  // overwrites their ink volume with 10 and their double print with 0.
  const bool volumeChecked = !(dtg(o) && white && !alternateMode(o));
  if (volumeChecked) {
    if (outside(o.inkVolume, 1, kMaxInkVolume)) return VEMRA_OPTION_INK_VOLUME;
    // Double print is likewise not checked for cut-sheet white jobs outside alternate mode, where
    // modifyOption clears it.
    const bool doubleChecked = !cutSheet(o) || !white || alternateMode(o);
    if (doubleChecked && o.doublePrint > kMaxDoublePrint) return VEMRA_OPTION_DOUBLE_PRINT;
  }
  if (white) {
    if (outside(o.highlight, 1, highlightLimit(o))) return VEMRA_OPTION_HIGHLIGHT;
    // Mask 0 is refused with white ink but passes without it; toOutputInfo then reports entry 0 of
    // kMaskPercent, 20.
    if (outside(o.mask, 1, kMaxMask)) return VEMRA_OPTION_MASK;
  } else if (o.mask >= kMaskPercent.size()) {
    return VEMRA_OPTION_MASK;  // the mask table ends at 5
  }
  // A span or tolerance is checked only while its switch is on, so a leftover value behind a
  // disabled switch does not fail the job. toOutputInfo still copies that value.
  if (o.ink == VEMRA_INK_WHITE_COLOR && o.pause && o.pauseSpan > kMaxSpan) return VEMRA_OPTION_PAUSE_SPAN;
  if (white && o.divide && o.divideSpan > kMaxSpan) return VEMRA_OPTION_DIVIDE_SPAN;
  if (white && o.transparentColorOn && o.tolerance > kMaxTolerance) return VEMRA_OPTION_TOLERANCE;
  if (o.ink == VEMRA_INK_WHITE_COLOR) {
    // Zero is accepted only for lenient callers or when the setup mode carries the matching bit;
    // whiteness() reports 0 for it.
    if (o.minimumWhite == 0 && !lenient && !(setupMode & kSetupAllowMinimumWhite0)) return VEMRA_OPTION_MINIMUM_WHITE;
    if (o.minimumWhite > (cutSheet(o) ? 2 : 6)) return VEMRA_OPTION_MINIMUM_WHITE;
    const bool extended = extendedChoke(o);
    // The extended range is 4 to 14 and the plain one ends at 10. A choke of 3 passes only in the
    // plain range, one of 12 only in the extended range.
    if ((extended && o.choke < 4) || o.choke > (extended ? 14 : 10)) return VEMRA_OPTION_CHOKE;
  } else if (o.ink == VEMRA_INK_WHITE_ONLY && o.minimumWhite > kMaxWhitenessIndex) {
    return VEMRA_OPTION_MINIMUM_WHITE;  // the whiteness table ends at 13
  }
  if (o.saturation > kMaxAdjustment) return VEMRA_OPTION_SATURATION;
  if (o.brightness > kMaxAdjustment) return VEMRA_OPTION_BRIGHTNESS;
  if (o.contrast > kMaxAdjustment) return VEMRA_OPTION_CONTRAST;
  if (colourBalancesUsed(o)) {
    if (outside(o.cyanBalance, -kMaxBalance, kMaxBalance)) return VEMRA_OPTION_CYAN_BALANCE;
    if (outside(o.magentaBalance, -kMaxBalance, kMaxBalance)) return VEMRA_OPTION_MAGENTA_BALANCE;
    if (outside(o.yellowBalance, -kMaxBalance, kMaxBalance)) return VEMRA_OPTION_YELLOW_BALANCE;
  }
  if (blackBalanceUsed(o) && outside(o.blackBalance, -kMaxBalance, kMaxBalance)) {
    return VEMRA_OPTION_BLACK_BALANCE;
  }
  return checkSideFile(o);
}

// Alternate mode takes the white passes from the colour table and ignores highlight and divide;
// only a white-only job is doubled by multiplePass there.
int whitePasses(const _VEMRA_OPTION& o) {
  if (alternateMode(o)) {
    const int passes = entry(kColourPasses, o.resolution);
    return o.multiplePass && o.ink == VEMRA_INK_WHITE_ONLY ? 2 * passes : passes;
  }
  // With divide on, column 0 replaces the highlight. At resolution value 1 a highlight of 7 gives
  // 5 passes, but 4 with divide, and printTime then counts those 4 twice where it needs to.
  const unsigned index = o.divide ? 0 : o.highlight;
  // The row is picked with a plain subscript, so it needs its own bound here; entry() guards only
  // the column.
  if (o.resolution >= kWhitePasses.size()) return 0;
  return entry(kWhitePasses[o.resolution], index);
}

}  // namespace

std::string outputPathOf(const _VEMRA_OPTION& o) { return bounded(o.outputPath, sizeof o.outputPath); }
std::string jobNameOf(const _VEMRA_OPTION& o) { return bounded(o.jobName, sizeof o.jobName); }
std::string sideFilePathOf(const _VEMRA_OPTION& o) { return bounded(o.sideFilePath, sizeof o.sideFilePath); }

// Returns the code of the first check that fails, or 0, so the order decides which of several
// faults is reported. Later checks also build on earlier ones: once the method is known to be DTG
// or cut sheet, "not cut sheet" can be read as DTG.
int checkOption(const _VEMRA_OPTION& o, bool lenient, int setupMode) {
  const std::string outputPath = outputPathOf(o);
  std::error_code error;
  // The error_code overload reports trouble by returning false instead of throwing, so a path that
  // does not exist passes, as does an empty one.
  if (!outputPath.empty() && std::filesystem::is_directory(outputPath, error)) return VEMRA_OPTION_OUTPUT_PATH;
  if (outside(o.copies, 1, kMaxCopies)) return VEMRA_OPTION_COPIES;
  if (!dtg(o) && !cutSheet(o)) return VEMRA_OPTION_PRINT_METHOD;
  // Page sizes 1 to 6 pass. Row 0 of the platen table exists and platenEntry would return it, but
  // validation refuses that value.
  if (outside(o.pageSize, 1, static_cast<int>(kPlatenTable.size()) - 1)) return VEMRA_OPTION_PAGE_SIZE;
  if (o.platenHeightGiven && dtg(o) && o.platenHeightIndex > kMaxPlatenHeightIndex) return VEMRA_OPTION_PLATEN_HEIGHT;
  // Cut sheet excludes colour-only and everything numbered above white with colour; DTG accepts
  // values up to black-only.
  if ((cutSheet(o) && o.ink == VEMRA_INK_COLOR_ONLY) ||
      o.ink > (cutSheet(o) ? VEMRA_INK_WHITE_COLOR : VEMRA_INK_BLACK_ONLY)) {
    return VEMRA_OPTION_INK;
  }
  if (const int code = checkResolution(o, lenient, setupMode)) return code;
  return checkSettings(o, lenient, setupMode);
}

// Clears or replaces settings that do not apply to the job's method, ink and resolution, so that
// the estimates and the info records can read the fields directly. It reports no errors and
// expects a record that has passed checkOption.
void modifyOption(_VEMRA_OPTION& o) {
  // toOutputInfo copies choke into both radii, and CutWhiteOutline2::Create returns the null choke
  // when both are zero, so clearing it here turns the choke off.
  if (o.ink != VEMRA_INK_WHITE_COLOR) {
    o.choke = 0;
    o.ecoMode = 0;
  }
  const bool notDtgOrAlternate = !dtg(o) || alternateMode(o);
  if (notDtgOrAlternate) {
    // Must come before the resolution test further down: a cut-sheet job is moved to 1212 first
    // and so keeps its multiplePass and unidirectional settings.
    if (!dtg(o) && o.resolution != VEMRA_RESOLUTION_1212 && o.resolution != VEMRA_RESOLUTION_12HQ) {
      o.resolution = VEMRA_RESOLUTION_1212;
    }
    o.doublePrint = 0;
    o.divide = 0;
    o.pause = 0;
    o.materialBlack = 0;
    o.platenHeightGiven = 1;
    o.platenHeightIndex = kOtherMethodPlatenHeight;
    if (!whiteInk(o)) {
      o.transparentColorOn = 0;
      o.transparentColor = kOpaqueWhiteColor;
    }
  } else if (whiteInk(o)) {
    // Full volume makes inkVolumeStep 0 in toOutputInfo.
    o.inkVolume = kMaxInkVolume;
    o.doublePrint = 0;
    if (o.ink == VEMRA_INK_WHITE_ONLY) o.multiplePass = 0;
  } else {
    o.transparentColorOn = 0;
    o.transparentColor = kOpaqueWhiteColor;
  }
  // Other resolutions lose these options whatever the branches above left in them. For a DTG job
  // at 1209, for example, printTime then no longer doubles the colour passes.
  if (o.resolution != VEMRA_RESOLUTION_1212 && o.resolution != VEMRA_RESOLUTION_12HQ) {
    o.pause = 0;
    o.multiplePass = 0;
    o.unidirectional = 0;
    o.doublePrint = 0;
    o.divide = 0;
  }
  // Validation leaves out the balances of colours an ink does not print, but
  // the calibration reads every balance: one out of its range is made neutral.
  auto neutral = [](std::int32_t& balance) {
    if (outside(balance, -kMaxBalance, kMaxBalance)) balance = 0;
  };
  if (!colourBalancesUsed(o)) {
    neutral(o.cyanBalance);
    neutral(o.magentaBalance);
    neutral(o.yellowBalance);
  }
  if (!blackBalanceUsed(o)) neutral(o.blackBalance);
}

// Keeps what follows the last slash: "jobs/a/shirt.png" becomes "shirt.png", and a name ending in
// a slash becomes empty. The name is copied out first because the field is cleared before it is
// rewritten. A name that fills the field gets no terminator, which jobNameOf allows for.
void fixJobName(_VEMRA_OPTION& o) {
  const std::string name = jobNameOf(o);
  const auto slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::memset(o.jobName, 0, sizeof o.jobName);
  std::memcpy(o.jobName, last.data(), std::min(last.size(), sizeof o.jobName));
}

// A relative figure that printTimeDisplay scales. Cut sheet uses fixed values; DTG counts passes.
// With white and colour at resolution value 1, highlight 7 and no multiplePass or alternate mode,
// white takes 5 passes and colour 4: the result is 5 plain, 9 with pause, 4 + 4 = 8 with divide,
// and 4 + 2 * 4 = 12 with both.
int printTime(const _VEMRA_OPTION& o) {
  if (!dtg(o)) {
    if (o.multiplePass) return 16;
    return o.resolution == VEMRA_RESOLUTION_12HQ ? 8 : 4;
  }
  const int colour = entry(kColourPasses, o.resolution) * (o.multiplePass ? 2 : 1);
  const int white = whitePasses(o);
  switch (o.ink) {
    case VEMRA_INK_WHITE_ONLY: return o.divide ? 2 * white : white;
    case VEMRA_INK_WHITE_COLOR:
      if (o.divide && o.pause) return colour + 2 * white;
      if (o.divide || o.pause) return white + colour;
      return std::max(white, colour);
    default: return colour;
  }
}

// Minimum white 1 gives 200 for DTG outside alternate mode and 50 otherwise; 6 gives 450 and 175.
// Without white ink, or with a value of 0 or above 13, the result is 0.
int whiteness(const _VEMRA_OPTION& o) {
  if (!whiteInk(o) || o.minimumWhite == 0 || o.minimumWhite > kMaxWhitenessIndex) return 0;
  if (dtg(o) && !alternateMode(o)) return o.minimumWhite * 50 + 150;
  return o.minimumWhite * 25 + 25;
}

int printTimeDisplay(const _VEMRA_OPTION& o, int setupMode) {
  const int t = 25 * printTime(o);
  // Factors are in tenths, so the arithmetic stays in integers: 15 means one and a half times.
  int factor = 10;
  if (!dtg(o) && o.resolution == VEMRA_RESOLUTION_1212 && !o.multiplePass) factor = 15;
  if (dtg(o) && o.resolution == VEMRA_RESOLUTION_12HQ) factor = (setupMode & kSetup12HQFactor) ? 15 : 14;
  // With multiplePass only the part above 200 is scaled: t = 300 and factor 14 give 14 * 100 / 10
  // + 200 = 340, where scaling the whole would give 420. Unidirectional printing doubles the
  // result afterwards.
  const int shown = o.multiplePass ? factor * (t - 200) / 10 + 200 : factor * t / 10;
  return o.unidirectional ? 2 * shown : shown;
}

PRINT_INFO toPrintInfo(const _VEMRA_OPTION& o) {
  PRINT_INFO info{};
  info.ink = o.ink;
  // A page size outside the table yields an all-zero platen rather than an error, so callers that
  // need a real one must validate first.
  info.platen = platenEntry(o.pageSize).value_or(PLATEN_INFO{});
  info.platenHeightGiven = o.platenHeightGiven;
  info.platenHeightIndex = o.platenHeightIndex;
  info.compressionType = 1;  // PackBits
  info.packBitsThreshold = kDefaultPackBitsThreshold;
  info.copies = o.copies;
  std::memcpy(info.jobName, o.jobName, sizeof info.jobName);
  info.headFastMove = 1;
  info.unidirectional = o.unidirectional;
  info.whiteWanted = 1;
  info.materialBlack = o.materialBlack;
  info.multiplePass = o.multiplePass;
  info.doublePrint = o.doublePrint;
  info.printMethodCode = dtg(o) ? 0 : 2;
  return info;
}

// Sets the kind and places reserved2 by it: in versions[2] for kind 3, in versions[0] otherwise,
// with -1 in versions[0] or versions[1] respectively. The remaining fields stay zero until
// toOutputInfo hands the block to fillEnvironment.
environment environmentSkeleton(const _VEMRA_OPTION& o) {
  environment data{};
  data.kind = static_cast<std::uint8_t>(environmentKind(o));
  if (data.kind == 3) {
    data.versions[0] = -1;
    data.versions[2] = o.reserved2;
  } else {
    data.versions[0] = o.reserved2;
    data.versions[1] = -1;
  }
  return data;
}

OUTPUT_INFO toOutputInfo(const _VEMRA_OPTION& o, bool fileOutput, EnvironmentSource& source) {
  OUTPUT_INFO info{};
  const bool white = whiteInk(o);
  info.resolution.horizontal = entry(kHorizontalCode, o.resolution);
  info.resolution.vertical = entry(kVerticalCode, o.resolution);
  info.is12HQ = o.resolution == VEMRA_RESOLUTION_12HQ;
  // Making a side file takes precedence over fileOutput, which only chooses between 1 and 2.
  info.outputKind = o.sideFileMode == VEMRA_SIDE_FILE_MAKE ? 0 : (fileOutput ? 1 : 2);
  info.autoSetting = 1;
  info.white.whiteOn = white;
  info.white.whiteType = o.ink == VEMRA_INK_WHITE_COLOR ? (o.materialBlack ? 1 : 2) : 3;
  info.white.xRadius = o.choke;
  info.white.yRadius = o.choke;
  info.white.whiteAsBase = 1;
  info.maskPercent = entry(kMaskPercent, o.mask);
  info.mask = o.mask;
  info.printTime = printTime(o);
  info.highlight = o.highlight;
  info.whiteness = whiteness(o);
  info.minimumWhite = o.minimumWhite;
  // Without white the value is 2. With white it is 4, unless multiplePass is on without pause;
  // then it is 2, except that divide at 1212 or 12HQ brings it back to 4.
  if (!white || !o.multiplePass || o.pause) {
    info.whitePass = white ? 4 : 2;
  } else if (!o.divide) {
    info.whitePass = 2;
  } else {
    info.whitePass = o.resolution == VEMRA_RESOLUTION_1212 || o.resolution == VEMRA_RESOLUTION_12HQ ? 4 : 2;
  }
  info.whiteReduced = 1;
  info.ecoMode = o.ecoMode;
  info.notDtg = !dtg(o);
  info.transparentColorOn = o.transparentColorOn;
  info.transparentColor = o.transparentColor;
  // Shifted by one, so an accepted tolerance of 0 to 50 is passed on as 1 to 51.
  info.tolerance = o.tolerance + 1;
  info.saturation = o.saturation;
  info.brightness = o.brightness;
  info.contrast = o.contrast;
  info.pause = o.pause;
  info.pauseSpan = o.pauseSpan;
  info.divide = o.divide;
  info.divideSpan = o.divideSpan;
  info.cyanBalance = o.cyanBalance;
  info.magentaBalance = o.magentaBalance;
  info.yellowBalance = o.yellowBalance;
  info.blackBalance = o.blackBalance;
  // Runs opposite to the volume: 10 gives step 0 and 1 gives step 9.
  info.inkVolumeStep = 10 - o.inkVolume;
  info.inkLimit = kDefaultInkLimit;
  info.binarizationType = dtg(o) ? kBinarizationDtg : kBinarizationOther;
  info.reservedOne = 1;
  info.sideFileMode = o.sideFileMode;
  copyTerminated(sideFilePathOf(o), info.sideFilePath);
  info.environmentData = environmentSkeleton(o);
  fillEnvironment(info.environmentData, kModelVemra, source);
  return info;
}

}  // namespace vemra::pipeline

using vemra::pipeline::HostEnvironment;
using vemra::pipeline::checkOption;
using vemra::pipeline::customMode;
using vemra::pipeline::fixJobName;
using vemra::pipeline::kModelVemra;
using vemra::pipeline::modifyOption;
using vemra::pipeline::printTime;
using vemra::pipeline::printTimeDisplay;
using vemra::pipeline::toOutputInfo;
using vemra::pipeline::toPrintInfo;
using vemra::pipeline::whiteness;

extern "C" {

VEMRA_API int Vemra_CheckOption(int lenient, _VEMRA_OPTION option) {
  return checkOption(option, lenient != 0, customMode(kModelVemra));
}
VEMRA_API int VemraCheckOption(int lenient, _VEMRA_OPTION option) { return Vemra_CheckOption(lenient, option); }

VEMRA_API void Vemra_ModifyOption(_VEMRA_OPTION* option) {
  if (option) modifyOption(*option);
}

VEMRA_API void FixJobName(_VEMRA_OPTION* option) {
  if (option) fixJobName(*option);
}

VEMRA_API PRINT_INFO Vemra_OptionToPrintInfo(_VEMRA_OPTION option) { return toPrintInfo(option); }

// Converts the record as given, with neither validation nor modifyOption; callers run those first
// if they want settings that do not apply removed.
VEMRA_API OUTPUT_INFO Vemra_OptionToOutputInfo(_VEMRA_OPTION option, bool fileOutput) {
  HostEnvironment host;
  return toOutputInfo(option, fileOutput, host);
}

// Also works on the record as given, so the figure can differ from one computed after
// Vemra_ModifyOption.
VEMRA_API int Vemra_GetPrintTime(_VEMRA_OPTION option) { return printTime(option); }
VEMRA_API int Vemra_GetWhiteness(_VEMRA_OPTION option) { return whiteness(option); }
VEMRA_API int Vemra_GetPrintTimeDisp(_VEMRA_OPTION option) {
  return printTimeDisplay(option, customMode(kModelVemra));
}

// Checks strictly, then modifies, then estimates, so the figures describe the job after
// normalisation. The record is passed by value and the caller's copy stays unchanged. Either
// output pointer may be null, and neither is written when a negative code is returned. The setup
// mode is read once so that the check and the estimate use the same one.
VEMRA_API int QZCalcOption(int* printTimeDisp, int* whitenessOut, _VEMRA_OPTION option) {
  const int setupMode = customMode(kModelVemra);
  const int code = checkOption(option, false, setupMode);
  if (code < 0) return code;
  modifyOption(option);
  if (printTimeDisp) *printTimeDisp = printTimeDisplay(option, setupMode);
  if (whitenessOut) *whitenessOut = whiteness(option);
  return 0;
}
VEMRA_API int VemraCalcOption(int* printTimeDisp, int* whitenessOut, _VEMRA_OPTION option) {
  return QZCalcOption(printTimeDisp, whitenessOut, option);
}

}  // extern "C"
