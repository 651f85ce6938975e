// Line writer: per plane line, the mask, trimming, the choice between coded and
// raw data (with the compression records that switch between them) and the
// dot counts of the layer.
#include "pipeline/stream/line_writer.h"

#include <algorithm>
#include <new>

#include "vemra/job_options.h"
#include "vemra/stream_types.h"

namespace vemra::pipeline {
namespace {

// Turns the halftoned lines of one layer into printer commands: a line number, then the bytes of
// the planes that hold data, coded or raw. QOSet_N_LineData cuts and masks the planes in place,
// sendPlane counts dots and trims, and codeAndSend picks the coding and calls the command writer.
// What lasts between lines is kept in _SET_NLINE_PARAM, above all the line number, the range of
// lines sent and the coding last announced. QOSet_N_EmpryLineData and QOAddFlushing read that
// range, so they belong after the layer's last line.
bool twoBitPlane(std::int32_t halftoning, int plane) {
  return halftoning == 3 || halftoning == 4 || (halftoning == 5 && plane <= 3);
}

// Plane-selection bit of planes 0-3.
constexpr std::array<std::uint32_t, 4> kSelectionBits = {8, 4, 1, 2};

// Sends a compression record only when the coding changes, so a run of lines with the same coding
// costs one record. The flag moves after the command has succeeded and so keeps matching what the
// stream has announced.
int switchCoding(_SET_NLINE_PARAM& p, bool coded) {
  if (coded == p.compressed) return 0;
  const int r = QOSendCompressionCmd(p.writer, coded ? p.coding : kCompressionNone);
  if (r < 0) return r;
  p.compressed = coded;
  return 0;
}

// Codes one trimmed plane line and sends it (`TiffAndSend`).
int codeAndSend(_SET_NLINE_PARAM& p, int plane, std::span<const std::uint8_t> data, std::size_t left,
                std::size_t right, bool white) {
  // The first plane with data sends the number for the whole line, and later planes find the flag
  // set. A line whose planes all trim to nothing therefore sends no number and stays out of the
  // lowest-highest range.
  if (!p.lineNumberSent) {
    const int r = QOSendLineNoCmd(p.writer, p.line);
    if (r < 0) return r;
    p.lineNumberSent = true;
    p.lowestSent = std::min(p.lowestSent, p.line);
    p.highestSent = std::max(p.highestSent, p.line);
  }
  if (white && plane == 4) return 0;  // the white flag sends the line number alone
  std::optional<std::size_t> attempt;
  if (p.coding == kCompressionPackBits) {
    attempt = packBits(data, p.codingBuffer);
    if (attempt && !codingPays(*attempt, data.size(), p.threshold)) attempt.reset();
  } else if (p.coding == kCompressionZlib) {
    // The coder gets room for no more than the raw size, so zlib needs no threshold test of its
    // own, unlike PackBits above.
    attempt = p.zlib->code(data, std::span<std::uint8_t>(p.codingBuffer).first(data.size()));
  }
  const bool coded = attempt.has_value();
  const std::size_t size = coded ? *attempt : data.size();
  if (p.coding != kCompressionNone) {
    const int r = switchCoding(p, coded);
    if (r < 0) return r;
  }
  const std::uint8_t* bytes = coded ? p.codingBuffer.data() : data.data();
  return QOSendRasterCmd(p.writer, bytes, size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size), plane,
                         static_cast<int>(left), static_cast<int>(right), p.halftoning, white);
}

// Dots are counted on the masked but untrimmed plane, so the counts match what is printed. The
// trimmed margins go along as byte counts: in a 100-byte plane with firstByte 10 and endByte 60,
// left is 10 and right is 40.
int sendPlane(_SET_NLINE_PARAM& p, int plane, std::span<std::uint8_t> data, bool white) {
  const bool twoBit = twoBitPlane(p.halftoning, plane);
  countDots(data, twoBit, p.dots[static_cast<std::size_t>(plane)]);
  const auto trimmed = trimLine(data, twoBit);
  if (trimmed.empty()) return 0;
  return codeAndSend(p, plane, std::span<const std::uint8_t>(data).subspan(trimmed.firstByte, trimmed.size()),
                     trimmed.firstByte, data.size() - trimmed.endByte, white);
}

}  // namespace

// Returns a line writer that the caller owns and ends with CloseQOSetNLineParam, or null with the
// code in error, which may itself be null. The command writer and the tables are kept as bare
// pointers, so both must outlive the line writer; QOAddFlushing still reads the tables.
_SET_NLINE_PARAM* OpenQOSetNLineParam(int lineLength, std::int32_t halftoning, std::int32_t coding, int thresholdPercent,
                                      std::uint32_t planeSelection, std::uint32_t dropMask, const LAYER_INFO& layer,
                                      const void* tables, _SENDCMD_PARAM* writer, int* error) {
  auto fail = [error](int code) -> _SET_NLINE_PARAM* {
    if (error) *error = code;
    return nullptr;
  };
  if (lineLength <= 0 || writer == nullptr || coding < kCompressionNone || coding > kCompressionZlib) return fail(QO_LINE_WRITER_NONE);
  try {
    auto p = std::make_unique<_SET_NLINE_PARAM>();
    p->writer = writer;
    p->halftoning = halftoning;
    p->coding = coding;
    p->threshold = thresholdPercent;
    p->codingBuffer.resize(static_cast<std::size_t>(lineLength) + 1);
    p->planeSelection = planeSelection;
    p->dropMask = dropMask;
    p->layer = layer;
    p->tables = tables;
    p->lineLength = static_cast<std::size_t>(lineLength);
    if (coding == kCompressionZlib) p->zlib = std::make_unique<ZlibLineCoder>();
    if (error) *error = 0;
    return p.release();
  } catch (const std::bad_alloc&) {
    return fail(QO_LINE_WRITER_NONE);
  }
}

int CloseQOSetNLineParam(_SET_NLINE_PARAM* lineWriter) {
  if (lineWriter == nullptr) return QO_LINE_WRITER_NONE;
  delete lineWriter;
  return 0;
}

// A negative result stops the remaining planes of the line, yet the line number advances in every
// case, so blank lines keep their place in the numbering.
int QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, const HalftonedLine& line, bool white) {
  if (lineWriter == nullptr) return QO_LINE_WRITER_NO_WRITER;
  auto& p = *lineWriter;
  p.lineNumberSent = false;
  int result = 0;
  if (!line.blank) {
    if (p.layer.colorLayer != 0) {
      for (int plane = 0; plane < 4 && result >= 0; ++plane) {
        // The cut to lineLength also keeps the data within codingBuffer, which was sized from that
        // length.
        auto data = line.planes[static_cast<std::size_t>(plane)].first(
            std::min(line.planes[static_cast<std::size_t>(plane)].size(), p.lineLength));
        // A selection of 0 means no selection, and all planes print. Otherwise a plane without its
        // bit is zeroed in the caller's buffer and skipped, so it adds no dots: a selection of 9
        // (8 + 1) keeps planes 0 and 2.
        if (p.planeSelection != 0 && (p.planeSelection & kSelectionBits[static_cast<std::size_t>(plane)]) == 0) {
          std::fill(data.begin(), data.end(), 0);
          continue;
        }
        if (p.dropMask != 0 && twoBitPlane(p.halftoning, plane)) applyDropMask(data, p.dropMask);
        result = sendPlane(p, plane, data, white);
      }
    }
    if (result >= 0 && p.layer.firstWhiteChannel >= 0) {
      // Under halftoning 5 planes 0-3 take two bits per dot but the white plane one, so white
      // fills half the bytes: 500 for a lineLength of 1000.
      const std::size_t length = p.halftoning == 5 ? p.lineLength / 2 : p.lineLength;
      auto data = line.planes[4].first(std::min(line.planes[4].size(), length));
      result = sendPlane(p, 4, data, white);
    }
  }
  ++p.line;
  return result < 0 ? result : 0;
}

// Wraps the record's planes in spans without copying them, so masking changes the record itself. A
// null record counts as a blank line and still advances the line number, while a refused record
// does not.
int QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, const _LINE_ORDERING_DATA* line, bool white) {
  if (lineWriter == nullptr) return QO_LINE_WRITER_NO_WRITER;
  HalftonedLine view;
  view.blank = line == nullptr || line->BNULL != 0;
  if (!view.blank) {
    // Only halftoned 8-bit planes can be written: anything else would drop
    // the line without a word.
    if (line->B16bit != 0 || line->pData == nullptr || line->DataSize <= 0) return QO_LINE_WRITER_NOT_8BIT;
    const auto size = static_cast<std::size_t>(line->DataSize);
    for (std::int32_t plane = 0; plane < line->ColorNum && plane < 5; ++plane) {
      if (line->pData[plane] != nullptr) view.planes[static_cast<std::size_t>(plane)] = {line->pData[plane], size};
    }
  }
  return QOSet_N_LineData(lineWriter, view, white);
}

int QOSet_N_EmpryLineData(_SET_NLINE_PARAM* lineWriter, bool /*white*/) {
  if (lineWriter == nullptr) return QO_LINE_WRITER_NO_WRITER;
  auto& p = *lineWriter;
  // The start values put the lowest line above the highest, so this order holds only once a line
  // number has been sent.
  if (p.lowestSent <= p.highestSent) return 0;
  const bool colour = p.layer.colorLayer != 0, hasWhite = p.layer.firstWhiteChannel >= 0;
  if (colour && hasWhite) return 0;
  const std::vector<std::uint8_t> zeros(colour ? p.lineLength : 0, 0);
  p.line = 0;
  p.lineNumberSent = false;
  // The zero line bypasses sendPlane, where trimming would drop it, and leaves the dot counts
  // alone. A layer without colour passes an empty vector, since codeAndSend then stops after the
  // line number.
  if (colour) return codeAndSend(p, 0, zeros, 0, 0, false);
  return codeAndSend(p, 4, zeros, 0, 0, true);
}

namespace {

// Printed lines and whether a further pass count applies (`QOAddFlushing_scanCount`).
struct FlushScan {
  std::int64_t lines;
  bool extra;
};

// Here n is the last sent line minus the first. With colour and white together, v = 4 and n = 999,
// r is 1000, below the split of 3880, which gives 2 * 1000 + 2520 = 4520 lines and no extra count.
FlushScan flushingLines(const LAYER_INFO& layer, std::int64_t n, std::int32_t v) {
  if (layer.colorLayer != 0 && layer.firstWhiteChannel >= 0) {
    const std::int64_t r = n + 1;
    struct Limits {
      std::int64_t limit, split, near, far;
    };
    const Limits l = v == 4 ? Limits{5140, 3880, 2520, 1260} : v == 3 ? Limits{6853, 5173, 3360, 1680}
                                                                      : Limits{3427, 2587, 1680, 840};
    if (r < l.limit) return {2 * r + (r < l.split ? l.near : l.far), false};
    return {n + l.limit, true};
  }
  return {n + (v == 4 ? 1261 : v == 3 ? 1681 : 841), true};
}

}  // namespace

float QOAddFlushing(const _SET_NLINE_PARAM* lineWriter, float inkSums[5], float current, const PRINT_INFO& print,
                    const OUTPUT_INFO& output) {
  if (lineWriter == nullptr || inkSums == nullptr) return current;
  const auto& p = *lineWriter;
  // A layer that sent no line spans no lines (and no overflow of the start values).
  const std::int64_t n = p.lowestSent <= p.highestSent ? std::int64_t{p.highestSent} - p.lowestSent : 0;
  const std::int32_t v = output.resolution.vertical;
  const auto scan = flushingLines(p.layer, n, v);
  std::int64_t divisor = 420;
  bool doubled = false;
  if (print.multiplePass && (p.layer.colorLayer != 0 || print.ink == VEMRA_INK_WHITE_ONLY)) {
    divisor = 336;
    doubled = true;
  } else if (p.tables != nullptr && *static_cast<const std::uint8_t*>(p.tables) != 0) {
    // White levels 1-4 index this table from 0; any other level takes 336.
    constexpr std::array<std::int64_t, 4> kByLevel = {288, 288, 240, 240};
    const auto level = p.layer.whiteLevel;
    divisor = level >= 1 && level <= 4 ? kByLevel[static_cast<std::size_t>(level - 1)] : 336;
  }
  // Rounds up, so a part-filled scan counts as a whole one. For a colour-only layer with v = 4 and
  // n = 9999 that is 11260 lines over 420, or 27 scans, and 28 with the extra one when there is no
  // pause.
  std::int64_t scans = (scan.lines + divisor - 1) / divisor;
  if (scan.extra) scans += v == 3 ? (output.pause ? 3 : 2) : (output.pause ? 2 : 1);
  if (doubled) scans *= 2;
  scans *= p.layer.repeatCount;
  // The integer division makes flushing come in steps: up to 22 scans add nothing, 23 to 44 add
  // one unit. One unit adds 16.8 to each of the first four sums and about 22.1 to the total.
  const double flushing = static_cast<double>(scans > 0 ? (scans - 1) / 22 : 0) * 1050000.0;
  for (int i = 0; i < 4; ++i) inkSums[i] += static_cast<float>(1.6e-5 * flushing);
  inkSums[4] += static_cast<float>(flushing * 2e-5 / 0.95);
  return inkSums[4];
}

const std::array<DotCounts, 5>* QOGetDotNum(const _SET_NLINE_PARAM* lineWriter) {
  return lineWriter ? &lineWriter->dots : nullptr;
}

}  // namespace vemra::pipeline
