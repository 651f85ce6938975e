// Direct four-level quantisation and its exported writers.
#include "pipeline/halftone/case_quantisation.h"

#include <algorithm>

#include "pipeline/halftone/halftone_tables.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {

// Packs 16-bit ink samples into rows of four-level dots, the first pixel in the highest bits of
// each byte. The exported writers differ only in the range of planes they hand to quantisePlanes,
// which checks the whole range and then packs each row by itself. Nothing is carried from one row
// or plane to the next, so lines may come in any order.
void quantiseLine(bool doubleWidth, const std::uint16_t* in, std::uint8_t* out, int width) {
  const int bitsPerPixel = doubleWidth ? 4 : 2;
  unsigned acc = 0;
  int bits = 0, byte = 0;
  for (int i = 0; i < width; ++i) {
    const unsigned level = std::min<unsigned>(in[i], kFullInk) >> 14;
    // Level 2 (binary 10) times 5 is 10 (binary 1010), so both halves hold the level.
    acc = (acc << bitsPerPixel) | (doubleWidth ? level * 5 : level);
    bits += bitsPerPixel;
    if (bits == 8) {
      out[byte++] = static_cast<std::uint8_t>(acc);
      acc = 0;
      bits = 0;
    }
  }
  // Three single-width pixels leave 6 bits, which move up by 2; a full last byte leaves none.
  if (bits != 0) out[byte] = static_cast<std::uint8_t>(acc << (8 - bits));
}

}  // namespace vemra::pipeline

namespace {

int32_t quantisePlanes(int doubleWidth, uint16_t** in, uint8_t** out, int width, int first, int end) {
  if (!in || !out || width < 0) return QO_BIN_LINE_MISFIT;
  // All rows are checked before the first is packed, so a null row leaves every output untouched.
  for (int p = first; p < end; ++p) {
    if (!in[p] || !out[p]) return QO_BIN_LINE_MISFIT;
  }
  for (int p = first; p < end; ++p) vemra::pipeline::quantiseLine(doubleWidth != 0, in[p], out[p], width);
  return 0;
}

}  // namespace

extern "C" {

VEMRA_API int32_t WriteCase_BH13v4_CMYK(int doubleWidth, uint16_t** in, uint8_t** out, int width) {
  return quantisePlanes(doubleWidth, in, out, width, 0, 4);
}
VEMRA_API int32_t WriteCase_BH13v4_KY(int doubleWidth, uint16_t** in, uint8_t** out, int width) {
  return quantisePlanes(doubleWidth, in, out, width, 0, 2);
}
VEMRA_API int32_t WriteCase_BH13v4_CM(int doubleWidth, uint16_t** in, uint8_t** out, int width) {
  return quantisePlanes(doubleWidth, in, out, width, 2, 4);
}
VEMRA_API int32_t WriteCase_BH13v4_WHITE(int doubleWidth, uint16_t** in, uint8_t** out, int width) {
  return quantisePlanes(doubleWidth, in, out, width, 4, 5);
}

}  // extern "C"
