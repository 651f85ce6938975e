// Morvik and Variable error diffusion: two bi-level families sharing a
// two-row error buffer per plane, serpentine line order, a walk through the
// threshold table from a random start, and three random streams per state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline/halftone/random_streams.h"

namespace vemra::pipeline {

enum class ErrdiffFamily { Morvik, Variable };

// Per-plane record (`errdiff_f_st_tag`).
struct ErrdiffPlane {
  std::vector<std::int32_t> errors;  // two rows interleaved; 16 fraction bits, full ink 0xFF0000
  int currentRow = 4;                // slot of the row being written
  int previousRow = 5;               // slot of the row above
  int direction = 1;                 // serpentine flag, flipped every line
  int secondFlag = 1;
  int zeroIndex = 0;                 // Morvik's walk through the start errors on empty pixels
};

// State of one family for one job: plane records, random streams, width.
class ErrdiffState {
 public:
  // At most this many planes per state.
  static constexpr int kMaxPlanes = 10;

  // Null when the sizes are out of range or memory runs out.
  static std::unique_ptr<ErrdiffState> open(ErrdiffFamily family, int width, int planeCount, bool doubleWidth);

  // Start pattern, direction flags, row slots and zero index back to their
  // start values for planes [first, last); the seeds run on.
  void resetPlanes(int first, int last);
  void reset() { resetPlanes(0, planeCount()); }

  // Halftones planes [first, last) of one line from the given stream, each
  // plane advancing the stream once. Input: 16-bit rows of `width` samples
  // (full 0xFF00); output: rows of 1 bit per output pixel. False (and nothing
  // written) when the width exceeds the state's or a plane is missing.
  bool writePlanes(int first, int last, StreamId stream, const std::uint16_t* const* in,
                   std::uint8_t* const* out, int width);
  // One line of one plane from a table start drawn beforehand, in the order
  // writePlanes draws them: planes of a line can then run side by side.
  // Width, plane and rows are the caller's to check.
  void writePlane(int plane, int tableStart, const std::uint16_t* in, std::uint8_t* out, int width) {
    writeOne(plane, tableStart, doubleWidth_, in, out, width);
  }
  // Every plane with the single-width kernels and a threshold index of 0 at
  // the start of each line (`WriteErrdiff_From2_*_InFF00`); stream 0 advances
  // once per plane.
  bool writeAllFromIndexZero(const std::uint16_t* const* in, std::uint8_t* const* out, int width);

  // Several lines of planes [0, planeCount) by the Morvik rules whatever the
  // family (`WriteErrdiff_From2_*` and `*_In16bit`): plane p's input holds
  // `lines` rows of `width` samples one after another, full ink `full` (255 or
  // 0xFFFF); each output row, `stride` bytes apart, is filled as big-endian
  // 32-bit words, the last word's unused bits 0. Stream 0 gives each line's
  // threshold start. False (nothing written) when the arguments do not fit.
  template <typename Sample>
  bool writeLinesMorvik(int planeCount, const Sample* const* in, std::uint8_t* const* out, int width, int stride,
                        int lines);

  ErrdiffFamily family() const { return family_; }
  int planeCount() const { return static_cast<int>(planes_.size()); }
  int width() const { return width_; }
  bool doubleWidth() const { return doubleWidth_; }
  const ErrdiffPlane& plane(int p) const { return planes_[p]; }
  RandomStreams& streams() { return streams_; }

 private:
  ErrdiffState(ErrdiffFamily family, int width, bool doubleWidth)
      : family_(family), width_(width), doubleWidth_(doubleWidth) {}
  void fillStartPattern(ErrdiffPlane& p) const;
  void writeOne(int plane, int tableStart, bool doubleKernel, const std::uint16_t* in, std::uint8_t* out,
                int width);

  ErrdiffFamily family_;
  int width_;
  bool doubleWidth_;
  std::vector<ErrdiffPlane> planes_;
  RandomStreams streams_;
};

// Plane number of the white plane in the pipeline's plane order.
inline constexpr int kWhitePlane = 4;

}  // namespace vemra::pipeline
