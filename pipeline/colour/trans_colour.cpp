// The transparency colour (see trans_colour.h).
#include "pipeline/colour/trans_colour.h"

#include <algorithm>
#include <cstring>

namespace vemra::pipeline {
namespace {

// Pixels are compared with a chosen colour, and ink planes are scaled in place by how close they
// are. QOSetRGBData_TransColor must supply the RGB line before the passes run, since they read it
// from the handle; without one, the passes that depend on it leave the planes alone. QOTransColor
// and QOTransColor_White act on colour and white separately, while QOTransColorOff_CalibrateWhite
// is for handles with the feature disabled.
bool pureWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// Stays squared to avoid a root, so it must be compared with the squared radii inner and outer.
// The largest value, 3 x 255 x 255 = 195075, still fits after the later multiplication by 255.
std::int32_t distance2(const _TRANS_COLOR_PARAM& h, const std::uint8_t* p) {
  const std::int32_t dr = p[0] - h.r, dg = p[1] - h.g, db = p[2] - h.b;
  return dr * dr + dg * dg + db * db;
}

// Without a table the value passes through unchanged; with one, values above 4080 use the entry
// for 4080.
std::uint16_t lookup(const CalibrationTable* t, std::uint16_t v) {
  return t ? (*t)[std::min<std::uint16_t>(v, 4080)] : v;
}

}  // namespace

TransColorHandle OpenQOTransColorParam(bool enabled, std::int32_t colour, std::int32_t tolerance, std::int32_t start,
                                       std::int32_t width, bool copy, std::int32_t whiteInType, int* error) {
  auto h = std::make_unique<_TRANS_COLOR_PARAM>();
  h->enabled = enabled;
  h->r = colour & 0xFF;
  h->g = (colour >> 8) & 0xFF;
  h->b = (colour >> 16) & 0xFF;
  const std::int32_t tol = std::clamp(tolerance, 0, 255);
  // Tolerance 10 gives inner 100 and outer 900. Tolerance 0 gives 0 for both, so no distance is
  // below them and the later divisions by them are never reached.
  h->inner = tol * tol;
  const auto outer = static_cast<std::int32_t>(3 * tol + 0.5);
  h->outer = outer * outer;
  h->start = start;
  h->width = std::max(0, width);
  h->copy = copy;
  if (copy) h->own.resize(static_cast<std::size_t>(h->width) * 3);
  h->whiteInType = whiteInType;
  if (error) *error = 0;
  return h;
}

int CloseQOTransColorParam(TransColorHandle& handle) {
  if (!handle) return kTransColorCloseNull;
  handle.reset();
  return 0;
}

int SetWhiteCalibrationTable(_TRANS_COLOR_PARAM* handle, const CalibrationTable* trans, const CalibrationTable* rest) {
  if (!handle) return kTransColorSetNull;
  handle->whiteTrans = trans;
  handle->whiteRest = rest;
  return 0;
}

int QOSetRGBData_TransColor(_TRANS_COLOR_PARAM* handle, const std::uint8_t* rgb) {
  if (!handle) return kTransColorSetNull;
  if (handle->copy && rgb) {
    // Copies width x 3 bytes, so rgb must hold a full line. Without the copy, the caller's buffer
    // has to stay valid and unchanged until the passes are done.
    std::memcpy(handle->own.data(), rgb, handle->own.size());
    handle->line = handle->own.data();
  } else {
    handle->line = rgb;
  }
  return 0;
}

int QOTransColor(const _TRANS_COLOR_PARAM* h, std::uint16_t* const* planes, int count, int start) {
  if (!h) return kTransColorNull;
  if (!h->line) return 0;
  // For white types 1 and 2 the W plane already holds values worth keeping; for other types it is
  // replaced by 4080.
  const bool keepLutWhite = h->whiteInType == 1 || h->whiteInType == 2;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = h->line + 3 * i;
    const int s = start + i;
    std::uint16_t& w = planes[4][s];
    const bool white = pureWhite(p);
    if (!h->enabled) {
      if (!keepLutWhite)
        w = white ? 0 : 4080;
      else if (white)
        w = 0;
      continue;
    }
    const std::int32_t d = distance2(*h, p);
    if (d < h->inner) {
      // As d is below inner, the index is at most 254. With inner 100 and d 25 the index is 63,
      // the factor 149, and a sample of 1000 drops to 584.
      const std::int32_t f = iTRANS_TABLE[static_cast<std::size_t>(d * 255 / h->inner)];
      for (int c = 0; c < 4; ++c) planes[c][s] = static_cast<std::uint16_t>(planes[c][s] * f / 255);
    }
    // A pure white pixel gets no white at all, whatever the table holds at 0.
    if (white)
      w = 0;
    else
      w = lookup(h->whiteRest, keepLutWhite ? w : 4080);
  }
  return 0;
}

int QOTransColor_Only255Whtie(const _TRANS_COLOR_PARAM* h, std::uint16_t* const* planes, int count, int start) {
  if (!h) return kTransColorOnly255Null;
  if (!h->line) return 0;
  for (int i = 0; i < count; ++i)
    if (pureWhite(h->line + 3 * i)) planes[4][start + i] = 0;
  return 0;
}

int QOTransColorOff_CalibrateWhite(const _TRANS_COLOR_PARAM* h, const CalibrationTable& table, bool only255,
                                   std::uint16_t* const* planes, int count, int start) {
  // An enabled handle is refused with the same code as a null one, because this shortcut does not
  // apply the colour ramp.
  if (!h || h->enabled) return kTransColorNull;
  const bool keepLutWhite = h->whiteInType == 1 || h->whiteInType == 2;
  std::uint16_t* w = planes[4] + start;
  const auto calibrate = [&table](std::uint16_t v) {
    // No white stays no white: the table's floor is for pixels that print white.
    return v != 0 ? table[std::min<std::uint16_t>(v, 4080)] : v;
  };
  // Without an RGB line, pure white pixels cannot be recognised, so the existing W values are just
  // calibrated.
  if (!h->line) {
    for (int i = 0; i < count; ++i) w[i] = calibrate(w[i]);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    const bool white = pureWhite(h->line + 3 * i);
    // The starting white is settled before calibration, so a pure white pixel enters as 0 and
    // bypasses the table.
    std::uint16_t v = keepLutWhite ? w[i] : std::uint16_t{4080};
    if (white) v = 0;
    v = calibrate(v);
    w[i] = only255 && white ? std::uint16_t{0} : v;
  }
  return 0;
}

int QOTransColor_White(const _TRANS_COLOR_PARAM* h, std::uint16_t* const* planes, int count, int start) {
  if (!h) return kTransColorNull;
  if (!h->enabled || !h->line) return 0;
  for (int i = 0; i < count; ++i) {
    const std::int32_t d = distance2(*h, h->line + 3 * i);
    // White fades over a radius three times that of the colour inks, so it starts to thin out
    // before they do.
    if (d < h->outer) {
      std::uint16_t& w = planes[4][start + i];
      const std::int32_t f = iTRANS_TABLE[static_cast<std::size_t>(d * 255 / h->outer)];
      // Adding 127 rounds to nearest, where the colour planes truncate. With outer 900 and d 225
      // the factor is 149, and 4080 becomes 2384.
      w = static_cast<std::uint16_t>((f * w + 127) / 255);
    }
  }
  return 0;
}

}  // namespace vemra::pipeline
