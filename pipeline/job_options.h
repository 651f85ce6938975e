// The job-option record inside the pipeline: its layout pinned field by field
// and the setup-mode bits that validation consults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pipeline/environment.h"
#include "vemra/job_options.h"

namespace vemra::pipeline {

// Field offsets of the record that outside clients fill: binding.
static_assert(sizeof(_VEMRA_OPTION) == 714);
static_assert(offsetof(_VEMRA_OPTION, outputPath) == 0);
static_assert(offsetof(_VEMRA_OPTION, copies) == 260);
static_assert(offsetof(_VEMRA_OPTION, jobName) == 264);
static_assert(offsetof(_VEMRA_OPTION, printMethod) == 392);
static_assert(offsetof(_VEMRA_OPTION, pageSize) == 393);
static_assert(offsetof(_VEMRA_OPTION, platenHeightGiven) == 394);
static_assert(offsetof(_VEMRA_OPTION, platenHeightIndex) == 395);
static_assert(offsetof(_VEMRA_OPTION, ink) == 396);
static_assert(offsetof(_VEMRA_OPTION, resolution) == 397);
static_assert(offsetof(_VEMRA_OPTION, ecoMode) == 398);
static_assert(offsetof(_VEMRA_OPTION, highlight) == 399);
static_assert(offsetof(_VEMRA_OPTION, mask) == 400);
static_assert(offsetof(_VEMRA_OPTION, inkVolume) == 401);
static_assert(offsetof(_VEMRA_OPTION, doublePrint) == 402);
static_assert(offsetof(_VEMRA_OPTION, divide) == 403);
static_assert(offsetof(_VEMRA_OPTION, divideSpan) == 404);
static_assert(offsetof(_VEMRA_OPTION, pause) == 405);
static_assert(offsetof(_VEMRA_OPTION, pauseSpan) == 406);
static_assert(offsetof(_VEMRA_OPTION, materialBlack) == 407);
static_assert(offsetof(_VEMRA_OPTION, multiplePass) == 408);
static_assert(offsetof(_VEMRA_OPTION, transparentColorOn) == 409);
static_assert(offsetof(_VEMRA_OPTION, transparentColor) == 410);
static_assert(offsetof(_VEMRA_OPTION, tolerance) == 414);
static_assert(offsetof(_VEMRA_OPTION, minimumWhite) == 415);
static_assert(offsetof(_VEMRA_OPTION, choke) == 416);
static_assert(offsetof(_VEMRA_OPTION, saturation) == 417);
static_assert(offsetof(_VEMRA_OPTION, brightness) == 418);
static_assert(offsetof(_VEMRA_OPTION, contrast) == 419);
static_assert(offsetof(_VEMRA_OPTION, cyanBalance) == 420);
static_assert(offsetof(_VEMRA_OPTION, magentaBalance) == 424);
static_assert(offsetof(_VEMRA_OPTION, yellowBalance) == 428);
static_assert(offsetof(_VEMRA_OPTION, blackBalance) == 432);
static_assert(offsetof(_VEMRA_OPTION, unidirectional) == 436);
static_assert(offsetof(_VEMRA_OPTION, sideFileMode) == 437);
static_assert(offsetof(_VEMRA_OPTION, sideFilePath) == 438);
static_assert(offsetof(_VEMRA_OPTION, reserved1) == 698);
static_assert(offsetof(_VEMRA_OPTION, reserved2) == 702);
static_assert(offsetof(_VEMRA_OPTION, unused) == 706);

// Bits of the model's setup mode ("SetupMode" of the driver folder's settings).
inline constexpr int kSetupAllow0606 = 1;         // DTG may print at 0606
inline constexpr int kSetupAllowMinimumWhite0 = 2; // white plus colour may use minimum white 0
inline constexpr int kSetup12HQFactor = 4;        // 12HQ print-time display factor 15

// The environment kind that the low byte of reserved1 names (0 means 4).
inline int environmentKind(const _VEMRA_OPTION& option) {
  const int kind = option.reserved1 & 0xFF;
  return kind == 0 ? 4 : kind;
}
inline bool extendedChoke(const _VEMRA_OPTION& option) {
  return (option.reserved1 & VEMRA_RESERVED1_EXTENDED_CHOKE) != 0;
}
inline bool alternateMode(const _VEMRA_OPTION& option) {
  return (option.reserved1 & VEMRA_RESERVED1_ALTERNATE_MODE) != 0;
}

// Bounded views of the record's char fields (they need not be terminated).
std::string outputPathOf(const _VEMRA_OPTION& option);
std::string jobNameOf(const _VEMRA_OPTION& option);
std::string sideFilePathOf(const _VEMRA_OPTION& option);

// 0, or the code of the first failing check. setupMode: the model's SetupMode.
int checkOption(const _VEMRA_OPTION& option, bool lenient, int setupMode);
void modifyOption(_VEMRA_OPTION& option);
void fixJobName(_VEMRA_OPTION& option);
int printTime(const _VEMRA_OPTION& option);
int whiteness(const _VEMRA_OPTION& option);
int printTimeDisplay(const _VEMRA_OPTION& option, int setupMode);
PRINT_INFO toPrintInfo(const _VEMRA_OPTION& option);
// The environment block of a job before the host facts are filled in.
environment environmentSkeleton(const _VEMRA_OPTION& option);
OUTPUT_INFO toOutputInfo(const _VEMRA_OPTION& option, bool fileOutput, EnvironmentSource& source);

}  // namespace vemra::pipeline
