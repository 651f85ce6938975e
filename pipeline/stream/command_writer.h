// The command writer (`_SENDCMD_PARAM`): frames the records of one layer (or of
// the job's header and trailer), pads them, keeps the layer's size and the
// record checksums, and hands every piece to the sink's send function.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pipeline/stream/line_coding.h"
#include "pipeline/stream/stream_records.h"
#include "platform/clock.h"
#include "vemra/stream_types.h"

namespace vemra::pipeline {

// int send(data, length, user, pad, destination, appendTemp); negative = failure.
using SendFunction = QOSendDataFunction;

struct _SENDCMD_PARAM {
  void* user = nullptr;
  SendFunction send = nullptr;
  std::int32_t sequence = 0;       // last 0x31 sequence number
  std::int8_t checksumMode = 0;    // 0 none, 1 a 0x31 record after each checksummed record
  std::int8_t flag = 0;            // the writer flag of record 0x33
  std::uint32_t checksumSum = 0;   // sum of all record checksums, 0x31 records included
  std::int32_t destination = 0;    // 0 the job's output, 1-4 a temporary stream
  std::uint32_t byteSum = 0;       // bytes of checksummed records since the graphic start
  std::uint64_t layerSize = 0;     // checksummed records and their padding since the graphic start
  std::uint64_t bytesWritten = 0;  // everything this writer wrote
  std::uint32_t lineRecords = 0;   // line-number records since the graphic start
  bool firstLinePending = true;
  std::int32_t firstLine = 0;
  std::uint32_t jobId = 0;
  std::array<std::uint8_t, 16> graphicStart{};
  const platform::Clock* clock = &platform::systemClock();  // the job id and the time of record 0x2D
  std::vector<std::uint8_t> head;  // scratch for record heads
};

// A piece of a record and the code its failed write reports.
struct RecordPiece {
  std::span<const std::uint8_t> bytes;
  int failCode;
};

_SENDCMD_PARAM* OpenQOSendCmd(void* user, SendFunction send, std::int8_t checksumMode, std::int8_t flag, int destination,
                              int* error);
int CloseQOSendCmd(_SENDCMD_PARAM* writer);
// Bytes this writer wrote (0 for none); the final fill adds up all writers.
std::uint64_t GetQOSendSize(const _SENDCMD_PARAM* writer);

// Writes a record from its pieces, the last one padded, and accounts it.
int sendRecord(_SENDCMD_PARAM& w, std::span<const RecordPiece> pieces, bool checksummed);

// Header (writer 0: leading zeros, start block, header records) and the
// layer's graphic start with its compression record.
int QOSendFirstCmd(_SENDCMD_PARAM* writer, const LAYER_INFO& layer, const StreamSettings& settings, std::uint8_t layers,
                   std::uint8_t planes);
// The same from the job's working settings, with this model's setup mode.
int QOSendFirstCmd(_SENDCMD_PARAM* writer, const LAYER_INFO& layer, const PRINT_INFO& print, const OUTPUT_INFO& output,
                   std::uint8_t layers, std::uint8_t planes);
int QOSendCompressionCmd(_SENDCMD_PARAM* writer, std::int32_t coding);
// Raster record of one plane line: data are the bytes left after trimming
// leftBytes and rightBytes zero bytes off the line's two ends.
int QOSendRasterCmd(_SENDCMD_PARAM* writer, const std::uint8_t* data, int length, int plane, int leftBytes,
                    int rightBytes, std::int32_t halftoning, bool white);
int QOSendLineNoCmd(_SENDCMD_PARAM* writer, std::int32_t line);
int QOSendEndGraphicCmd(_SENDCMD_PARAM* writer);
int QOSendJobLayoutCmd(_SENDCMD_PARAM* writer, int layers);
int QOSendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer);
// Dot counts of the page: six groups of three (K, Y, C, M, white 1, white 2)
// and the ink sums in the same order.
int QOSendDotNumCmd(_SENDCMD_PARAM* writer, const std::int32_t dotCounts[18], const float inkSums[6], bool whitePlanes);
int QOSendPreviewCmd(_SENDCMD_PARAM* writer, std::span<const std::uint8_t> png, int* recordSize);
// Job checksum record: the record checksums of writer, plus other's when given.
int QOSendJobChkSumCmd(_SENDCMD_PARAM* writer, const _SENDCMD_PARAM* other);
// Appends the writer's temporary stream to the output; later records of the
// writer go to the output.
int QOSendTempFileData(_SENDCMD_PARAM* writer);
int QOSendEndJobCmd(_SENDCMD_PARAM* writer, int layers, std::uint32_t extra);
int QOSendLastNULL(_SENDCMD_PARAM* writer, std::uint64_t totalSize);

}  // namespace vemra::pipeline
