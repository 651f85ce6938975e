// The colour-match stage (see colour_match.h).
#include "pipeline/colour/colour_match.h"

#include <algorithm>
#include <string>

#include "pipeline/colour/side_file.h"

namespace vemra::pipeline {
namespace {

// Turns the ink planes a LUT has made into calibrated, ink-limited output, with or without a white
// plane. OpenQOColorMatchParam gathers calibration, ink limit, transparency colours and white
// table in one handle, which the line functions then use. For a line with white,
// QOSetRGBData_ForTransColor hands over the RGB data first, and QOColorMatch_OnlyTR_Cal_InKLimit
// then works on the planes in place with the same slot. Lines without white need no slot, and CMYK
// input fills the planes directly.
constexpr double kReducedWhite = 0.95;

bool validSlot(int slot) { return slot >= 0 && slot < kColourSlots; }

// Requires 16-bit planes, enough of them, and a span inside the line. The sum is taken in 64 bits
// so that a large start and width cannot overflow.
bool fits(const _LINE_ORDERING_DATA* line, std::int32_t start, std::int32_t width, int planes) {
  return line && line->B16bit && line->ColorNum >= planes && start >= 0 && width >= 0 &&
         static_cast<std::int64_t>(start) + width <= line->DataSize;
}

// Scales, caps, then lifts faint white to the minimum, so the minimum wins if it exceeds the
// maximum. With scale 0.5, maximum 40000 and minimum 5000, 60000 becomes 30000 and 8000 becomes
// 5000. Zero stays zero, and type 1 skips the lift.
void whiteVolume(const ColorMatchParam& h, std::uint16_t* w, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    auto v = static_cast<std::int64_t>(w[i] * h.whiteScale);
    if (v > h.whiteMaximum) v = h.whiteMaximum;
    if (v != 0 && v < h.whiteMinimum && h.whiteType != 1) v = h.whiteMinimum;
    w[i] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, kOutputFullScale));
  }
}

}  // namespace

ColorMatchHandle OpenQOColorMatchParam(std::int32_t width, bool grey, int* error, std::int32_t /*spare*/,
                                       const OUTPUT_INFO& o) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return ColorMatchHandle();
  };
  auto h = std::make_unique<ColorMatchParam>();
  h->width = width;
  h->whiteUsed = o.white.whiteOn != 0;
  h->whiteType = o.white.whiteType;
  h->transparentColour = h->whiteUsed && o.transparentColorOn != 0;
  const bool reduced = o.whiteReduced != 0;
  h->whiteMaximum = reduced ? static_cast<std::int32_t>(o.whiteMaximum * kReducedWhite) : o.whiteMaximum;
  h->whiteMinimum = reduced ? static_cast<std::int32_t>(o.whiteMinimum * kReducedWhite) : o.whiteMinimum;
  // Without a capacity the whiteness cannot be scaled: keep the white as made.
  h->whiteScale = o.whiteCapacity > 0 ? static_cast<double>(o.whiteness) / o.whiteCapacity : 1.0;
  // The reduction multiplies the scale as well as both bounds: whiteness 80 of capacity 100 gives
  // 0.8, reduced 0.76.
  if (reduced) h->whiteScale *= kReducedWhite;

  int rc = 0;
  CalibrationSettings cal;
  cal.path = fieldText(o.calibrationPath);
  cal.cyanBalance = o.cyanBalance;
  cal.magentaBalance = o.magentaBalance;
  cal.yellowBalance = o.yellowBalance;
  cal.blackBalance = o.blackBalance;
  cal.white = h->whiteUsed;
  cal.maskPercent = o.maskPercent;
  cal.whiteType = o.white.whiteType;
  cal.whiteMinimum = o.whiteMinimum;
  h->calibration = OpenQOCalibration12Param(cal, &rc);
  // Each opening step passes its own code on; the unique pointers release whatever was opened
  // before the failure.
  if (!h->calibration) return fail(rc);

  h->inkLimit = OpenQOINKLimitParam(o.inkLimit, &rc, true, o.blackDivisor);
  if (!h->inkLimit) return fail(rc);

  if (h->whiteUsed) {
    // One transparency colour per slot, as each holds the line handed to it. Without white the
    // slots stay empty, and the chain with white then returns kColorMatchNull.
    for (auto& slot : h->trans) {
      slot = OpenQOTransColorParam(o.transparentColorOn != 0, o.transparentColor, o.tolerance, 0, width, grey,
                                   o.white.whiteType, &rc);
      if (!slot) return fail(rc);
      if (o.transparentColorOn)
        SetWhiteCalibrationTable(slot.get(), GetForTransTable(h->calibration.get()),
                                 GetForNoTransTable(h->calibration.get()));
    }
    if (o.whiteStepCount > 0) {
      h->whiteTable = OpenQOW400Param(width, 0, o.highlight, o.resolution.horizontal, o.ecoMode != 0, &rc);
      if (!h->whiteTable) return fail(rc);
    }
  }
  if (error) *error = 0;
  return h;
}

int CloseQOColorMatchParam(ColorMatchHandle& handle) {
  if (!handle) return kColorMatchCloseNull;
  handle.reset();
  return 0;
}

int QOSetRGBData_ForTransColor(ColorMatchParam* handle, const std::uint8_t* rgb, int slot) {
  if (!handle) return kColorMatchSetNull;
  // An invalid or empty slot is not an error here, so jobs without white can make this call too.
  if (!validSlot(slot) || !handle->trans[static_cast<std::size_t>(slot)]) return 0;
  return QOSetRGBData_TransColor(handle->trans[static_cast<std::size_t>(slot)].get(), rgb);
}

int QOColorMatch_OnlyTR_Cal_InKLimit(ColorMatchParam* h, const std::uint8_t* rgb, const std::uint8_t* sideFile,
                                     std::int32_t width, _LINE_ORDERING_DATA* line, std::int32_t start,
                                     std::int32_t /*spare*/, bool solid, int slot) {
  if (!h || !validSlot(slot) || !h->trans[static_cast<std::size_t>(slot)]) return kColorMatchNull;
  if (!fits(line, start, width, 5)) return kColorMatchNull;
  std::uint16_t* const* planes = line->pData16;
  const _TRANS_COLOR_PARAM* trans = h->trans[static_cast<std::size_t>(slot)].get();
  int rc = 0;
  // Without a transparency colour, the colour planes are calibrated first and the white is then
  // made with the table for transparent areas.
  if (!trans->enabled && !h->transparentColour && h->calibration) {
    rc = QOCalibration12_16_CMYK(h->calibration.get(), planes, width, start);
    if (rc >= 0)
      rc = QOTransColorOff_CalibrateWhite(trans, h->calibration->tables[kCalWhiteTrans], h->whiteType == 2, planes,
                                          width, start);
  } else if ((rc = QOTransColor(trans, planes, width, start)) < 0) {
    return rc;
  } else if (h->transparentColour) {
    // Only the colours are calibrated here; the slot was given the white tables at opening.
    rc = QOCalibration12_16_CMYK(h->calibration.get(), planes, width, start);
  } else {
    rc = QOCalibration12_16_W(h->calibration.get(), planes, width, start);
    if (rc >= 0 && h->whiteType == 2) rc = QOTransColor_Only255Whtie(trans, planes, width, start);
  }
  if (rc < 0) return rc;
  // The white table needs the RGB pixels, so a null rgb skips it.
  if (h->whiteTable && rgb) {
    if ((rc = QOW400(h->whiteTable.get(), rgb, planes[4] + start, width)) < 0) return rc;
  }
  // Volume comes after the white table, so the scale and bounds apply to the shaped white.
  whiteVolume(*h, planes[4] + start, width);
  if ((rc = QOTransColor_White(trans, planes, width, start)) < 0) return rc;
  if (sideFile) QOApplyTransFileCMYKW(planes, sideFile, width, start);
  // Ink is limited last, on the final plane values; solid lines keep their full ink.
  if (!solid) return QOINKLimit16(h->inkLimit.get(), planes, width, start);
  return 0;
}

// The same order as the chain with white: calibrate, side file, ink limit. It needs four planes
// and no slot.
int QOColorMatch_Only_Cal_InKLimit(ColorMatchParam* h, const std::uint8_t* /*rgb*/, const std::uint8_t* sideFile,
                                   std::int32_t width, _LINE_ORDERING_DATA* line, std::int32_t start,
                                   std::int32_t /*spare*/, bool solid) {
  if (!h || !fits(line, start, width, 4)) return kColorMatchNull;
  std::uint16_t* const* planes = line->pData16;
  if (const int rc = QOCalibration12_16_CMYK(h->calibration.get(), planes, width, start); rc < 0) return rc;
  if (sideFile) QOApplyTransFileCMYK(planes, sideFile, width, start);
  if (!solid) return QOINKLimit16(h->inkLimit.get(), planes, width, start);
  return 0;
}

int QOColorMatch_OnlyTR_Cal_InKLimit_MakeWhiteVolPatch(ColorMatchParam* h, const std::uint8_t* rgb,
                                                       std::uint16_t* planes) {
  if (!h || !rgb || !planes) return kColorMatchNull;
  LineRecords pixel(1, 1, 5, true);
  for (int p = 0; p < 5; ++p) pixel[0].pData16[p][0] = planes[p];
  // Uses slot 0 and replaces the line it holds, so no band may be working with that slot.
  if (const int rc = QOSetRGBData_ForTransColor(h, rgb, 0); rc < 0) return rc;
  const int rc = QOColorMatch_OnlyTR_Cal_InKLimit(h, rgb, nullptr, 1, &pixel[0], 0, 0, false, 0);
  // Copied back even if the chain fails, so check the return code before using planes.
  for (int p = 0; p < 5; ++p) planes[p] = pixel[0].pData16[p][0];
  return rc;
}

int QOColorMatch_CMYKInput(ColorMatchParam* h, const std::uint8_t* cmyk, std::int32_t width,
                           _LINE_ORDERING_DATA* line, std::int32_t start, bool calibrateInput) {
  if (!h || !fits(line, start, width, 4)) return kColorMatchCmykNull;
  if (!cmyk) {
    // The planes are left untouched; the flag alone marks the line.
    line->BNULL = 1;
    return 0;
  }
  std::uint16_t* const* planes = line->pData16;
  // Pixel bytes C, M, Y, K into planes K, Y, C, M.
  constexpr int kPlaneOfByte[4] = {2, 3, 1, 0};
  // Scale 16 takes full ink to 4080, the last index of a calibration table; scale 256 takes it
  // straight to 65280. A byte of 155 leaves 100, so 1600 or 25600.
  const int scale = calibrateInput ? 16 : 256;
  for (std::int32_t i = 0; i < width; ++i)
    for (int b = 0; b < 4; ++b)
      planes[kPlaneOfByte[b]][start + i] = static_cast<std::uint16_t>((255 - cmyk[4 * i + b]) * scale);
  if (calibrateInput) return QOCalibration12_16_CMYK(h->calibration.get(), planes, width, start);
  return 0;
}

}  // namespace vemra::pipeline
