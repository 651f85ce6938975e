// The line maker: colour conversion and halftoning of a band spread over the
// job's threads, the choke ring with its delay of radius lines, the per-line
// paths and the rest lines that flush the ring at page end.
#include "pipeline/page/line_maker.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "pipeline/colour/colour_match.h"
#include "pipeline/halftone/halftoning.h"
#include "pipeline/page/layer_plan.h"
#include "pipeline/colour/rgb_to_ink.h"
#include "vemra/choke.h"
#include "vemra/halftoning.h"
#include "vemra/page_pipeline.h"

namespace vemra::pipeline {

// The value is twice the average number of output lines per input line, so 900 dpi can be held as
// a whole number. Codes other than 0 and 4 count as 1200 dpi here, as they do in outputsOf.
int lineFactor(std::int32_t verticalCode) {
  switch (verticalCode) {
    case 0: return 2;
    case 4: return 3;
    default: return 4;
  }
}

namespace {

// Output lines that input line i of a band yields: one at 600 dpi, two at 1200
// dpi, and at 900 dpi one for even and two for odd lines of the band.
int outputsOf(int i, std::int32_t verticalCode) {
  // At 900 dpi the parity is that of the index within the band, so it starts again at each band. A
  // band of 5 lines gives 1 + 2 + 1 + 2 + 1 = 7, which agrees with halftonedLines: 5 * 3 / 2 = 7.
  if (verticalCode == 0) return 1;
  if (verticalCode == 4) return (i % 2 == 0) ? 1 : 2;
  return 2;
}

}  // namespace

// The stages the maker owns, each closed by its own close function.
struct LineMaker::Stages {
  ColorMatchHandle colourMatch;
  RgbToInkHandle rgbToInk;
  // The value -1, not null, marks a halftoning stage that is not open. open, close and the
  // destructor all test for it.
  void* halftoning = reinterpret_cast<void*>(-1);
  std::optional<LineRecords> cmykInput;  // the per-line CMYK path's converted line
  std::vector<std::uint8_t> greyRow;      // a grey job's line on the per-line path

  // Covers a maker dropped without close, such as one abandoned halfway through open. close puts
  // the handle back to -1, so the stage is not closed twice.
  ~Stages() {
    if (halftoning != reinterpret_cast<void*>(-1)) CloseQOBinarizationParam(halftoning);
  }
};

// The constructor and destructor are defined here because Stages is complete only in this file,
// and the unique_ptr that holds it needs the full type to delete it.
LineMaker::LineMaker() = default;
LineMaker::~LineMaker() = default;

// The maker is owned by a unique_ptr from the start, so each early return also gives up the stages
// opened so far. An exception other than the ring's bad_alloc passes to the caller.
std::unique_ptr<LineMaker> LineMaker::open(int width, int convertedWidth, int spare, int lineBytes, int layerCount,
                                           const LAYER_INFO* layers, const OUTPUT_INFO& output,
                                           const PRINT_INFO& print, int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  err = 0;
  std::unique_ptr<LineMaker> maker(new LineMaker());
  LineMaker& m = *maker;
  m.pageWidth_ = width;
  m.convertedWidth_ = convertedWidth;
  m.spare_ = spare;
  m.lineBytes_ = lineBytes;
  m.vertical_ = output.resolution.vertical;
  m.stages_ = std::make_unique<Stages>();

  // A grey white source is converted as white type 1 from greyed RGB.
  OUTPUT_INFO colourOutput = output;
  // Only the copy is changed. Colour matching and the RGB-to-ink conversion get type 1, while
  // halftoning and the choke take their settings from the caller's output.
  if (output.white.whiteOn && output.white.whiteType == 3) {
    m.grey_ = true;
    colourOutput.white.whiteType = 1;
  }
  m.stages_->colourMatch = OpenQOColorMatchParam(width, m.grey_, &err, spare, colourOutput);
  if (!m.stages_->colourMatch) return nullptr;

  const bool whiteOn = output.white.whiteOn != 0;
  m.planes_ = whiteOn ? 5 : 4;
  const auto radiusOutOfRange = [](std::int32_t r) { return r < 0 || r > CutWhiteOutline2::kMaxRadius; };
  // Checked before the ring is sized, so that 2 * r + 1 stays within the bound set by kMaxRadius.
  // The radii are not looked at here when white is off.
  if (whiteOn && (radiusOutOfRange(output.white.xRadius) || radiusOutOfRange(output.white.yRadius))) {
    err = QO_CUT_NO_NEIGHBOURHOOD;
    return nullptr;
  }
  if (whiteOn && (output.white.xRadius > 0 || output.white.yRadius != 0)) {
    const int r = std::max(output.white.xRadius, output.white.yRadius);
    m.ringSize_ = 2 * r + 1;
    m.readIndex_ = -(r + 1);
  }

  // The halftoning stage takes a pointer to non-const layers, so it is given a copy, or null when
  // there are none.
  std::vector<LAYER_INFO> layerCopy(layers, layers + std::max(0, layerCount));
  char noPath[1] = {0};
  m.stages_->halftoning = OpenQOBinarizationParam(
      static_cast<BINARIZATION_TYPE>(output.binarizationType), output.resolution, 0, convertedWidth,
      static_cast<signed char>(whiteOn), 0, 0, noPath, layerCount, layerCopy.empty() ? nullptr : layerCopy.data(),
      &err);
  if (m.stages_->halftoning == reinterpret_cast<void*>(-1)) return nullptr;

  try {
    // The ring holds lines at the converted width, before halftoning; the output record below
    // holds one halftoned line of lineBytes.
    m.ring_.emplace(m.ringSize_, convertedWidth, m.planes_, true);
  } catch (const std::bad_alloc&) {
    err = QO_MAKER_RING_ALLOCATION;
    return nullptr;
  }
  m.output_.emplace(1, lineBytes, m.planes_, false);

  m.stages_->rgbToInk = OpenQO_RGB8toCMYK16Param(&err, colourOutput, print);
  if (!m.stages_->rgbToInk) return nullptr;
  m.choke_ = CutWhiteOutline2::Create(output.white, convertedWidth);

  // Ink 1 prints white only, so blockBin leaves out the colour planes for it.
  m.colour_ = print.ink != 1;
  m.white_ = whiteOn;
  return maker;
}

// Both stages are closed even if the first reports an error, and the halftoning result takes
// precedence. The choke and the ring go later, with the maker itself.
int LineMaker::close() {
  int halftoneResult = 0;
  if (stages_->halftoning != reinterpret_cast<void*>(-1)) {
    halftoneResult = CloseQOBinarizationParam(stages_->halftoning);
    stages_->halftoning = reinterpret_cast<void*>(-1);
  }
  const int colourResult = CloseQOColorMatchParam(stages_->colourMatch);
  CloseQO_RGB8toCMYK16Param(stages_->rgbToInk);
  if (halftoneResult < 0) return halftoneResult;
  return colourResult < 0 ? colourResult : 0;
}

// Acts on the halftoning stage alone; the ring indices and the output counter keep their values.
int LineMaker::reset() { return QOResetBinarizationParam(stages_->halftoning); }

platform::TaskPool& LineMaker::pool() {
  if (pool_ == nullptr) {
    // Made at the first call that finds no pool set. pool_ then points to it, so later calls reuse
    // the same threads.
    ownPool_ = std::make_unique<platform::TaskPool>(platform::defaultThreads());
    pool_ = ownPool_.get();
  }
  return *pool_;
}

int LineMaker::convertLine(const std::uint8_t* rgb, const std::uint8_t* alpha, int lineNumber,
                           _LINE_ORDERING_DATA& out, int colourFlag, int slot) {
  ColorMatchParam* colourMatch = stages_->colourMatch.get();
  // The transparency colour is taken from the caller's row, so this has to come before rgb is
  // pointed at the greyed copy.
  if (const int r = QOSetRGBData_ForTransColor(colourMatch, rgb, slot); r < 0) return r;
  if (grey_) {
    // The caller's row stays as it is; the grey goes into the maker's own.
    std::vector<std::uint8_t>& grey = stages_->greyRow;
    grey.resize(static_cast<std::size_t>(pageWidth_) * 3);
    for (std::size_t x = 0; x < grey.size(); x += 3) {
      // The weights add up to 10, so white stays 255 and the result fits a byte. For example 200,
      // 100, 50 gives (600 + 600 + 50) / 10 = 125.
      grey[x] = grey[x + 1] = grey[x + 2] = static_cast<std::uint8_t>((3 * rgb[x] + 6 * rgb[x + 1] + rgb[x + 2]) / 10);
    }
    rgb = grey.data();
  }
  // Ring slots are reused, so a blank mark left by an earlier line has to be cleared.
  out.BNULL = 0;
  return QO_RGB8toCMYK16(stages_->rgbToInk.get(), rgb, alpha, pageWidth_, &out, 0, lineNumber, colourFlag != 0,
                         colourMatch, slot);
}

int LineMaker::blockCmyk(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines,
                         _LINE_ORDERING_DATA* out, int colourFlag) {
  // The lines are numbered as int, up to the one after the band's last.
  if (lines > 0 && firstLine > std::numeric_limits<int>::max() - lines) return QO_STAGE_BAND_LINES;
  return QOMake_N_BlockData_CMYK(stages_->rgbToInk.get(), stages_->colourMatch.get(), rgb, alpha, pageWidth_, out,
                                 lines, firstLine, grey_, colourFlag != 0, pool());
}

// The read index counts up from its negative start and wraps only once it is in the ring. From
// then on it stays radius + 1 slots behind the write index, counted round the ring.
void LineMaker::advance() {
  if (++writeIndex_ == ringSize_) writeIndex_ = 0;
  if (++readIndex_ == ringSize_) readIndex_ = 0;
}

int LineMaker::blockCut(_LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int lines) {
  for (int i = 0; i < lines; ++i) {
    _LINE_ORDERING_DATA& slot = (*ring_)[writeIndex_];
    if (in[i].BNULL) {
      // A blank line still takes a slot and a step of the choke, which keeps the delay constant.
      // Only the flag is set; the slot's old plane data is not cleared.
      slot.BNULL = 1;
      choke_->AddLine(nullptr);
    } else {
      const int result = QOCopyLineOrderingData(&slot, &in[i]);
      if (result < 0) return result;
      slot.BNULL = 0;
      choke_->AddLine(&slot);
    }
    advance();
    if (readIndex_ < 0) {
      // No line has come through the delay yet. The record is marked blank as well as invalid, so
      // blockBin does not count it.
      out[i].BNULL = 1;
      out[i].Invalid = 1;
      continue;
    }
    _LINE_ORDERING_DATA& ready = (*ring_)[readIndex_];
    choke_->Cut(&ready);
    const int result = QOCopyLineOrderingData(&out[i], &ready);
    if (result < 0) return result;
    out[i].Invalid = 0;
  }
  return 0;
}

// out needs room for halftonedLines(lines, resolution.vertical) records. The resolution is the
// caller's argument, not the one given to open.
int LineMaker::blockBin(_LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int lines, RESOLUTION resolution) {
  std::vector<PlaneScope> groups;
  if (colour_) groups = {PlaneScope::First, PlaneScope::Second};
  if (white_) groups.push_back(PlaneScope::White);
  // Each output line with its input line, its flags and its number: the
  // halftoned lines are counted on from the maker's counter.
  std::vector<_LINE_ORDERING_DATA*> from, to;
  std::vector<int> numbers;
  int q = 0;
  for (int i = 0; i < lines; ++i) {
    for (int k = 0; k < outputsOf(i, resolution.vertical); ++k, ++q) {
      // The flags are set before any halftoning, so they are right even when there is no plane
      // group and the function returns early.
      out[q].Invalid = in[i].Invalid;
      out[q].BNULL = in[i].BNULL;
      from.push_back(&in[i]);
      to.push_back(&out[q]);
      numbers.push_back(static_cast<int>(outputCounter_));
      // Blank lines get a number but do not use it up. At 900 dpi with the counter at 10 and the
      // second of three lines blank, the outputs are numbered 10, 11, 11, 11 and the counter ends
      // at 12.
      if (!in[i].BNULL && !groups.empty()) ++outputCounter_;
    }
  }
  if (groups.empty()) return 0;
  auto* handle = static_cast<BinarizationHandle*>(stages_->halftoning);
  return handle->band(groups, from.data(), to.data(), numbers.data(), q, pool());
}

// Returns 0 with *produced at 0 while the choke holds the line back. If the conversion fails, the
// ring has not moved and the next call writes the same slot.
int LineMaker::lineData(const std::uint8_t* rgb, const std::uint8_t* alpha, std::int8_t* produced, int lineNumber,
                        int colourFlag) {
  if (produced != nullptr) *produced = 0;
  _LINE_ORDERING_DATA& slot = (*ring_)[writeIndex_];
  if (rgb != nullptr) {
    const int result = convertLine(rgb, alpha, lineNumber, slot, colourFlag, 0);
    if (result < 0) return result;
    choke_->AddLine(&slot);
  } else {
    slot.BNULL = 1;
    choke_->AddLine(nullptr);
  }
  advance();
  if (readIndex_ < 0) return 0;
  _LINE_ORDERING_DATA& ready = (*ring_)[readIndex_];
  choke_->Cut(&ready);
  // One output line is made per call at any resolution. The counter moves on for blank lines too,
  // unlike in blockBin.
  const int result = QOBinarization(stages_->halftoning, &ready, output_->get(), static_cast<int>(outputCounter_++));
  if (result < 0) return result;
  outputValid_ = true;
  if (produced != nullptr) *produced = 1;
  return 0;
}

// Skips the ring and the choke, so a line comes out in the same call. It is halftoned under the
// caller's line number and leaves the output counter alone.
int LineMaker::lineDataCmykInput(const std::uint8_t* cmyk, int lineNumber, int /*lines*/, std::int8_t* produced) {
  if (produced != nullptr) *produced = 0;
  if (!stages_->cmykInput) stages_->cmykInput.emplace(1, convertedWidth_, planes_, true);
  _LINE_ORDERING_DATA& line = (*stages_->cmykInput)[0];
  int result = QOColorMatch_CMYKInput(stages_->colourMatch.get(), cmyk, pageWidth_, &line, 0, false);
  if (result < 0) return result;
  result = QOBinarization(stages_->halftoning, &line, output_->get(), lineNumber);
  if (result < 0) return result;
  outputValid_ = true;
  if (produced != nullptr) *produced = 1;
  return 0;
}

int LineMaker::setRestFlag(std::int8_t* done) {
  // As many lines as the choke's radius are still held back. This has to run before restLine,
  // since restCount_ starts at -1 and restLine refuses to step until it is above 0.
  restCount_ = (ringSize_ - 1) / 2;
  if (done != nullptr) *done = restCount_ == 0 ? 1 : 0;
  return 0;
}

int LineMaker::restLine(std::int8_t* done) {
  if (restCount_ <= 0) return QO_MAKER_NO_REST_LINE;
  // Blank lines stand in for those below the page, so the last real lines can be cut. Nothing is
  // written to the ring, so only the read index moves. For a one-line page with radius 2, the
  // first step takes it from -2 to -1 and the second to 0, where the line is.
  choke_->AddLine(nullptr);
  if (++readIndex_ == ringSize_) readIndex_ = 0;
  if (readIndex_ >= 0) choke_->Cut(&(*ring_)[readIndex_]);
  --restCount_;
  if (done != nullptr) *done = restCount_ == 0 ? 1 : 0;
  return 0;
}

// Halftones the line that the restLine call just before it made ready, so the two are called in
// turn until *done is 1. A return of 0 does not mean there is a line; outputValid tells.
int LineMaker::restLineBin() {
  // A rest step before the page's first line (a page shorter than the delay)
  // has no line to give.
  outputValid_ = false;
  if (readIndex_ < 0) return 0;
  const int result =
      QOBinarization(stages_->halftoning, &(*ring_)[readIndex_], output_->get(), static_cast<int>(outputCounter_++));
  if (result < 0) return result;
  outputValid_ = true;
  return 0;
}

}  // namespace vemra::pipeline

// The exported line-maker functions: a thin C layer that turns a failure to get
// memory or a thread into a code instead of letting it cross the C boundary.
namespace {

using vemra::pipeline::LineMaker;

void* const kFailedHandle = reinterpret_cast<void*>(-1);

// Null and the failed-open value both count as no maker; any other value is taken as a live
// LineMaker.
LineMaker* maker(void* handle) {
  return handle == nullptr || handle == kFailedHandle ? nullptr : static_cast<LineMaker*>(handle);
}

// Each exported function passes its own code for a missing maker, while an exception from the step
// gives the same code for all of them.
template <typename Step>
int32_t guarded(void* handle, int32_t noMaker, Step step) {
  LineMaker* m = maker(handle);
  if (m == nullptr) return noMaker;
  try {
    return step(*m);
  } catch (const std::exception&) {
    return QO_STAGE_PROCESSING_FAILED;
  }
}

}  // namespace

extern "C" {

VEMRA_API void* OpenQOMakeNLineParam(int32_t width, int32_t convertedWidth, int32_t spare, int32_t lineBytes,
                                     int32_t layerCount, LAYER_INFO* layers, OUTPUT_INFO output, PRINT_INFO print,
                                     int32_t* error) {
  int err = 0;
  try {
    // The count is checked here because open copies the layers without a check on the pointer or
    // an upper limit.
    if (layerCount < 0 || layerCount > vemra::pipeline::kMaxLayers || (layerCount > 0 && layers == nullptr)) {
      err = QO_MAKER_NO_MAKER;
    } else if (auto m = LineMaker::open(width, convertedWidth, spare, lineBytes, layerCount, layers, output, print,
                                        &err)) {
      if (error != nullptr) *error = err;
      return m.release();
    }
  } catch (const std::exception&) {
    err = QO_STAGE_PROCESSING_FAILED;
  }
  // A failure that left no negative code is reported as QO_MAKER_NO_MAKER.
  if (error != nullptr) *error = err < 0 ? err : QO_MAKER_NO_MAKER;
  return kFailedHandle;
}

VEMRA_API int32_t CloseQOMakeNLineParam(void* handle) {
  LineMaker* m = maker(handle);
  if (m == nullptr) return QO_MAKER_CLOSE_NO_MAKER;
  // Takes back the ownership released by the open function, so the maker is deleted whatever close
  // returns. The handle must not be used afterwards.
  std::unique_ptr<LineMaker> owned(m);
  return owned->close();
}

VEMRA_API int32_t QOResetMakeNLineParam(void* handle) {
  // A missing maker gives 0 here, so resetting without one is not an error.
  return guarded(handle, 0, [](LineMaker& m) { return m.reset(); });
}

VEMRA_API int32_t QOMake_N_BlockData_CMYK(void* handle, const uint8_t* rgb, const uint8_t* alpha, int32_t firstLine,
                                          int32_t lines, _LINE_ORDERING_DATA* out, int32_t colourFlag) {
  return guarded(handle, QO_MAKER_NO_MAKER,
                 [&](LineMaker& m) { return m.blockCmyk(rgb, alpha, firstLine, lines, out, colourFlag); });
}

VEMRA_API int32_t QOMake_N_BlockData_Cut(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                                         int32_t lines) {
  return guarded(handle, QO_MAKER_NO_MAKER, [&](LineMaker& m) { return m.blockCut(in, out, lines); });
}

VEMRA_API int32_t QOMake_N_BlockData_Bin(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                                         int32_t lines, RESOLUTION resolution) {
  return guarded(handle, QO_MAKER_NO_MAKER, [&](LineMaker& m) { return m.blockBin(in, out, lines, resolution); });
}

VEMRA_API int32_t QOMake_N_LineData(void* handle, const uint8_t* rgb, const uint8_t* alpha, int8_t* produced,
                                    int32_t lineNumber, int32_t colourFlag) {
  return guarded(handle, QO_MAKER_NO_MAKER,
                 [&](LineMaker& m) { return m.lineData(rgb, alpha, produced, lineNumber, colourFlag); });
}

VEMRA_API int32_t QOMake_N_LineData_CMYKInput(void* handle, const uint8_t* cmyk, int32_t lineNumber, int32_t lines,
                                              int8_t* produced) {
  return guarded(handle, QO_MAKER_CMYK_NO_MAKER,
                 [&](LineMaker& m) { return m.lineDataCmykInput(cmyk, lineNumber, lines, produced); });
}

VEMRA_API int32_t SetMakeRestDataFlag(void* handle, int8_t* done) {
  return guarded(handle, QO_MAKER_REST_FLAG_NO_MAKER, [&](LineMaker& m) { return m.setRestFlag(done); });
}

VEMRA_API int32_t MakeRestLine(void* handle, int8_t* done) {
  return guarded(handle, QO_MAKER_REST_NO_MAKER, [&](LineMaker& m) { return m.restLine(done); });
}

VEMRA_API int32_t MakeRestLine_Bin(void* handle) {
  return guarded(handle, QO_MAKER_REST_NO_MAKER, [](LineMaker& m) { return m.restLineBin(); });
}

// The record belongs to the maker and is reused for each line, so its contents must be used before
// the next line is made and before the maker is closed.
VEMRA_API _LINE_ORDERING_DATA* QOGetNLineData(void* handle) {
  LineMaker* m = maker(handle);
  return m == nullptr ? nullptr : m->outputLine();
}

}  // extern "C"
