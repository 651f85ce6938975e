// The line writer of a layer (`_SET_NLINE_PARAM`): takes each halftoned line,
// masks and trims its planes, chooses the line coding, counts the dots and
// hands the planes to the layer's command writer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pipeline/stream/line_coding.h"
#include "pipeline/stream/command_writer.h"
#include "vemra/line_records.h"
#include "vemra/print_info.h"

namespace vemra::pipeline {

// One halftoned line: planes 0-3 (K, Y, C, M) and 4 (white); blank when the
// line holds no data at all.
struct HalftonedLine {
  std::array<std::span<std::uint8_t>, 5> planes;
  bool blank = false;
};

struct _SET_NLINE_PARAM {
  std::array<DotCounts, 5> dots{};  // per plane 0-4, by drop size
  _SENDCMD_PARAM* writer = nullptr;
  std::int32_t halftoning = 6;      // `BINARIZATION_TYPE`
  std::int32_t coding = kCompressionPackBits;
  std::int32_t threshold = 99;      // PackBits pays below this percentage of the raw size
  std::vector<std::uint8_t> codingBuffer;  // one line plus one byte
  bool compressed = true;           // the graphic start is followed by the job's coding
  std::uint32_t planeSelection = 0;
  std::uint32_t dropMask = 0;
  LAYER_INFO layer{};
  const void* tables = nullptr;     // the halftoning tables of the layer, passed through
  std::int32_t line = 0;            // current line number
  std::int32_t lowestSent = 2147483647;
  std::int32_t highestSent = -2147483647 - 1;
  std::size_t lineLength = 0;
  bool lineNumberSent = false;      // for the current line
  std::unique_ptr<ZlibLineCoder> zlib;
};

_SET_NLINE_PARAM* OpenQOSetNLineParam(int lineLength, std::int32_t halftoning, std::int32_t coding, int thresholdPercent,
                                      std::uint32_t planeSelection, std::uint32_t dropMask, const LAYER_INFO& layer,
                                      const void* tables, _SENDCMD_PARAM* writer, int* error);
int CloseQOSetNLineParam(_SET_NLINE_PARAM* lineWriter);
// One line of all planes of the layer; the planes may be masked in place.
int QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, const HalftonedLine& line, bool white);
// The same for a halftoned line record (8-bit planes K, Y, C, M and W).
int QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, const _LINE_ORDERING_DATA* line, bool white);
// Page-end guard: a layer that sent nothing sends one zero line as line 0.
int QOSet_N_EmpryLineData(_SET_NLINE_PARAM* lineWriter, bool white);
// The dot counts of planes 0-4 (none for a missing line writer).
const std::array<DotCounts, 5>* QOGetDotNum(const _SET_NLINE_PARAM* lineWriter);

// Adds the flushing ink of the layer's passes to inkSums (K, Y, C, M and the
// total) and returns the new total; current when the line writer is missing.
float QOAddFlushing(const _SET_NLINE_PARAM* lineWriter, float inkSums[5], float current, const PRINT_INFO& print,
                    const OUTPUT_INFO& output);

}  // namespace vemra::pipeline
