// Command writer: record framing, padding, size and checksum accounting, and
// the header, layer and trailer records of a job in their fixed order.
#include "pipeline/stream/command_writer.h"

#include <initializer_list>
#include <limits>
#include <new>

#include "pipeline/stream/output_sink.h"
#include "platform/bytes.h"
#include "vemra/environment.h"

namespace vemra::pipeline {
namespace {

// Frames the records of a print job, hands them to the writer's send callback and keeps the totals
// that later records quote. Records go through sendRecord, except the two checksum records and the
// zero runs, which call the callback themselves. A layer begins with QOSendFirstCmd, takes raster
// and line-number records and closes with QOSendEndGraphicCmd; its figures stay in the writer for
// QOSendJobLayoutCmd_BODY until the next layer start resets them. The end block repeats the job id
// that the header set, so the header must come first.
constexpr std::array<std::uint8_t, kFillBlock> kZeroBlock{};

std::uint64_t padded(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Record head "##", code, 32-bit length, in the writer's scratch vector.
std::span<const std::uint8_t> recordHead(_SENDCMD_PARAM& w, std::uint16_t code, std::uint32_t length) {
  // The span returned points into w.head, so a head must be sent before the next one is built. The
  // length is the caller's and leaves out these 8 bytes.
  w.head.clear();
  ByteWriter out(w.head);
  out.u8('#');
  out.u8('#');
  out.be16(code);
  out.be32(length);
  return w.head;
}

int sendSimple(_SENDCMD_PARAM& w, std::uint16_t code, std::span<const std::uint8_t> body, int failCode,
               bool checksummed) {
  const auto head = recordHead(w, code, static_cast<std::uint32_t>(body.size()));
  const RecordPiece pieces[] = {{head, failCode}, {body, failCode}};
  return sendRecord(w, pieces, checksummed);
}

// Writes a run of zero bytes that belongs to no record.
int sendZeros(_SENDCMD_PARAM& w, std::uint64_t count, int failCode) {
  while (count > 0) {
    const auto n = static_cast<int>(count < kZeroBlock.size() ? count : kZeroBlock.size());
    // The record-end argument stays 0 and only bytesWritten moves: these zeros enter neither the
    // checksums nor the layer size.
    if (w.send(kZeroBlock.data(), n, w.user, 0, w.destination, 0) < 0) return failCode;
    w.bytesWritten += static_cast<std::uint64_t>(n);
    count -= static_cast<std::uint64_t>(n);
  }
  return 0;
}

// The two checksum records have a short head: "##", the code, a 16-bit
// length of 8, the 8 body bytes and 2 zero bytes.
std::vector<std::uint8_t> shortRecord(std::uint16_t code, std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint8_t> record;
  ByteWriter out(record);
  out.u8('#');
  out.u8('#');
  out.be16(code);
  out.be16(8);
  out.be32(first);
  out.be32(second);
  // With these two zeros the record is 16 bytes long, already a multiple of 4, so its senders add
  // the plain size to bytesWritten.
  out.zeros(2);
  return record;
}

int sendChecksumRecord(_SENDCMD_PARAM& w, std::uint32_t checksum) {
  ++w.sequence;
  const auto record = shortRecord(kRecordChecksum, static_cast<std::uint32_t>(w.sequence), checksum);
  if (w.send(record.data(), static_cast<int>(record.size()), w.user, 1, w.destination, 0) < 0) return QO_SEND_CHECKSUM_FAILED;
  RecordChecksum own;
  own.add(record);
  // The checksum record's own sum joins the job total, but byteSum and layerSize leave it out.
  w.checksumSum += own.value();
  w.bytesWritten += record.size();
  return 0;
}

int sendGraphicStart(_SENDCMD_PARAM& w, const LAYER_INFO& layer, const StreamSettings& s) {
  // The first data layer is written to stream 1 when the output kind is 1, and to the job output,
  // 0, otherwise.
  const bool firstDataLayer = w.destination == (s.outputKind == 1 ? 1 : 0);
  w.graphicStart = graphicStartBody(s, layer, firstDataLayer);
  w.layerSize = 0;
  w.lineRecords = 0;
  w.firstLinePending = true;
  w.firstLine = 0;
  int result = sendSimple(w, kRecordGraphicStart, w.graphicStart, QO_SEND_GRAPHIC_START_FAILED, true);
  // byteSum restarts only after the start record and so covers the layer from the compression
  // record on, while layerSize, cleared before it, includes the start record.
  w.byteSum = 0;
  const int compression = QOSendCompressionCmd(&w, s.compression);
  if (compression < 0) result = compression;
  return result;
}

int sendHeader(_SENDCMD_PARAM& w, const StreamSettings& s, std::uint8_t layers, std::uint8_t planes) {
  int last = 0;
  // Each step runs even after a failed one; the last negative result is kept, and a later success
  // does not clear it.
  auto step = [&last](int r) {
    if (r < 0) last = r;
  };
  // One reading of the clock serves the job id, the start block and the print settings, so the
  // three agree.
  const std::uint32_t now = w.clock->unixSeconds();
  w.jobId = now;
  step(sendZeros(w, kLeadingZeros, QO_SEND_START_FAILED));
  const auto start = startBlock(s, now, layers, planes);
  const RecordPiece startPiece[] = {{start, QO_SEND_START_FAILED}};
  step(sendRecord(w, startPiece, true));
  step(sendSimple(w, kRecordJobFlags, jobFlagsBody(s), QO_SEND_JOB_FLAGS_FAILED, true));
  step(sendSimple(w, kRecordEnvironment, environmentBody(s.environment), QO_SEND_ENVIRONMENT_FAILED, true));
  step(sendSimple(w, kRecordEnvironmentDetail, environmentDetailBody(s.environment), QO_SEND_ENVIRONMENT_DETAIL_FAILED, true));
  auto special = specialSettingsBody(s);
  special[1] = static_cast<std::uint8_t>(w.flag);  // the flag this writer was opened with
  step(sendSimple(w, kRecordSpecialSettings, special, QO_SEND_SPECIAL_SETTINGS_FAILED, true));
  step(sendSimple(w, kRecordPrintSettings, printSettingsBody(s, now), QO_SEND_PRINT_SETTINGS_FAILED, true));
  step(sendSimple(w, kRecordPassSettings, passSettingsBody(s), QO_SEND_PRINT_SETTINGS_FAILED, true));
  step(sendSimple(w, kRecordPageGeometry, pageGeometryBody(s), QO_SEND_PAGE_GEOMETRY_FAILED, true));
  // The name ends at its first NUL, and the 32-byte limit applies to that part. A longer name is
  // an error, an empty one is left out.
  const auto nameEnd = s.platenName.find('\0');
  const std::string_view platen(s.platenName.data(), nameEnd == std::string::npos ? s.platenName.size() : nameEnd);
  if (platen.size() > 32) {
    step(QO_SEND_PLATEN_NAME_FAILED);
  } else if (!platen.empty()) {
    const auto head = recordHead(w, kRecordPlatenName, static_cast<std::uint32_t>(platen.size()));
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(platen.data()), platen.size());
    const RecordPiece pieces[] = {{head, QO_SEND_PLATEN_NAME_FAILED}, {text, QO_SEND_PLATEN_TEXT_FAILED}};
    step(sendRecord(w, pieces, true));
  }
  if (!s.dtg) step(sendSimple(w, kRecordWithRoll, withRollBody(), QO_SEND_WITH_ROLL_FAILED, true));
  if (s.platenHeightGiven) step(sendSimple(w, kRecordPlatenHeight, platenHeightBody(s), QO_SEND_PLATEN_HEIGHT_FAILED, true));
  step(sendSimple(w, kRecordCopies, copiesBody(s), QO_SEND_COPIES_FAILED, true));
  // A long string passes if a NUL ends the name early enough: 300 bytes with a NUL at index 40 go
  // on, while 300 without one fail, since npos is greater than 128.
  if (s.jobName.size() > 128 && s.jobName.find('\0') > 128) {
    step(QO_SEND_JOB_NAME_FAILED);
  } else if (const auto name = jobNameBody(s); !name.empty()) {
    const auto head = recordHead(w, kRecordJobName, static_cast<std::uint32_t>(name.size()));
    const RecordPiece pieces[] = {{head, QO_SEND_JOB_NAME_FAILED}, {name, QO_SEND_JOB_NAME_TEXT_FAILED}};
    step(sendRecord(w, pieces, true));
  }
  if (const auto fast = fastModeBody(s); !fast.empty()) step(sendSimple(w, kRecordFastMode, fast, QO_SEND_FAST_MODE_FAILED, true));
  if (s.headFastMove == 0 || s.headFastMove == 1) {
    step(sendSimple(w, kRecordHeadFastMove, headFastMoveBody(s.headFastMove == 1), QO_SEND_HEAD_FAST_MOVE_FAILED, true));
  } else {
    step(QO_SEND_HEAD_FAST_MOVE_SETTING);
  }
  return last;
}

}  // namespace

_SENDCMD_PARAM* OpenQOSendCmd(void* user, SendFunction send, std::int8_t checksumMode, std::int8_t flag, int destination,
                              int* error) {
  // The writer itself tells the job's output (0) from the sink's temporary
  // streams (1-4); a writer for anything else could only fail later, or write
  // where it was not asked to.
  if (destination < 0 || destination > SENDDATA_PARAM::kTempStreams) {
    if (error) *error = -1;
    return nullptr;
  }
  auto* writer = new (std::nothrow) _SENDCMD_PARAM;
  // A failed allocation and a null send both end here; deleting a null writer does nothing. On
  // success the caller owns the writer until CloseQOSendCmd.
  if (writer == nullptr || send == nullptr) {
    delete writer;
    if (error) *error = -1;
    return nullptr;
  }
  writer->user = user;
  writer->send = send;
  writer->checksumMode = checksumMode;
  writer->flag = flag;
  writer->destination = destination;
  if (error) *error = 0;
  return writer;
}

int CloseQOSendCmd(_SENDCMD_PARAM* writer) {
  if (writer == nullptr) return QO_SEND_CLOSE_NO_WRITER;
  delete writer;
  return 0;
}

std::uint64_t GetQOSendSize(const _SENDCMD_PARAM* writer) { return writer ? writer->bytesWritten : 0; }

int sendRecord(_SENDCMD_PARAM& w, std::span<const RecordPiece> pieces, bool checksummed) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    const bool last = i + 1 == pieces.size();
    if (piece.bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return piece.failCode;
    if (w.send(piece.bytes.data(), static_cast<int>(piece.bytes.size()), w.user, last ? 1 : 0, w.destination, 0) < 0) {
      return piece.failCode;
    }
    total += piece.bytes.size();
  }
  // The bytes go out unpadded but are counted padded: a head of 8 with a body of 5 sends 13 and
  // counts 16. A failed piece returns earlier, so a record sent in part is not counted.
  const std::uint64_t size = padded(total);
  w.bytesWritten += size;
  if (!checksummed) return 0;
  RecordChecksum sum;
  for (const auto& piece : pieces) sum.add(piece.bytes);
  w.checksumSum += sum.value();
  w.byteSum += sum.byteSum();
  w.layerSize += size;
  if (w.checksumMode == 0) return 0;
  if (w.checksumMode == 1) return sendChecksumRecord(w, sum.value());
  // The record is already sent and counted at this point, so an unknown mode reports its error
  // after the fact.
  return QO_SEND_CHECKSUM_MODE;
}

int QOSendFirstCmd(_SENDCMD_PARAM* writer, const LAYER_INFO& layer, const StreamSettings& settings, std::uint8_t layers,
                   std::uint8_t planes) {
  if (writer == nullptr) return QO_SEND_FIRST_NO_WRITER;
  int last = 0;
  if (writer->destination == 0) last = sendHeader(*writer, settings, layers, planes);
  // With output kind 1 the writer of stream 0 sends the header alone and the other streams send
  // the layer start; with other kinds stream 0 sends both. A failed header does not hold back the
  // layer start, whose error would replace the header's.
  if (!(writer->destination == 0 && settings.outputKind == 1)) {
    const int r = sendGraphicStart(*writer, layer, settings);
    if (r < 0) last = r;
  }
  return last;
}

int QOSendFirstCmd(_SENDCMD_PARAM* writer, const LAYER_INFO& layer, const PRINT_INFO& print, const OUTPUT_INFO& output,
                   std::uint8_t layers, std::uint8_t planes) {
  if (writer == nullptr) return QO_SEND_FIRST_NO_WRITER;
  const auto settings = streamSettingsFrom(print, output, QZX_GetCustomMode(QZX_PRINTER_VEMRA));
  return QOSendFirstCmd(writer, layer, settings, layers, planes);
}

int QOSendCompressionCmd(_SENDCMD_PARAM* writer, std::int32_t coding) {
  if (writer == nullptr) return QO_SEND_COMPRESSION_NO_WRITER;
  if (coding < kCompressionNone || coding > kCompressionZlib) return QO_SEND_COMPRESSION_UNKNOWN;
  return sendSimple(*writer, kRecordCompression, compressionBody(coding), coding == kCompressionNone ? QO_SEND_NO_COMPRESSION_FAILED : QO_SEND_COMPRESSION_FAILED,
                    true);
}

int QOSendRasterCmd(_SENDCMD_PARAM* writer, const std::uint8_t* data, int length, int plane, int leftBytes,
                    int rightBytes, std::int32_t halftoning, bool white) {
  if (writer == nullptr) return QO_SEND_RASTER_NO_WRITER;
  std::uint16_t code = 0;
  if (white) {
    if (plane == 4) return 0;  // the white flag sends the line number alone
    if (plane < 0 || plane > 3) return QO_SEND_RASTER_PLANE;
    code = kWhitePlaneCodes[static_cast<std::size_t>(plane)];
  } else {
    if (plane < 0 || plane > 5) return QO_SEND_RASTER_PLANE;
    code = kColourPlaneCodes[static_cast<std::size_t>(plane)];
  }
  // At two bits a dot a byte holds 4 dots, at one bit 8, so a left margin of 10 bytes becomes 40
  // or 80 dots. Halftoning 5 mixes both: planes 0 to 3 use factor 4, planes 4 and 5 factor 8.
  const bool twoBit = halftoning == 3 || halftoning == 4 || (halftoning == 5 && plane <= 3);
  const std::int64_t factor = twoBit ? 4 : 8;
  // Multiplied in 64 bits, since an int could overflow before the range check. The largest margin
  // that passes is 16383 bytes at factor 4 and 8191 at factor 8.
  const std::int64_t left = std::int64_t{leftBytes} * factor, right = std::int64_t{rightBytes} * factor;
  // A field that cannot hold its value would make a record the printer misreads.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxRasterData || left < 0 || left > 0xFFFF || right < 0 ||
      right > 0xFFFF || (length > 0 && data == nullptr)) {
    return QO_SEND_RASTER_FAILED;
  }
  auto& w = *writer;
  w.head.clear();
  ByteWriter out(w.head);
  out.u8('#');
  out.u8('#');
  out.be16(code);
  // The two margins count as part of the body: 100 data bytes give a length of 104 and 112 bytes
  // sent.
  out.be32(static_cast<std::uint32_t>(length + 4));
  out.be16(static_cast<std::uint16_t>(left));
  out.be16(static_cast<std::uint16_t>(right));
  const RecordPiece pieces[] = {{w.head, QO_SEND_RASTER_FAILED}, {{data, static_cast<std::size_t>(length)}, QO_SEND_RASTER_FAILED}};
  return sendRecord(w, pieces, true);
}

int QOSendLineNoCmd(_SENDCMD_PARAM* writer, std::int32_t line) {
  if (writer == nullptr) return QO_SEND_LINE_NO_WRITER;
  if (line < 0 || line > 0xFFFF) return QO_SEND_LINE_FAILED;
  const int r = sendSimple(*writer, kRecordLineNumber, lineNumberBody(line), QO_SEND_LINE_FAILED, true);
  // The line counters move only after a successful send, so the layout entry does not count a line
  // that reported failure.
  if (r < 0) return r;
  ++writer->lineRecords;
  if (writer->firstLinePending) {
    writer->firstLinePending = false;
    writer->firstLine = line;
  }
  return r;
}

int QOSendEndGraphicCmd(_SENDCMD_PARAM* writer) {
  if (writer == nullptr) return QO_SEND_GRAPHIC_END_NO_WRITER;
  return sendSimple(*writer, kRecordGraphicEnd, graphicEndBody(writer->firstLine), QO_SEND_GRAPHIC_END_FAILED, true);
}

int QOSendJobLayoutCmd(_SENDCMD_PARAM* writer, int layers) {
  if (writer == nullptr) return QO_SEND_LAYOUT_NO_WRITER;
  if (!layerCountFits(layers)) return QO_SEND_LAYOUT_FAILED;
  // Only the head goes out here, announcing the entries of all layers; QOSendJobLayoutCmd_BODY
  // must then supply one entry per layer for the length to hold.
  const auto head = recordHead(*writer, kRecordJobLayout, static_cast<std::uint32_t>(kLayoutEntrySize * layers));
  const RecordPiece pieces[] = {{head, QO_SEND_LAYOUT_FAILED}};
  return sendRecord(*writer, pieces, false);
}

int QOSendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer) {
  if (writer == nullptr) return QO_SEND_LAYOUT_BODY_NO_WRITER;
  // Reads what the layer left in the writer, so it has to run before another QOSendFirstCmd on it,
  // and after QOSendEndGraphicCmd for the size to include the end record.
  const auto body = layoutEntryBody(writer->graphicStart, writer->layerSize, writer->firstLine, writer->lineRecords);
  const RecordPiece pieces[] = {{body, QO_SEND_LAYOUT_BODY_FAILED}};
  return sendRecord(*writer, pieces, false);
}

int QOSendDotNumCmd(_SENDCMD_PARAM* writer, const std::int32_t dotCounts[18], const float inkSums[6], bool whitePlanes) {
  if (writer == nullptr || dotCounts == nullptr || inkSums == nullptr) return QO_SEND_LAYOUT_NO_WRITER;
  if (!inkSumsFit(std::span<const float, 6>(inkSums, 6))) return QO_SEND_LAYOUT_FAILED;
  const auto body = dotCountBody(std::span<const std::int32_t, 18>(dotCounts, 18), std::span<const float, 6>(inkSums, 6),
                                 whitePlanes);
  return sendSimple(*writer, kRecordDotCounts, body, QO_SEND_LAYOUT_FAILED, false);
}

int QOSendPreviewCmd(_SENDCMD_PARAM* writer, std::span<const std::uint8_t> png, int* recordSize) {
  if (writer == nullptr) return QO_SEND_PREVIEW_NO_WRITER;
  // The limit keeps the record size below within an int: 0x7FFFFFF0 is a multiple of 4, and the
  // 8-byte head brings it to 0x7FFFFFF8.
  if (png.size() > 0x7FFFFFF0u) return QO_SEND_PREVIEW_FAILED;
  const int r = sendSimple(*writer, kRecordPreview, png, QO_SEND_PREVIEW_FAILED, true);
  if (r >= 0 && recordSize) *recordSize = static_cast<int>(kRecordHeadSize + padded(png.size()));
  return r;
}

int QOSendJobChkSumCmd(_SENDCMD_PARAM* writer, const _SENDCMD_PARAM* other) {
  if (writer == nullptr) return QO_SEND_JOB_CHECKSUM_NO_WRITER;
  // The sum wraps modulo 2^32 and takes in a second writer if there is one. Records sent after
  // this one are not covered, and it adds nothing to the sum itself.
  const std::uint32_t sum = writer->checksumSum + (other ? other->checksumSum : 0);
  const auto record = shortRecord(kRecordJobChecksum, sum, 0);
  if (writer->send(record.data(), static_cast<int>(record.size()), writer->user, 1, writer->destination, 0) < 0) {
    return QO_SEND_JOB_CHECKSUM_FAILED;
  }
  writer->bytesWritten += record.size();
  return 0;
}

int QOSendTempFileData(_SENDCMD_PARAM* writer) {
  if (writer == nullptr) return QO_SEND_TEMP_NO_WRITER;
  // This empty send, marked by the final 1, still names the writer's current stream, so
  // destination may change only afterwards. From then on, whatever the result, this writer's
  // records go to the job output.
  const int r = writer->send(nullptr, 0, writer->user, 0, writer->destination, 1);
  writer->destination = 0;
  return r;
}

int QOSendEndJobCmd(_SENDCMD_PARAM* writer, int layers, std::uint32_t extra) {
  if (writer == nullptr) return QO_SEND_END_JOB_NO_WRITER;
  if (!layerCountFits(layers)) return QO_SEND_END_JOB_FAILED;
  // Added up in 64 bits so that a sum beyond the 32-bit field is caught and not wrapped.
  const std::uint64_t trailer = kTrailerBase + kLayoutEntrySize * std::uint64_t(layers) + extra;
  if (trailer > 0xFFFFFFFFu) return QO_SEND_END_JOB_FAILED;
  const auto block = endBlock(writer->jobId, static_cast<std::uint32_t>(trailer));
  const RecordPiece pieces[] = {{block, QO_SEND_END_JOB_FAILED}};
  return sendRecord(*writer, pieces, false);
}

int QOSendLastNULL(_SENDCMD_PARAM* writer, std::uint64_t totalSize) {
  if (writer == nullptr) return QO_SEND_FILL_NO_WRITER;
  const std::uint64_t r = totalSize % kFillBlock;
  // Fills up to the next block boundary and adds one whole block: a total on the boundary gets
  // kFillBlock zeros, a total one byte past it gets 2 x kFillBlock - 1.
  return sendZeros(*writer, (r > 0 ? kFillBlock - r : 0) + kFillBlock, QO_SEND_FILL_FAILED);
}

}  // namespace vemra::pipeline
