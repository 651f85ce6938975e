// The print-time estimate: header values, then each layer's scans and waits.
#include "printfile/print_time.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vemra::printfile {

namespace {

constexpr int kPauseAt = 2;         // in the 0x2C record
constexpr int kResolutionAt = 8;    // vertical dpi in the graphic start
constexpr std::uint32_t kPixelsPerInch = 600;

// Carriage geometry by resolution: the lines a layer of colour and white
// needs before it prints in one sweep, and the lines each kind of layer adds.
struct ResolutionRow {
  std::uint16_t dpi;             // 0 for any other resolution
  std::uint32_t singleFrom;      // colour and white from this many lines on: N + singleFrom - 1
  std::uint32_t doubleHighFrom;  // below singleFrom: 2N + doubleHigh from here on, else 2N + doubleLow
  std::uint32_t doubleHigh, doubleLow;
  std::uint32_t added;           // any other layer: N + added
  std::uint32_t extraScans, extraPaused;
};
constexpr std::array<ResolutionRow, 3> kResolutions = {{
    {900, 5140, 3880, 1260, 2520, 1260, 1, 2},
    {1200, 6853, 5173, 1680, 3360, 1680, 2, 3},
    {0, 3427, 2587, 840, 1680, 840, 1, 2},
}};

const ResolutionRow& rowFor(std::uint16_t dpi) {
  for (const auto& row : kResolutions) {
    if (row.dpi == dpi) return row;
  }
  return kResolutions.back();
}

// Lines the head covers in one scan.
std::uint32_t linesPerScan(const CPrintTime::Layer& layer) {
  if (layer.doublePrint && layer.colour) return 336;
  if (!layer.white) return 420;
  switch (layer.whiteKind) {
    case 8:
    case 11:
      return 288;
    case 9:
    case 12:
      return 240;
    default:
      return 336;
  }
}

// Seconds of one scan on a platen of the given width, turnarounds included.
constexpr double kInchesPerSecond = 16.65;
constexpr double kScanOverhead = 0.15 + 0.15 + 0.3;

}  // namespace

std::uint32_t CPrintTime::Scans(const Layer& layer, bool pause) {
  const ResolutionRow& row = rowFor(layer.resolution);
  const std::uint32_t n = layer.lines;
  std::uint32_t lines = n + row.added;
  bool extra = true;
  if (layer.colour && layer.white) {
    if (n >= row.singleFrom) {
      lines = n + row.singleFrom - 1;
    } else {
      lines = 2 * n + (n >= row.doubleHighFrom ? row.doubleHigh : row.doubleLow);
      extra = false;
    }
  }
  const std::uint32_t perScan = linesPerScan(layer);
  std::uint32_t scans = (lines + perScan - 1) / perScan;
  if (extra) scans += pause ? row.extraPaused : row.extraScans;
  if (layer.doublePrint && layer.colour) scans *= 2;
  return scans * layer.passes;
}

double CPrintTime::LayerSeconds(const Layer& layer, bool pause, std::uint32_t widthInches) {
  return Scans(layer, pause) * (static_cast<double>(widthInches) / kInchesPerSecond + kScanOverhead);
}

int CPrintTime::Process(unsigned* seconds) {
  const int r = ProcessHeader();
  if (r < 0) return r;
  return ProcessGraphic(seconds);
}

int CPrintTime::ProcessHeader() {
  CQopCmd& in = Input(0);
  // A print file begins with the start block of a print job (after any
  // zero fill): what ends before one (an empty file), begins with anything
  // else, or starts another kind of job has no print time to give. A file
  // cut after its start block is estimated from what it holds.
  bool started = false;
  for (;;) {
    const int r = in.ReadCommand();
    if (r < 0) return r;
    if (!started) {
      if (r == 0) return kEndsEarly;
      if (in.Is(kNulRun)) continue;
      if (!in.Is(kStartBlock)) return kOutOfOrder;
      if (in.Body().GetByte(start_block::kKind) != start_block::kPrintJob) return kNotPrintJob;
      started = true;
    }
    if (r == 0) return r;
    switch (in.Kind()) {
      case kStartBlock:
        layerCount_ = in.Body().GetByte(start_block::kLayers);
        break;
      case record::kPlatenSize:
        widthInches_ = in.Body().GetWord(kPlatenWidthAt) / kPixelsPerInch;
        break;
      case record::kDriverSettings2:
        pause_ = in.Body().GetByte(kPauseAt) != 0;
        break;
      case record::kHeadMove:
        return r;
      default:
        break;
    }
  }
}

int CPrintTime::ProcessGraphic(unsigned* seconds) {
  CQopCmd& in = Input(0);
  double total = 0, previous = 0;
  for (int l = 0; l < layerCount_; ++l) {
    Layer layer;
    bool started = false, ended = false;
    std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max(), highest = 0;
    while (!ended) {
      const int r = in.ReadCommand();
      if (r < 0) return r;
      if (r == 0) break;
      switch (in.Kind()) {
        case record::kGraphicStart: {
          const TByteArray& b = in.Body();
          started = true;
          layer.colour = b.GetByte(graphic_start::kColour) != 0;
          layer.white = b.GetByte(graphic_start::kWhite) != 0;
          layer.whiteKind = layer.white ? b.GetByte(graphic_start::kWhiteKind) : 0;
          layer.passes = b.GetByte(graphic_start::kPasses);
          layer.resolution = b.GetWord(kResolutionAt);
          layer.doublePrint = b.GetByte(graphic_start::kDouble) != 0;
          layer.wait = b.GetByte(graphic_start::kWaitFlag) ? b.GetByte(graphic_start::kWait) : 0;
          break;
        }
        case record::kLineNumber: {
          const std::uint32_t line = in.Body().GetWord(0);
          lowest = std::min(lowest, line);
          highest = std::max(highest, line);
          break;
        }
        case record::kGraphicEnd:
          ended = true;
          break;
        default:
          break;
      }
    }
    if (!started) break;  // the file ended before this layer
    layer.lines = highest >= lowest ? highest - lowest + 1 : 0;
    const double time = LayerSeconds(layer, pause_, widthInches_);
    total += std::max(static_cast<double>(layer.wait), previous);
    previous = time;
    if (!ended) break;
  }
  *seconds = static_cast<unsigned>(total + previous + 0.5);
  return 0;
}

}  // namespace vemra::printfile
