// The halftoning handle of a print job (`_BINARIZATION_PARAM`): the chosen
// method with its state, and the dispatch of a line, or of one plane group of
// a line, to the method's writers. The group calls of one handle may run on
// as many threads at once as there are groups (three), and a band's tasks on
// a page's threads: each touches only its own group's (or plane's) state and
// flag.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "pipeline/halftone/bh13_diffusion.h"
#include "pipeline/halftone/morvik_diffusion.h"
#include "pipeline/halftone/ordered_dither.h"
#include "platform/parallel_tasks.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {

// Which planes a line call covers.
enum class PlaneScope {
  All,     // `QOBinarization`
  First,   // `QOBinarization_KY`: K+Y, or K+C for the BH13 types
  Second,  // `QOBinarization_CM`: C+M, or M+Y for the BH13 types
  White,   // `QOBinarization_W`
};

// Settings of an open call.
struct BinarizationSettings {
  int type = BINARIZATION_VARIABLE;
  int horizontalResolution = 0;   // `RESOLUTION` across: 0 = 600 dpi, 3 = 1200 dpi
  bool widthKeep = false;         // keeps one output pixel per input pixel at 1200 dpi
  int width = 0;                  // input pixels per line
  bool whiteOn = false;           // states for 5 planes (else 4)
  bool tableFileFlag = false;     // BH13v2 reads its table from tableFilePath
  std::string tableFilePath;
  std::span<const LAYER_INFO> layers;
};

class BinarizationHandle {
 public:
  // Null when the method state cannot be made or the type is unknown.
  static std::unique_ptr<BinarizationHandle> open(const BinarizationSettings& settings);

  // Halftones the planes of `scope` of one line (see vemra/halftoning.h for codes).
  int32_t line(PlaneScope scope, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int lineNumber);
  // Halftones a band: the planes of `groups` of out[q] from in[q] for q in
  // [0, count), line q numbered lineNumbers[q], spread over `threads` (a
  // page's pool, or a count of threads started for the call); blank lines
  // are passed over (no reset). The error diffusion runs
  // each plane as a task of its own, with the table starts drawn beforehand in
  // line order; the other methods run a task per group. The lines come out
  // the same for any number of threads.
  int32_t band(std::span<const PlaneScope> groups, _LINE_ORDERING_DATA* const* in, _LINE_ORDERING_DATA* const* out,
               const int* lineNumbers, int count, platform::TaskThreads threads);
  // Resets the method state unless every group is already in its reset state.
  int32_t reset();

  int type() const { return type_; }
  bool doubleWidth() const { return doubleWidth_; }
  bool colourPresent() const { return colourPresent_; }
  bool whitePresent() const { return whitePresent_; }
  bool resetDone(PlaneScope group) const { return resetDone_[groupIndex(group)].load(std::memory_order_relaxed); }
  // Bits per output pixel of a plane, and output pixels per input pixel.
  int bitsPerPixel(int plane) const;
  int outputPixels(int width) const;

 private:
  using MethodState = std::variant<std::monostate, std::unique_ptr<DitherParam>, std::unique_ptr<ErrdiffState>,
                                   std::unique_ptr<Bh13State>>;

  BinarizationHandle() = default;
  static int groupIndex(PlaneScope group) { return group == PlaneScope::First ? 0 : group == PlaneScope::Second ? 1 : 2; }
  void resetScope(PlaneScope scope);
  bool fits(PlaneScope scope, const _LINE_ORDERING_DATA* in, const _LINE_ORDERING_DATA* out) const;
  int32_t run(PlaneScope scope, uint16_t* const* in, uint8_t* const* out, int width, int lineNumber);
  int32_t diffusionBand(ErrdiffState& state, std::span<const PlaneScope> groups, _LINE_ORDERING_DATA* const* in,
                        _LINE_ORDERING_DATA* const* out, int count, platform::TaskThreads threads);

  int type_ = 0;
  int horizontalResolution_ = 0;
  bool doubleWidth_ = false;
  bool colourPresent_ = false;
  bool whitePresent_ = false;
  int width_ = 0;
  MethodState state_;
  // Reset-done flag of each group (first colour group, second colour group,
  // white): set by a reset, cleared by a halftoned line of that group.
  std::array<std::atomic<bool>, 3> resetDone_{};
};

}  // namespace vemra::pipeline
