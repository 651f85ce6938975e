// Ordered dither: a dot wherever a threshold of the plane's matrix lies below
// the sample's high byte, walking the matrix row from the line's start.
#include "pipeline/halftone/ordered_dither.h"

#include <new>

#include "vemra/halftoning.h"

namespace vemra::pipeline {

// Turns 16-bit samples into packed 1-bit dots behind a C handle interface. OpenQODitherParam hands
// out a block that QODither16 only reads, until CloseQODitherParam deletes it. For each line,
// ditherLine gets every plane's matrix row and offset from startOf; no position carries over
// between calls, so lines can come in any order.
std::unique_ptr<DitherParam> DitherParam::open(int horizontalResolution) {
  auto block = std::make_unique<DitherParam>();
  for (int p = 0; p < kPlaneCount; ++p) {
    block->matrices[p] = ditherMatrix(p);
    block->interval[p] = kDitherShapes[p].interval;
    block->sizeY[p] = kDitherShapes[p].sizeY;
    block->sizeX[p] = kDitherShapes[p].sizeX;
  }
  block->twoThresholds = horizontalResolution == 3;
  return block;
}

std::array<int, 2> DitherParam::startOf(int plane, int line) const {
  const int x = sizeX[plane], y = sizeY[plane];
  // Page line numbers are not negative in a job; the modulo keeps a stray one
  // inside the matrix all the same.
  const int row = ((line % y) + y) % y;
  // Division rounds down for negative lines too: with y = 4, line -1 is row 3 of repetition -1,
  // where plain division would give 0.
  const long long repeats = line >= 0 ? line / y : (line - y + 1) / y;
  // With x = 10 and interval 4, repetition 2 starts at 2 * 6 % 10 = 2. The second modulo brings
  // negative remainders back into 0..x-1.
  const int offset = static_cast<int>(((repeats * (x - interval[plane])) % x + x) % x);
  return {row, offset};
}

void ditherLine(const DitherParam& block, const std::uint16_t* const* in, std::uint8_t* const* out, int width,
                int line, int firstPlane, int endPlane) {
  for (int p = firstPlane; p < endPlane; ++p) {
    const int x = block.sizeX[p];
    const auto [row, offset] = block.startOf(p, line);
    const std::uint8_t* rowStart = block.matrices[p].data() + row * x;
    const std::uint16_t* src = in[p];
    std::uint8_t* dst = out[p];
    int position = offset;
    unsigned acc = 0;
    int bits = 0, byte = 0;
    const auto put = [&](unsigned bit) {
      acc = (acc << 1) | bit;
      if (++bits == 8) {
        dst[byte++] = static_cast<std::uint8_t>(acc);
        acc = 0;
        bits = 0;
      }
    };
    for (int i = 0; i < width; ++i) {
      const unsigned d = src[i] >> 8;
      // The comparison is strict: sample 0x80FF gives d = 128, so threshold 127 prints and 128
      // does not.
      put(rowStart[position] < d ? 1u : 0u);
      if (++position == x) position = 0;
      // The same sample meets the next threshold, so the matrix advances per output pixel.
      if (block.twoThresholds) {
        put(rowStart[position] < d ? 1u : 0u);
        if (++position == x) position = 0;
      }
    }
    // Ten output pixels leave two bits, moved up by 6; a multiple of 8 writes no extra byte.
    if (bits != 0) dst[byte] = static_cast<std::uint8_t>(acc << (8 - bits));
  }
}

}  // namespace vemra::pipeline

using vemra::pipeline::DitherParam;
using vemra::pipeline::isInvalidHandle;

extern "C" {

VEMRA_API void* OpenQODitherParam(RESOLUTION resolution) {
  try {
    return DitherParam::open(resolution.horizontal).release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VEMRA_API int32_t CloseQODitherParam(void* block) {
  if (isInvalidHandle(block)) return QO_DITHER_CLOSE_INVALID;
  std::unique_ptr<DitherParam> owned(static_cast<DitherParam*>(block));
  return 0;
}

VEMRA_API int32_t QODither16(void* block, uint16_t** in, uint8_t** out, int width, int line, int firstPlane,
                             int endPlane) {
  if (isInvalidHandle(block)) return QO_DITHER_INVALID;
  if (!in || !out || width < 0 || firstPlane < 0 || endPlane > vemra::pipeline::kPlaneCount) return QO_BIN_LINE_MISFIT;
  // All rows are checked before any is written, so a misfit leaves the output untouched. An empty
  // plane range succeeds without writing.
  for (int p = firstPlane; p < endPlane; ++p) {
    if (!in[p] || !out[p]) return QO_BIN_LINE_MISFIT;
  }
  vemra::pipeline::ditherLine(*static_cast<DitherParam*>(block), in, out, width, line, firstPlane, endPlane);
  return 0;
}

}  // extern "C"
