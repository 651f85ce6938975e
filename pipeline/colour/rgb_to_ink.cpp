// RGB-to-ink conversion (see rgb_to_ink.h).
#include "pipeline/colour/rgb_to_ink.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/table_file.h"
#include "pipeline/stream/stream_records.h"

namespace vemra::pipeline {
namespace {

// Turns bands of 8-bit RGB lines into 16-bit ink planes in the order K, Y, C, M and, with white,
// W. Opening loads the look-up table and folds contrast, saturation and brightness into it, so
// that line conversion needs only the table. A band is split into runs of lines spread over
// threads; each line is registered with the colour matcher, optionally made grey, converted by
// table or by plain thresholds, and then passed to the colour matching call. Negative codes travel
// back up as the result.
void solidLine(const std::uint8_t* rgb, std::int32_t width, std::uint16_t* const* planes, std::int32_t start,
               bool white) {
  auto level = [](int v) { return static_cast<std::uint16_t>(v >= 128 ? kLutFullScale : 0); };
  for (std::int32_t i = 0; i < width; ++i) {
    const int c = 255 - rgb[3 * i], m = 255 - rgb[3 * i + 1], y = 255 - rgb[3 * i + 2];
    const int k = std::min({c, m, y});
    const std::int32_t s = start + i;
    planes[0][s] = level(k);
    planes[1][s] = level(y - k);
    planes[2][s] = level(c - k);
    planes[3][s] = level(m - k);
    // White goes wherever black is not printed. Pure red gives full Y, M and W; black input gives
    // K alone; white input gives W alone.
    if (white) planes[4][s] = k < 128 ? kLutFullScale : 0;
  }
}

int convertRange(RgbToInkParam* h, ColorMatchParam* cm, const std::uint8_t* rgb, const std::uint8_t* alpha,
                 std::int32_t pageWidth, _LINE_ORDERING_DATA* lines, std::int32_t from, std::int32_t to,
                 std::int32_t first, bool grey, bool solid, int slot) {
  std::vector<std::uint8_t> greyRow(grey ? static_cast<std::size_t>(pageWidth) * 3 : 0);
  for (std::int32_t i = from; i < to; ++i) {
    const std::uint8_t* row = rgb + static_cast<std::size_t>(i) * static_cast<std::size_t>(pageWidth) * 3;
    const std::uint8_t* alphaRow = alpha ? alpha + static_cast<std::size_t>(i) * static_cast<std::size_t>(pageWidth) : nullptr;
    // This must come before the grey step, so that the matcher receives the source colours, and
    // must use the same slot as the conversion below.
    if (const int rc = QOSetRGBData_ForTransColor(cm, row, slot); rc < 0) return rc;
    if (grey) {
      // The source stays the caller's: grey goes into a row of our own.
      for (std::int32_t j = 0; j < pageWidth; ++j) {
        // The weights 3, 6 and 1 add up to 10, so the result stays within 255: (200, 100, 50)
        // gives 1250 / 10 = 125.
        const auto v = static_cast<std::uint8_t>((3 * row[3 * j] + 6 * row[3 * j + 1] + row[3 * j + 2]) / 10);
        greyRow[3 * j] = greyRow[3 * j + 1] = greyRow[3 * j + 2] = v;
      }
      row = greyRow.data();
    }
    lines[i].BNULL = 0;
    if (const int rc = QO_RGB8toCMYK16(h, row, alphaRow, pageWidth, &lines[i], 0, first + i, solid, cm, slot); rc < 0)
      return rc;
  }
  return 0;
}

}  // namespace

RgbToInkHandle OpenQO_RGB8toCMYK16Param(int* error, const OUTPUT_INFO& o, const PRINT_INFO& p) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return RgbToInkHandle();
  };
  auto h = std::make_unique<RgbToInkParam>();
  h->mono = o.auxiliary != 0 || o.white.whiteType == 3;
  h->white = o.white.whiteOn != 0;
  h->blackOnly = p.ink == VEMRA_INK_BLACK_ONLY;
  int rc = 0;
  h->lut = OpenQOLutParam_OutCMYKW(fieldText(o.lutPath), h->white, h->mono, &rc);
  if (!h->lut) return fail(rc);
  // The three adjustments each rewrite the table left by the one before, so their order affects
  // the result. A setting of 0 skips its step, and a failure in any of them releases the partly
  // built handle and returns null.
  if (o.contrast != 0) {
    ImproveHandle improve = OpenQOImproveColorParam(fieldText(o.improvePath), o.contrast, &rc);
    if (!improve) return fail(rc);
    Curve256 curve;
    if ((rc = GetTable(improve.get(), curve)) < 0) return fail(rc);
    rc = h->white ? QOAdjustLUT_KYCMW(h->lut.get(), curve) : QOAdjustLUT_KYCM(h->lut.get(), curve);
    if (rc < 0) return fail(rc);
  }
  if (o.saturation != 0 && (rc = AdjustChroma(h->lut.get(), o.saturation)) < 0) return fail(rc);
  if (o.brightness != 0 && (rc = AdjustBrightness(h->lut.get(), h->white, o.brightness)) < 0) return fail(rc);
  if (error) *error = 0;
  return h;
}

int CloseQO_RGB8toCMYK16Param(RgbToInkHandle& handle) {
  if (!handle) return kRgbToInkCloseNull;
  handle.reset();
  return 0;
}

int QO_RGB8toCMYK16(RgbToInkParam* h, const std::uint8_t* rgb, const std::uint8_t* alpha, std::int32_t width,
                    _LINE_ORDERING_DATA* line, std::int32_t start, std::int32_t /*lineNumber*/, bool solid,
                    ColorMatchParam* cm, int slot) {
  if (!h || !h->lut) return kRgbToInkNull;
  const int planeCount = h->white ? 5 : 4;
  // The sum is made in 64 bits so that a large start and width cannot wrap round and pass the
  // check.
  if (!line || !line->B16bit || line->ColorNum < planeCount || start < 0 || width < 0 ||
      static_cast<std::int64_t>(start) + width > line->DataSize)
    return kRgbToInkNull;
  std::uint16_t* const* planes = line->pData16;
  // Planes the conversion below writes over [start, start + width): only what
  // lies outside that span, and the planes it does not write, are cleared.
  int written = planeCount;
  // With a four-channel table QOLutRGB8toCMYKW16 falls back to writing K, Y, C and M, so the W
  // plane has to be cleared here or it would keep its earlier contents.
  if (!solid && h->white && !h->lut->cmykw) written = 4;
  // Only K is written in this case. With white on, the full conversion runs even for black only,
  // so the count is not lowered.
  if (!solid && !h->white && h->blackOnly) written = 1;
  const auto clear = [](std::uint16_t* from, std::uint16_t* to) { std::fill(from, to, std::uint16_t{0}); };
  for (std::int32_t p = 0; p < line->ColorNum; ++p) {
    std::uint16_t* plane = planes[p];
    if (p < written) {
      clear(plane, plane + start);
      clear(plane + start + width, plane + line->DataSize);
    } else {
      clear(plane, plane + line->DataSize);
    }
  }

  if (solid) {
    solidLine(rgb, width, planes, start, h->white);
  } else if (h->white) {
    // The result codes of the table conversions are not looked at: they report only a null table,
    // which was ruled out on entry.
    QOLutRGB8toCMYKW16(h->lut.get(), rgb, planes, width, start);
    if (h->blackOnly) QOLutRGB8toK16(h->lut.get(), rgb, planes, width, start);
  } else if (h->blackOnly) {
    QOLutRGB8toK16(h->lut.get(), rgb, planes, width, start);
  } else {
    QOLutRGB8toCMYK16(h->lut.get(), rgb, planes, width, start);
  }
  // The matching calls work on the line just filled, so they come last. Only the one for white
  // takes the slot, which must be the one given to QOSetRGBData_ForTransColor for this row.
  if (h->white) return QOColorMatch_OnlyTR_Cal_InKLimit(cm, rgb, alpha, width, line, start, 0, solid, slot);
  return QOColorMatch_Only_Cal_InKLimit(cm, rgb, alpha, width, line, start, 0, solid);
}

int QO_RGB8toCMYK16_MakeWhiteVolPatch(RgbToInkParam* h, ColorMatchParam* cm, const std::uint8_t* rgb,
                                      std::uint16_t* planes) {
  if (!h || !rgb || !planes) return kRgbToInkNull;
  // A one-pixel line with five planes lets the patch go through the same path as page data,
  // including the colour matching.
  LineRecords pixel(1, 1, 5, true);
  if (const int rc = QOSetRGBData_ForTransColor(cm, rgb, 0); rc < 0) return rc;
  const int rc = QO_RGB8toCMYK16(h, rgb, nullptr, 1, &pixel[0], 0, 0, false, cm, 0);
  // The caller's array needs room for five values; they are copied even when the conversion
  // returns an error.
  for (int p = 0; p < 5; ++p) planes[p] = pixel[0].pData16[p][0];
  return rc;
}

int QOMake_N_BlockData_CMYK(RgbToInkParam* h, ColorMatchParam* cm, const std::uint8_t* rgb, const std::uint8_t* alpha,
                            std::int32_t pageWidth, _LINE_ORDERING_DATA* lines, std::int32_t n, std::int32_t first,
                            bool grey, bool solid, platform::TaskThreads threads) {
  if (!lines || n <= 0) return 0;
  if (!rgb) {
    // Without source data the lines are only flagged as empty; convertRange sets the flag back to
    // 0 for lines it converts.
    for (std::int32_t i = 0; i < n; ++i) lines[i].BNULL = 1;
    return 0;
  }
  // Runs of a few lines, pulled in turn, keep every thread busy to the end of
  // the band; the first failing run (in line order) gives the result.
  constexpr std::int32_t kRunLines = 16;
  // Rounded up, so 40 lines make three runs: 0 .. 15, 16 .. 31 and 32 .. 39.
  const int runs = static_cast<int>((n + kRunLines - 1) / kRunLines);
  std::vector<int> results(static_cast<std::size_t>(runs), 0);
  platform::runTasks(threads, runs, [&](int run, int thread) {
    const std::int32_t from = run * kRunLines, to = std::min(n, from + kRunLines);
    // Each run has its own result element, so no lock is needed. The thread number serves as the
    // matcher's slot, which ties the row registered in convertRange to the conversion that follows
    // it on that thread.
    results[static_cast<std::size_t>(run)] =
        convertRange(h, cm, rgb, alpha, pageWidth, lines, from, to, first, grey, solid, thread);
  });
  for (const int r : results) {
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace vemra::pipeline
