// Kernels and line writers of the BH13 error diffusion, and their exported C
// functions. Errors are 16-bit and saturate when stored, so a long run of
// extreme input cannot wrap them round.
#include "pipeline/bh13_diffusion.h"

#include <algorithm>
#include <limits>
#include <new>

#include "pipeline/halftone_tables.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

// Turns 16-bit plane lines into packed one- or two-bit dots by error diffusion, alternating
// direction from line to line. Bh13State::open loads the thresholds and builds each plane's error
// buffer, mask and noise; write then checks a line, takes phase, direction and noise position from
// the first plane of the set, and runs diffuseLine on every plane in it. An error buffer holds
// three interleaved lines, and these phase tables rotate their roles so that nothing is copied
// between lines. The exported C functions wrap one state: open it, write lines in order, reset if
// needed, close it once.
constexpr std::array<int, 3> kTableErrline = {1, 1, -2};  // phase step: 0 -> 1 -> 2 -> 0
constexpr std::array<int, 3> kTableB0 = {1, -2, 1};       // previous line, from the current entry
constexpr std::array<int, 3> kTableC0 = {2, -1, -1};      // two lines back, from the current entry
// With the two tables above, the entries rotate without a copy: phase 0 writes entry 6, phase 1
// writes 8 and reads 6 as the previous line, phase 2 writes 7 and reads 8 as previous and 6 as two
// back. Change one of the four tables and the others must follow.
constexpr std::array<int, 3> kStartOffset = {6, 8, 7};    // current entry of pixel 0

// Start errors of each internal plane's line: entry i takes kInitErr[base + step * (i mod 256)].
struct StartPattern {
  int base;
  int step;
};
// The highest index reached is 768 + 255 = 1023, so kInitErr needs at least 1024 entries; the last
// plane takes every second entry, 0 to 510.
constexpr std::array<StartPattern, kBh13Planes> kStartPatterns = {{{768, 1}, {0, 1}, {256, 1}, {512, 1}, {0, 2}}};

// Orientation of each plane's copy of the mask and noise sources.
enum class Orientation { AsStored, MirrorColumns, ReverseRows, Reversed };
constexpr std::array<Orientation, kBh13Planes> kOrientations = {
    Orientation::AsStored, Orientation::MirrorColumns, Orientation::ReverseRows, Orientation::Reversed,
    Orientation::MirrorColumns};

// The source must hold at least 65536 entries, as 256 rows of 256. For output entry 0 the four
// orientations read entries 0, 255, 65280 and 65535 in the order of the enum.
template <typename T, std::size_t N>
std::vector<T> oriented(const std::array<T, N>& source, Orientation o) {
  std::vector<T> out(N);
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      int from = r * 256 + c;
      switch (o) {
        case Orientation::AsStored: break;
        case Orientation::MirrorColumns: from = r * 256 + 255 - c; break;
        case Orientation::ReverseRows: from = (255 - r) * 256 + c; break;
        case Orientation::Reversed: from = 65535 - (r * 256 + c); break;
      }
      out[static_cast<std::size_t>(r * 256 + c)] = source[static_cast<std::size_t>(from)];
    }
  }
  return out;
}

std::int16_t saturate16(int v) {
  return static_cast<std::int16_t>(
      std::clamp(v, int{std::numeric_limits<std::int16_t>::min()}, int{std::numeric_limits<std::int16_t>::max()}));
}

// Where one line of one plane runs: the current entry of pixel 0, the offsets
// of the other two interleaved lines, the noise row and start column.
struct LinePlace {
  int start;
  int previous;
  int twoBack;
  int noiseRow;
  int noiseColumn;
};

// Diffuses one line of one plane and packs its dots. The three template flags are fixed at compile
// time, so the pixel loop does not test them for each pixel. The caller provides an error buffer
// with two spare pixels at each end, since the taps reach past the line on both sides.
template <bool FourLevel, bool Reverse, bool Double>
void diffuseLine(const EdPlane& pl, const NoiseParams& np, std::int16_t* errorLine, const LinePlace& at,
                 const std::uint16_t* in, std::uint8_t* out, int width) {
  constexpr int kBits = FourLevel ? 2 : 1;
  constexpr int kPerByte = 8 / kBits;
  const int outPixels = width << (Double ? 1 : 0);
  std::int16_t* current = errorLine + at.start;
  const std::int16_t* noiseRow = pl.noise.data() + at.noiseRow * 256;
  const std::uint8_t* maskRow = pl.mask.data() + at.noiseRow * 256;
  const int t1 = pl.levels[0], t2 = pl.levels[1], t3 = pl.levels[2], t4 = pl.levels[3], t5 = pl.levels[4],
            t6 = pl.levels[5], t7 = pl.levels[6], t8 = pl.levels[7];
  // Both limits are negative for a positive t8: with t8 = 1600 they are -400 and -100. The lower
  // one has to be tested first below, because a value under it is under the other as well.
  const int extraDotLimit = -(t8 / 4), smallExtraLimit = -(t8 / 16);
  // The noise threshold depends only on the noise row and column: work it out
  // once per column of the row instead of once per pixel.
  std::array<int, 256> threshold;
  for (int column = 0; column < 256; ++column) {
    const int n = noiseRow[column];
    const int mirrored = noiseRow[255 - column];
    int h;
    // The noise value itself only picks the branch; the size of the threshold comes from the entry
    // mirrored in the same row. With mirrored = 40 and lowShift = 2, h is 12 and f is 48.
    if (n < np.splitLevel) {
      h = (mirrored >> np.lowShift) + 2;
    } else {
      h = np.highOffset + (mirrored >> np.highShift) + 2;
      if (h < 3) h = 2;
    }
    // The cap keeps f at 1020 or less. The high branch gives at least 8 here, so the four-level
    // floor below matters only for negative noise in the low branch.
    int f = std::min(h, 255) * 4;
    if (FourLevel && f < 3) f = 2;
    threshold[static_cast<std::size_t>(column)] = f;
  }
  // The two current-line taps ride along in registers: the entry before this
  // pixel and the one before that, on the side the line started from.
  int c1 = Reverse ? current[3 * outPixels] : current[-3];
  int c2 = Reverse ? current[3 * outPixels + 3] : current[-6];
  unsigned acc = 0;
  for (int i = 0; i < outPixels; ++i) {
    const int ox = Reverse ? outPixels - 1 - i : i;
    // The mask also wraps negative positions into 0 to 255, which a reverse line needs: column 3
    // after five steps back is -2 & 255 = 254.
    const int column = (at.noiseColumn + (Reverse ? -i : i)) & 255;
    const int level = bh13Level(in[Double ? ox >> 1 : ox]);
    const int f = threshold[static_cast<std::size_t>(column)];

    std::int16_t* e = current + 3 * ox;
    // The weights are 1, 2, 1 for the previous line, 1 for two lines back, and 1 and 2 for the
    // current line. They add up to 8, so the shift by 3 makes a weighted mean: six errors of 16
    // give 128 >> 3 = 16.
    const int sum = e[at.previous - 3] + 2 * e[at.previous] + e[at.previous + 3] + e[at.twoBack] + c2 + 2 * c1;
    int d = (sum >> 3) + level;

    unsigned dot = 0;
    // An empty pixel prints no dot, whatever error reaches it. The error still passes through,
    // growing by 1 and dropping by t8 once it reaches f + t7, and it skips the cap at the pixel's
    // level.
    if (level == 0) {
      d += 1;
      if (d >= f + t7) d -= t8;
    } else {
      if constexpr (FourLevel) {
        if (d >= t1 + f) {
          dot = 3;
          d -= t4;
        } else if (d >= t2 + f) {
          dot = 2;
          d -= t5;
        } else if (d >= t3 + f) {
          dot = 1;
          // A mask entry above 0 rules out the extra dots of the next two branches and leaves the
          // error as it is. The two-level kernel does so only above 1, so an entry of 1 acts
          // differently in the two kernels.
          d -= t6;
        } else if (maskRow[column] > 0) {
          dot = 0;
        } else if (d < extraDotLimit) {
          dot = 1;
          d -= t8;
        } else if (d < smallExtraLimit) {
          dot = 1;
          d -= t6;
        }
      } else {
        if (d >= t1 + f) {
          dot = 1;
          d -= t4;
        } else if (maskRow[column] > 1) {
          dot = 0;
        } else if (d < extraDotLimit) {
          dot = 1;
          d -= t8;
        } else if (d < smallExtraLimit) {
          dot = 1;
          d -= t6;
        }
      }
      // The error handed on is never more than the pixel's own level: at level 100, a remainder of
      // 340 is stored as 100. Negative remainders pass unchanged.
      d = std::min(d, level);
    }
    const std::int16_t stored = saturate16(d);
    e[0] = stored;
    // The order matters: c2 has to take the old c1 before c1 takes the new error. The stored,
    // saturated value is used, so the registers match what later lines read from the buffer.
    c2 = c1;
    c1 = stored;

    const int slot = ox % kPerByte;
    if constexpr (!Reverse) {
      // The leftmost pixel ends up in the highest bits: four-level dots 3, 0, 1, 2 pack to binary
      // 11000110.
      acc = (acc << kBits) | dot;
      if (slot == kPerByte - 1) {
        out[ox / kPerByte] = static_cast<std::uint8_t>(acc);
        acc = 0;
      }
    } else {
      // A reverse line meets the pixels of a byte from last to first, so each dot is put straight
      // into its place. A partial last byte needs no step after the loop, because it too is
      // written when its slot 0 is reached.
      acc |= dot << ((kPerByte - 1 - slot) * kBits);
      if (slot == 0) {
        out[ox / kPerByte] = static_cast<std::uint8_t>(acc);
        acc = 0;
      }
    }
  }
  // A last, partial byte is written too, its unused low bits 0, so that no
  // pixel of the line is dropped and no stale bits reach the printer.
  if (!Reverse && outPixels % kPerByte != 0) {
    // Example: six four-level pixels leave two dots in acc, which move up by (4 - 2) * 2 = 4 bits
    // and go to byte 1.
    out[outPixels / kPerByte] = static_cast<std::uint8_t>(acc << ((kPerByte - outPixels % kPerByte) * kBits));
  }
}

template <bool FourLevel>
void diffuse(bool reverse, bool doubleWidth, const EdPlane& pl, const NoiseParams& np, std::int16_t* line,
             const LinePlace& at, const std::uint16_t* in, std::uint8_t* out, int width) {
  if (reverse) {
    doubleWidth ? diffuseLine<FourLevel, true, true>(pl, np, line, at, in, out, width)
                : diffuseLine<FourLevel, true, false>(pl, np, line, at, in, out, width);
  } else {
    doubleWidth ? diffuseLine<FourLevel, false, true>(pl, np, line, at, in, out, width)
                : diffuseLine<FourLevel, false, false>(pl, np, line, at, in, out, width);
  }
}

}  // namespace

// Resolution code 0 takes the 600 keys; every other value takes the 1200 keys.
int Bh13State::fourLevelKey(int horizontalResolution, bool whitePresent) {
  if (horizontalResolution == 0) return whitePresent ? kKey600White : kKey600NoWhite;
  return whitePresent ? kKey1200White : kKey1200NoWhite;
}

// Returns null for a width out of range, a table that does not load or memory that runs out, so a
// state that is handed out is complete.
std::unique_ptr<Bh13State> Bh13State::open(int tableKey, bool tableFileFlag, const std::string& tableFilePath,
                                           int width, bool doubleWidth) {
  // The upper bound keeps the doubled width, at most 1 << 25, and the entry counts derived from it
  // within int.
  if (width < 0 || width > (1 << 24)) return nullptr;
  const auto table = sethalftonerun(tableKey, tableFileFlag, tableFilePath);
  if (!table) return nullptr;
  try {
    std::unique_ptr<Bh13State> state(new Bh13State(width, doubleWidth));
    // Three interleaved lines of outPixels entries, plus 12 for two spare pixels on each side: 2 *
    // 2 * 3. Pixel 0 sits at entries 6 to 8, so the left margin is entries 0 to 5.
    const std::size_t entries = static_cast<std::size_t>(width << (doubleWidth ? 1 : 0)) * 3 + 12;
    for (int p = 0; p < kBh13Planes; ++p) {
      auto& line = state->errorLines_[p];
      line.resize(entries);
      const auto pattern = kStartPatterns[p];
      for (std::size_t i = 0; i < entries; ++i) line[i] = kInitErr[pattern.base + pattern.step * (i % 256)];
      EdPlane& pl = state->planes_[p];
      pl.mask = oriented(kMaskSource, kOrientations[p]);
      pl.noise = oriented(kNoiseSource, kOrientations[p]);
      pl.levels = table->planes[p];
    }
    state->noise_ = table->noise;
    state->tableLoaded_ = true;
    return state;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The next line led by one of these planes runs forward at phase 0. The error entries and the
// noise position keep their values.
void Bh13State::resetPlanes(std::span<const int> planes) {
  for (int p : planes) {
    planes_[p].phase = 0;
    planes_[p].lineCounter = 0;
  }
}

void Bh13State::reset() { resetPlanes(kBh13Cmykw); }

// Every check comes before the first change, so a refused line leaves the state as it was. A line
// may be narrower than the opened width, and one of width 0 still counts as a line.
bool Bh13State::write(std::span<const int> planes, Bh13Kernel colourKernel, Bh13Kernel whiteKernel,
                      const std::uint16_t* const* in, std::uint8_t* const* out, int width) {
  if (planes.empty() || width < 0 || width > width_ || !in || !out) return false;
  for (int p : planes) {
    if (!in[kPipelinePlaneOfBh13[p]] || !out[kPipelinePlaneOfBh13[p]]) return false;
  }
  // The first plane of the set carries phase, direction and noise position for all of them; those
  // fields of the other planes are neither read nor advanced. Planes should therefore stay in the
  // same set from line to line, or their error buffers are read at another plane's phase.
  EdPlane& lead = planes_[planes.front()];
  const int phase = lead.phase;
  const bool reverse = (lead.lineCounter & 1) != 0;
  const LinePlace at{kStartOffset[phase], kTableB0[phase], kTableC0[phase], lead.noiseRow, lead.noiseColumn};
  for (int p : planes) {
    const int pipelinePlane = kPipelinePlaneOfBh13[p];
    const Bh13Kernel kernel = p == 4 ? whiteKernel : colourKernel;
    if (kernel == Bh13Kernel::FourLevel) {
      diffuse<true>(reverse, doubleWidth_, planes_[p], noise_, errorLines_[p].data(), at, in[pipelinePlane],
                    out[pipelinePlane], width);
    } else {
      diffuse<false>(reverse, doubleWidth_, planes_[p], noise_, errorLines_[p].data(), at, in[pipelinePlane],
                     out[pipelinePlane], width);
    }
  }
  const int outPixels = width << (doubleWidth_ ? 1 : 0);
  // The column moves with the direction: 600 pixels forward from 0 end at 600 & 255 = 88, and the
  // reverse line after it starts at 88 and comes back to 0.
  lead.noiseColumn = (lead.noiseColumn + (reverse ? -outPixels : outPixels)) & 255;
  lead.noiseRow = (lead.noiseRow + 1) & 255;
  lead.phase = phase + kTableErrline[phase];
  lead.lineCounter += 1;
  return true;
}

}  // namespace vemra::pipeline

// Exported C functions. BH13v2 and BH13v4 share the state; the writer's name
// chooses the kernel.
using vemra::pipeline::Bh13Kernel;
using vemra::pipeline::Bh13State;

namespace {

// The cast checks nothing: the pointer has to come from one of the Open functions and must not
// have been closed.
Bh13State* asState(void* state) { return static_cast<Bh13State*>(state); }

int32_t resetState(void* state) {
  if (!state) return QO_BIN_RESET_NO_STATE;
  asState(state)->reset();
  return 0;
}

// The unique_ptr takes the state back and deletes it on return. Null is accepted, and the handle
// is invalid afterwards.
int32_t closeState(void* state) {
  std::unique_ptr<Bh13State> owned(asState(state));
  return 0;
}

// A null state and a line that write refuses give the same code, so the caller cannot tell them
// apart by it.
int32_t writeLine(void* state, std::span<const int> planes, Bh13Kernel colour, Bh13Kernel white, uint16_t** in,
                  uint8_t** out, int width) {
  if (!state || !asState(state)->write(planes, colour, white, in, out, width)) return QO_BIN_LINE_MISFIT;
  return 0;
}

constexpr Bh13Kernel kTwo = Bh13Kernel::TwoLevel;
constexpr Bh13Kernel kFour = Bh13Kernel::FourLevel;

}  // namespace

extern "C" {

// The caller owns the returned state and must pass it to a Close function; null means that opening
// failed. The unnamed parameters are ignored.
VEMRA_API void* OpenErrdiff_BH13v2(signed char tableFileFlag, char* tableFilePath, RESOLUTION, int doubleWidth,
                                   int, int width, int, int, LAYER_INFO*) {
  return Bh13State::open(vemra::pipeline::kKeyBh13v2, tableFileFlag != 0, tableFilePath ? tableFilePath : "",
                         width, doubleWidth != 0)
      .release();
}
VEMRA_API void* OpenErrdiff_BH13v4(signed char tableFileFlag, char* tableFilePath, RESOLUTION resolution,
                                   int doubleWidth, int whitePresent, int width, int, int, LAYER_INFO*) {
  // Resolution and white ink matter only here, where they pick the threshold table; the state does
  // not keep them.
  return Bh13State::open(Bh13State::fourLevelKey(resolution.horizontal, whitePresent != 0), tableFileFlag != 0,
                         tableFilePath ? tableFilePath : "", width, doubleWidth != 0)
      .release();
}
VEMRA_API int32_t ResetErrdiff_BH13v2(void* state) { return resetState(state); }
VEMRA_API int32_t ResetErrdiff_BH13v4(void* state) { return resetState(state); }
VEMRA_API int32_t CloseErrdiff_BH13v2(void* state) { return closeState(state); }
VEMRA_API int32_t CloseErrdiff_BH13v4(void* state) { return closeState(state); }

VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_CMYKW(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Cmykw, kTwo, kTwo, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_CMYK(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Cmyk, kTwo, kTwo, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_KC(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Kc, kTwo, kTwo, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_MY(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13My, kTwo, kTwo, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_W(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13W, kTwo, kTwo, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_CMYKW(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Cmykw, kFour, kFour, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_CMYK(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Cmyk, kFour, kFour, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_KC(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Kc, kFour, kFour, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_MY(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13My, kFour, kFour, in, out, width);
}
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_W(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13W, kFour, kFour, in, out, width);
}
// The output sizes differ by plane: at 1000 output pixels a colour plane fills 250 bytes and the
// white plane 125.
VEMRA_API int32_t WriteErrdiff_From_BH13v4v2_InFF00_CMYKW(void* s, uint16_t** in, uint8_t** out, int width) {
  return writeLine(s, vemra::pipeline::kBh13Cmykw, kFour, kTwo, in, out, width);
}

}  // extern "C"
