// Kernels and line writers of the Morvik and Variable error diffusion, and
// their exported C functions. Errors are 32-bit fixed point (full ink
// 0xFF0000); with samples clamped to full ink they stay within about
// +-0x1B00000, so the filter sums (at most 8 entries) cannot overflow.
#include "pipeline/halftone/morvik_diffusion.h"

#include <algorithm>
#include <new>
#include <utility>

#include "pipeline/halftone/halftone_tables.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

// Equals full ink (0xFF00) times 256, the scale of v * 256 in the kernel, so a dot on a full-ink
// pixel takes away exactly the ink that pixel added.
constexpr std::int32_t kFullError = 0xFF0000;

// One line of one plane. Output pixel ox reads input ox >> Double; its error
// entry is at (row slot + 2 ox). L starts from the buffer entry just outside
// the row on the side where the line begins.
template <ErrdiffFamily F, bool Reverse, bool Double>
void diffuseLine(ErrdiffPlane& p, const std::uint16_t* in, std::uint8_t* out, int width, int a) {
  // The caller must already have checked width against the error buffer and the output row, as
  // nothing is checked here. A start index a must lie in 0 to 0xFFF, since the first table lookup
  // happens before the wrapping mask is applied.
  const int outPixels = width << (Double ? 1 : 0);
  std::int32_t* cur = p.errors.data() + p.currentRow;
  const std::int32_t* prev = p.errors.data() + p.previousRow;
  std::int32_t left = Reverse ? cur[2 * outPixels] : cur[-2];
  int zero = p.zeroIndex;
  unsigned acc = 0;
  for (int i = 0; i < outPixels; ++i) {
    const int ox = Reverse ? outPixels - 1 - i : i;
    // In double mode output pixels 2k and 2k + 1 both read input k. Samples above full ink are
    // clamped, which keeps the errors within their bounds and lets the equality test below catch
    // them.
    const std::int32_t v = std::min<std::int32_t>(in[Double ? ox >> 1 : ox], kFullInk);
    const std::int32_t up = prev[2 * ox];
    std::int32_t s;
    if constexpr (F == ErrdiffFamily::Variable) {
      // Lighter ink takes more from the neighbour just done on this line and less from the line
      // before: 1:1 above 512, 3:1 from 33 to 512, 7:1 below that, empty pixels included. The
      // neighbour called left lies to the right on a reverse line.
      s = v > 512 ? (left + up) >> 1 : v >= 33 ? (3 * left + up) >> 2 : (7 * left + up) >> 3;
    } else {
      s = (left + up) >> 1;
    }
    const std::int32_t d = s + v * 256;
    unsigned dot = 0;
    std::int32_t err;
    if (v == kFullInk) {
      dot = 1;
      err = d - kFullError;
    } else if (v != 0) {
      // Worked example for v = 32000 with s = 0: d is 8192000, or 125 * 65536. Morvik sets a dot
      // for table values up to 125. Variable adds 32000 / 320 = 100 to the level, so only values
      // up to 25 give a dot. The error left after a dot is 8192000 - 16711680 = -8519680.
      const std::int32_t level = F == ErrdiffFamily::Variable ? v / 320 + kThreok[a] : kThreok[a];
      dot = d >= level * 65536 ? 1u : 0u;
      err = dot ? d - kFullError : d;
      // The table index moves only on pixels that consult the table, plus empty pixels in the
      // Morvik case; full-ink pixels leave it where it is. The mask wraps it after 4096 entries.
      a = (a + 1) & 0xFFF;
    } else if constexpr (F == ErrdiffFamily::Variable) {
      // The first empty pixel after ink drops the error far below zero; a run
      // of empty pixels lets it climb back.
      err = d < -0x30000 ? d + 0x40000 : d - 0x950000;
    } else {
      // An empty Morvik pixel drops the carried error and takes the next start-table value
      // instead, so no error crosses a blank area. The mask wraps correctly only while the table
      // size is a power of two.
      err = kInitErr[zero] * 65536;
      zero = (zero + 1) & (kMorvikInitErrSize - 1);
      a = (a + 1) & 0xFFF;
    }
    cur[2 * ox] = err;
    left = err;
    if constexpr (!Reverse) {
      acc = (acc << 1) | dot;
      if ((ox & 7) == 7) {
        out[ox >> 3] = static_cast<std::uint8_t>(acc);
        acc = 0;
      }
    } else {
      // The leftmost pixel is the top bit of its byte in both directions. A reverse line places
      // each bit directly and stores the byte on reaching its leftmost pixel, so a partly filled
      // last byte needs no extra step: with 10 pixels, ox 9 sets bit 6, ox 8 sets bit 7 and stores
      // byte 1.
      acc |= dot << (7 - (ox & 7));
      if ((ox & 7) == 0) {
        out[ox >> 3] = static_cast<std::uint8_t>(acc);
        acc = 0;
      }
    }
  }
  // A forward line still holds its last outPixels % 8 bits at the low end; with 10 pixels the two
  // left over move up by 6, matching the reverse layout.
  if (!Reverse && (outPixels & 7) != 0) out[outPixels >> 3] = static_cast<std::uint8_t>(acc << (8 - (outPixels & 7)));
  // The position in the start table carries over to this plane's next line, so successive blank
  // lines do not repeat the same values.
  p.zeroIndex = zero;
  // The row just written becomes the line above for the next call; only the two offsets change
  // places, no errors are copied.
  std::swap(p.currentRow, p.previousRow);
}

// Turns the run-time direction and width flags into template arguments, so the pixel loop carries
// no tests for them.
template <ErrdiffFamily F>
void diffuse(ErrdiffPlane& p, bool reverse, bool doubleKernel, const std::uint16_t* in, std::uint8_t* out,
             int width, int a) {
  if (reverse) {
    doubleKernel ? diffuseLine<F, true, true>(p, in, out, width, a) : diffuseLine<F, true, false>(p, in, out, width, a);
  } else {
    doubleKernel ? diffuseLine<F, false, true>(p, in, out, width, a)
                 : diffuseLine<F, false, false>(p, in, out, width, a);
  }
}

}  // namespace

std::unique_ptr<ErrdiffState> ErrdiffState::open(ErrdiffFamily family, int width, int planeCount,
                                                 bool doubleWidth) {
  // The width limit keeps the doubled pixel count, at most 1 << 25, well inside an int here and in
  // the writers.
  if (width < 0 || planeCount < 1 || planeCount > kMaxPlanes || width > (1 << 24)) return nullptr;
  try {
    std::unique_ptr<ErrdiffState> state(new ErrdiffState(family, width, doubleWidth));
    state->planes_.resize(static_cast<std::size_t>(planeCount));
    for (auto& p : state->planes_) {
      // Two interleaved rows need two entries per output pixel; the 16 extra cover the offsets 4
      // and 5 and the border entry at either end. For 200 output pixels the buffer has 416 entries
      // and the highest index read is 5 + 400 = 405.
      p.errors.resize(static_cast<std::size_t>(width << (doubleWidth ? 1 : 0)) * 2 + 16);
      state->fillStartPattern(p);
    }
    state->streams_.init();
    return state;
  } catch (const std::bad_alloc&) {
    // The partly built state is freed by its unique_ptr, so callers see running out of memory and
    // bad arguments alike as null.
    return nullptr;
  }
}

void ErrdiffState::fillStartPattern(ErrdiffPlane& p) const {
  for (std::size_t i = 0; i < p.errors.size(); ++i) p.errors[i] = kInitErr[i % kMorvikInitErrSize] * 65536;
  // The rows use the even and the odd entries. Starting at 4 and 5 leaves room for the read at
  // offset -2, which lands on entry 2 or 3.
  p.currentRow = 4;
  p.previousRow = 5;
  p.direction = 1;
  p.secondFlag = 1;
  p.zeroIndex = 0;
}

void ErrdiffState::resetPlanes(int first, int last) {
  // Clamping makes a reset of planes the state does not hold do nothing: asking for 4 to 5 on a
  // four-plane state runs no iteration. The table-start streams are not touched.
  for (int i = std::max(first, 0); i < std::min(last, planeCount()); ++i) fillStartPattern(planes_[i]);
}

// Does no checks of its own, so callers validate the plane, pointers and width first. Each call
// flips the plane's direction flag, giving alternate directions on successive lines of that plane.
void ErrdiffState::writeOne(int plane, int tableStart, bool doubleKernel, const std::uint16_t* in,
                            std::uint8_t* out, int width) {
  ErrdiffPlane& p = planes_[plane];
  // Colour lines start left to right after open or reset, white lines right to left.
  const bool flagWasSet = p.direction != 0;
  p.direction = flagWasSet ? 0 : 1;
  const bool reverse = plane == kWhitePlane ? flagWasSet : !flagWasSet;
  if (family_ == ErrdiffFamily::Variable) {
    diffuse<ErrdiffFamily::Variable>(p, reverse, doubleKernel, in, out, width, tableStart);
  } else {
    diffuse<ErrdiffFamily::Morvik>(p, reverse, doubleKernel, in, out, width, tableStart);
  }
}

// Checks every pointer before the first plane is written, so a rejected call changes neither the
// errors, the directions nor the stream.
bool ErrdiffState::writePlanes(int first, int last, StreamId stream, const std::uint16_t* const* in,
                               std::uint8_t* const* out, int width) {
  if (width < 0 || width > width_ || first < 0 || last > planeCount() || !in || !out) return false;
  for (int i = first; i < last; ++i) {
    if (!in[i] || !out[i]) return false;
  }
  // Draws one table start per plane, in plane order; drawing in another order would change the
  // dots.
  for (int i = first; i < last; ++i) writeOne(i, streams_[stream].nextTableStart(), doubleWidth_, in[i], out[i], width);
  return true;
}

// Starts each plane at table index 0 and uses the single-width kernel even on a double-width
// state, so a line gives width output pixels. The stream is still advanced once per plane, which
// affects later draws from it.
bool ErrdiffState::writeAllFromIndexZero(const std::uint16_t* const* in, std::uint8_t* const* out, int width) {
  if (width < 0 || width > width_ || !in || !out) return false;
  for (int i = 0; i < planeCount(); ++i) {
    if (!in[i] || !out[i]) return false;
  }
  for (int i = 0; i < planeCount(); ++i) {
    streams_[StreamId::BlackYellow].advance();
    writeOne(i, 0, false, in[i], out[i], width);
  }
  return true;
}

// Halftones whole blocks: input rows are packed at width samples, output rows lie stride bytes
// apart. The Morvik kernel runs whichever family the state was opened with.
template <typename Sample>
bool ErrdiffState::writeLinesMorvik(int planeCount, const Sample* const* in, std::uint8_t* const* out, int width,
                                    int stride, int lines) {
  static_assert(sizeof(Sample) == 1 || sizeof(Sample) == 2);
  constexpr std::uint32_t kFull = sizeof(Sample) == 1 ? 0xFF : 0xFFFF;
  if (planeCount < 0 || planeCount > this->planeCount() || width < 0 || width > width_ || lines < 0 || !in || !out) {
    return false;
  }
  const int outPixels = width << (doubleWidth_ ? 1 : 0);
  // Rows are padded to whole 32-bit words: 100 output pixels take (131 / 32) * 4 = 16 bytes.
  const int rowBytes = (outPixels + 31) / 32 * 4;
  if (stride < rowBytes) return false;
  for (int p = 0; p < planeCount; ++p) {
    if (!in[p] || !out[p]) return false;
  }
  std::vector<std::uint16_t> samples(static_cast<std::size_t>(width));
  for (int y = 0; y < lines; ++y) {
    for (int p = 0; p < planeCount; ++p) {
      const Sample* src = in[p] + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      // Full scale of the input becomes full ink (0xFF00), rounded.
      for (int x = 0; x < width; ++x) {
        // An 8-bit sample becomes exactly 256 times itself, so 128 gives 32768; a 16-bit 32768
        // gives 32640. The largest 16-bit product plus the rounding term still fits in 32 bits.
        samples[x] = static_cast<std::uint16_t>((std::uint32_t{src[x]} * kFullInk + kFull / 2) / kFull);
      }
      std::uint8_t* row = out[p] + static_cast<std::ptrdiff_t>(y) * stride;
      // The kernel writes only bytes that hold pixels, so the padding is cleared here. Bytes from
      // rowBytes up to stride keep their contents.
      std::fill(row, row + rowBytes, 0);
      ErrdiffPlane& plane = planes_[p];
      const bool flagWasSet = plane.direction != 0;
      plane.direction = flagWasSet ? 0 : 1;
      const bool reverse = p == kWhitePlane ? flagWasSet : !flagWasSet;
      // Starts are drawn line by line and, within a line, plane by plane, all from the stream the
      // K+Y writer also uses, so the two must not run at once on one state.
      diffuse<ErrdiffFamily::Morvik>(plane, reverse, doubleWidth_, samples.data(), row, width,
                                     streams_[StreamId::BlackYellow].nextTableStart());
    }
  }
  return true;
}

// The template body lives in this source file, so these instantiations let other translation units
// link to the two sample sizes.
template bool ErrdiffState::writeLinesMorvik<std::uint8_t>(int, const std::uint8_t* const*, std::uint8_t* const*, int,
                                                           int, int);
template bool ErrdiffState::writeLinesMorvik<std::uint16_t>(int, const std::uint16_t* const*, std::uint8_t* const*,
                                                            int, int, int);

}  // namespace vemra::pipeline

// Exported C functions of both families. A state made by one family's open is
// closed by that family's close; both own an ErrdiffState.
using vemra::pipeline::ErrdiffFamily;
using vemra::pipeline::ErrdiffState;
using vemra::pipeline::StreamId;

namespace {

ErrdiffState* asState(void* state) { return static_cast<ErrdiffState*>(state); }

// Ownership passes to the caller, who must hand the pointer to a close function; null means the
// open failed.
void* openFamily(ErrdiffFamily family, int width, int planes, int doubleWidth) {
  return ErrdiffState::open(family, width, planes, doubleWidth != 0).release();
}

int32_t resetFamily(void* state) {
  if (!state) return QO_BIN_RESET_NO_STATE;
  asState(state)->reset();
  return 0;
}

// The state is deleted on return, after which the pointer must not be used. Null is accepted and
// also returns 0.
int32_t closeFamily(void* state) {
  std::unique_ptr<ErrdiffState> owned(asState(state));
  return 0;
}

int32_t writeGroup(void* state, int first, int last, StreamId stream, uint16_t** in, uint8_t** out, int width) {
  if (!state || !asState(state)->writePlanes(first, last, stream, in, out, width)) return QO_BIN_LINE_MISFIT;
  return 0;
}

// All four planes draw from the C+M stream, so this call must not overlap a C+M call on the same
// state.
int32_t writeCmyk(void* state, uint16_t** in, uint8_t** out, int width) {
  return writeGroup(state, 0, 4, StreamId::CyanMagenta, in, out, width);
}
int32_t writeKy(void* state, uint16_t** in, uint8_t** out, int width) {
  return writeGroup(state, 0, 2, StreamId::BlackYellow, in, out, width);
}
int32_t writeCm(void* state, uint16_t** in, uint8_t** out, int width) {
  return writeGroup(state, 2, 4, StreamId::CyanMagenta, in, out, width);
}
// A state opened without the white plane fails the range check in writePlanes and gives the misfit
// code.
int32_t writeWhite(void* state, uint16_t** in, uint8_t** out, int width) {
  return writeGroup(state, vemra::pipeline::kWhitePlane, vemra::pipeline::kWhitePlane + 1, StreamId::White, in,
                    out, width);
}
int32_t writeAll(void* state, uint16_t** in, uint8_t** out, int width) {
  if (!state || !asState(state)->writeAllFromIndexZero(in, out, width)) return QO_BIN_LINE_MISFIT;
  return 0;
}

template <typename Sample>
int32_t writeLines(void* state, int planes, Sample** in, uint8_t** out, int width, int stride, int lines) {
  if (!state || !asState(state)->writeLinesMorvik<Sample>(planes, in, out, width, stride, lines)) {
    return QO_BIN_LINE_MISFIT;
  }
  return 0;
}

}  // namespace

extern "C" {

VEMRA_API int32_t WriteErrdiff_From2_Morvik(void* s, int planes, uint8_t** in, uint8_t** out, int width, int stride,
                                            int lines) {
  return writeLines(s, planes, in, out, width, stride, lines);
}
VEMRA_API int32_t WriteErrdiff_From2_Morvik_In16bit(void* s, int planes, uint16_t** in, uint8_t** out, int width,
                                                    int stride, int lines) {
  return writeLines(s, planes, in, out, width, stride, lines);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable(void* s, int planes, uint8_t** in, uint8_t** out, int width, int stride,
                                              int lines) {
  return writeLines(s, planes, in, out, width, stride, lines);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_In16bit(void* s, int planes, uint16_t** in, uint8_t** out, int width,
                                                      int stride, int lines) {
  return writeLines(s, planes, in, out, width, stride, lines);
}

// The unnamed int and the layer list are ignored; any nonzero doubleWidth selects two output
// pixels per input pixel.
VEMRA_API void* OpenErrdiff_Morvik(int width, int planes, int, LAYER_INFO*, int doubleWidth) {
  return openFamily(ErrdiffFamily::Morvik, width, planes, doubleWidth);
}
VEMRA_API int32_t ResetErrdiff_Morvik(void* state) { return resetFamily(state); }
VEMRA_API int32_t CloseErrdiff_Morvik(void* state) { return closeFamily(state); }
VEMRA_API void* OpenErrdiff_Variable(int width, int planes, int, LAYER_INFO*, int doubleWidth) {
  return openFamily(ErrdiffFamily::Variable, width, planes, doubleWidth);
}
VEMRA_API int32_t ResetErrdiff_Variable(void* state) { return resetFamily(state); }
VEMRA_API int32_t CloseErrdiff_Variable(void* state) { return closeFamily(state); }

// The kernel used by the InFF00 functions follows the family stored at open, not the name of the
// function called.
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_CMYK(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeCmyk(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_KY(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeKy(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_CM(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeCm(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_WHITE(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeWhite(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeAll(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_CMYK(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeCmyk(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_KY(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeKy(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_CM(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeCm(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_WHITE(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeWhite(s, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeAll(s, in, out, width);
}

}  // extern "C"
