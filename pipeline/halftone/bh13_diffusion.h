// BH13 multi-level error diffusion: an error filter over three interleaved
// lines, a threshold modulated by per-plane 256 x 256 noise tables, and
// per-plane levels from a halftone table. One state (`_DEVDATA`) serves the
// four-level and the two-level kernel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pipeline/halftone/halftone_table_file.h"

namespace vemra::pipeline {

// Internal planes K, C, M, Y, W (0..4); the pipeline planes they stand for.
inline constexpr int kBh13Planes = 5;
inline constexpr std::array<int, kBh13Planes> kPipelinePlaneOfBh13 = {0, 2, 3, 1, 4};

// Per-plane record (`_EDDATA`).
struct EdPlane {
  PlaneLevels levels{};             // t1..t8 of the plane's table line
  std::vector<std::uint8_t> mask;   // 256 x 256, 0..255, in the plane's orientation
  std::vector<std::int16_t> noise;  // 256 x 256, -256..255, in the plane's orientation
  int phase = 0;                    // which of the three interleaved lines is current (0..2)
  int lineCounter = 0;              // even: left to right, odd: right to left
  int noiseColumn = 0;
  int noiseRow = 0;
};

enum class Bh13Kernel { TwoLevel, FourLevel };

// The BH13 state of one job.
class Bh13State {
 public:
  // Loads the level table by key (see halftone_table_file.h); null when the
  // table cannot be loaded, a size is bad or memory runs out.
  static std::unique_ptr<Bh13State> open(int tableKey, bool tableFileFlag, const std::string& tableFilePath,
                                         int width, bool doubleWidth);
  // Key of the BH13v4 table for a resolution code and the white-present flag.
  static int fourLevelKey(int horizontalResolution, bool whitePresent);

  // Phase and line counter of the given internal planes back to 0 (errors,
  // noise positions and tables are kept).
  void resetPlanes(std::span<const int> planes);
  void reset();

  // One line of the given internal planes; the first plane's phase, line
  // counter and noise position serve all of them and only its record moves
  // on. The white plane (4) runs `whiteKernel`, the others `colourKernel`.
  // Input and output rows are indexed by pipeline plane. False (and nothing
  // written) when the width exceeds the state's or a row is missing.
  bool write(std::span<const int> planes, Bh13Kernel colourKernel, Bh13Kernel whiteKernel,
             const std::uint16_t* const* in, std::uint8_t* const* out, int width);

  const EdPlane& plane(int p) const { return planes_[p]; }
  const NoiseParams& noise() const { return noise_; }
  const std::vector<std::int16_t>& errorLine(int p) const { return errorLines_[p]; }
  int width() const { return width_; }
  bool doubleWidth() const { return doubleWidth_; }

 private:
  Bh13State(int width, bool doubleWidth) : width_(width), doubleWidth_(doubleWidth) {}

  std::array<EdPlane, kBh13Planes> planes_;
  NoiseParams noise_{};
  std::array<std::vector<std::int16_t>, kBh13Planes> errorLines_;
  bool tableLoaded_ = false;
  int width_;
  bool doubleWidth_;
};

// Writer plane sets (internal planes).
inline constexpr std::array<int, 5> kBh13Cmykw = {0, 1, 2, 3, 4};
inline constexpr std::array<int, 4> kBh13Cmyk = {0, 1, 2, 3};
inline constexpr std::array<int, 2> kBh13Kc = {0, 1};
inline constexpr std::array<int, 2> kBh13My = {2, 3};
inline constexpr std::array<int, 1> kBh13W = {4};

}  // namespace vemra::pipeline
