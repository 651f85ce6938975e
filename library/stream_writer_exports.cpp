// The C face of the stream writers: each export turns its opaque handle back
// into the pipeline's writer, calls the pipeline function and turns anything
// thrown (memory running out while a record is framed) into the call's code.
#include "vemra/stream_writer.h"

#include <array>
#include <cstddef>

#include "library/guarded_call.h"
#include "pipeline/stream/line_writer.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/stream/command_writer.h"

namespace {

namespace vp = vemra::pipeline;

// The handles a client holds are the pipeline's own objects under an opaque name.
vp::_SENDCMD_PARAM* toCpp(_SENDCMD_PARAM* writer) { return reinterpret_cast<vp::_SENDCMD_PARAM*>(writer); }
// Const overload, so that calls which take a read-only handle, such as GetQOSendSize, need no
// const_cast. Like the other conversions it changes the type alone, and a null handle stays null
// when the pipeline function receives it.
const vp::_SENDCMD_PARAM* toCpp(const _SENDCMD_PARAM* writer) {
  return reinterpret_cast<const vp::_SENDCMD_PARAM*>(writer);
}
// Reverse direction, for handing a new writer out of OpenQOSendCmd; a null result stays null, so
// the client sees the failure.
_SENDCMD_PARAM* toC(vp::_SENDCMD_PARAM* writer) { return reinterpret_cast<_SENDCMD_PARAM*>(writer); }
vp::_SET_NLINE_PARAM* toCpp(_SET_NLINE_PARAM* lineWriter) { return reinterpret_cast<vp::_SET_NLINE_PARAM*>(lineWriter); }
const vp::_SET_NLINE_PARAM* toCpp(const _SET_NLINE_PARAM* lineWriter) {
  return reinterpret_cast<const vp::_SET_NLINE_PARAM*>(lineWriter);
}
_SET_NLINE_PARAM* toC(vp::_SET_NLINE_PARAM* lineWriter) { return reinterpret_cast<_SET_NLINE_PARAM*>(lineWriter); }
vp::SENDDATA_PARAM* toCpp(SENDDATA_PARAM* sink) { return reinterpret_cast<vp::SENDDATA_PARAM*>(sink); }

// The dot counts go out as five rows of three counters.
static_assert(sizeof(std::array<vp::DotCounts, 5>) == sizeof(QO_DOT_COUNTS[5]));
// Together with the size check above (5 rows x 3 counters x 4 bytes = 60) this is what the cast in
// QOGetDotNum rests on. Adding a counter to DotCounts stops the build here instead of shifting the
// client's rows.
static_assert(alignof(vp::DotCounts) == alignof(std::uint32_t));

using vemra::library::guarded;

}  // namespace

extern "C" {

// Returns a pointer, which guarded cannot do, so it carries its own try.
VEMRA_API _SENDCMD_PARAM* OpenQOSendCmd(void* user, QOSendDataFunction send, int8_t checksumMode, int8_t flag,
                                        int32_t destination, int32_t* error) {
  try {
    // A local code gives the pipeline a valid place to write even when the caller passes a null
    // error. It starts at 0, so success is reported unless the pipeline changes it.
    int code = 0;
    auto* writer = vp::OpenQOSendCmd(user, send, checksumMode, flag, destination, &code);
    if (error) *error = code;
    return toC(writer);
  } catch (...) {
    if (error) *error = -1;
    return nullptr;
  }
}

// A throw gives the same -458 that stands for a missing writer, so the result alone does not tell
// the two apart.
VEMRA_API int32_t CloseQOSendCmd(_SENDCMD_PARAM* writer) {
  return guarded(QO_SEND_CLOSE_NO_WRITER, [&] { return vp::CloseQOSendCmd(toCpp(writer)); });
}

// Kept out of guarded because that returns int, which could not hold the 64-bit count.
VEMRA_API uint64_t GetQOSendSize(const _SENDCMD_PARAM* writer) { return vp::GetQOSendSize(toCpp(writer)); }

VEMRA_API int32_t QOSendFirstCmd(_SENDCMD_PARAM* writer, LAYER_INFO layer, PRINT_INFO print, OUTPUT_INFO output,
                                 uint8_t layers, uint8_t planes) {
  return guarded(QO_SEND_START_FAILED, [&] { return vp::QOSendFirstCmd(toCpp(writer), layer, print, output, layers, planes); });
}

VEMRA_API int32_t QOSendCompressionCmd(_SENDCMD_PARAM* writer, COMPRESSION_TYPE coding) {
  // Picks the code by the record being written: -429 for QO_COMPRESSION_NONE, -428 for other
  // values, so a throw under an unknown coding would give -428 as well.
  return guarded(coding == QO_COMPRESSION_NONE ? QO_SEND_NO_COMPRESSION_FAILED : QO_SEND_COMPRESSION_FAILED,
                 [&] { return vp::QOSendCompressionCmd(toCpp(writer), static_cast<std::int32_t>(coding)); });
}

VEMRA_API int32_t QOSendRasterCmd(_SENDCMD_PARAM* writer, const uint8_t* data, int32_t length, int32_t plane,
                                  int32_t firstByte, int32_t endByte, BINARIZATION_TYPE halftoning, bool white) {
  // The pipeline takes the two trimmed counts as they are; the sub-head turns
  // them into pixels.
  return guarded(QO_SEND_RASTER_FAILED, [&] {
    return vp::QOSendRasterCmd(toCpp(writer), data, length, plane, firstByte, endByte,
                               static_cast<std::int32_t>(halftoning), white);
  });
}

VEMRA_API int32_t QOSendLineNoCmd(_SENDCMD_PARAM* writer, int32_t line) {
  return guarded(QO_SEND_LINE_FAILED, [&] { return vp::QOSendLineNoCmd(toCpp(writer), line); });
}

VEMRA_API int32_t QOSendEndGraphicCmd(_SENDCMD_PARAM* writer) {
  return guarded(QO_SEND_GRAPHIC_END_FAILED, [&] { return vp::QOSendEndGraphicCmd(toCpp(writer)); });
}

VEMRA_API int32_t QOSendJobLayoutCmd(_SENDCMD_PARAM* writer, int32_t layers) {
  return guarded(QO_SEND_LAYOUT_FAILED, [&] { return vp::QOSendJobLayoutCmd(toCpp(writer), layers); });
}

VEMRA_API int32_t QOSendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer) {
  return guarded(QO_SEND_LAYOUT_BODY_FAILED, [&] { return vp::QOSendJobLayoutCmd_BODY(toCpp(writer)); });
}

// A throw here shares -477 with the layout head of QOSendJobLayoutCmd.
VEMRA_API int32_t QOSendDotNumCmd(_SENDCMD_PARAM* writer, const int32_t dotCounts[18], const float inkSums[6],
                                  bool whitePlanes) {
  return guarded(QO_SEND_LAYOUT_FAILED, [&] { return vp::QOSendDotNumCmd(toCpp(writer), dotCounts, inkSums, whitePlanes); });
}

VEMRA_API int32_t QOSendPreviewCmd(_SENDCMD_PARAM* writer, const uint8_t* png, int32_t size, int32_t* recordSize) {
  // Tested before the image arguments, so a missing writer gives -489 even when size is also bad.
  if (writer == nullptr) return QO_SEND_PREVIEW_NO_WRITER;
  // A null png is accepted when size is 0. Negative sizes must stop here, since the cast below
  // would turn -1 into the largest std::size_t value.
  if (size < 0 || (size > 0 && png == nullptr)) return QO_SEND_PREVIEW_FAILED;
  return guarded(QO_SEND_PREVIEW_FAILED, [&] {
    return vp::QOSendPreviewCmd(toCpp(writer), {png, static_cast<std::size_t>(size)}, recordSize);
  });
}

// other may be null; the cast keeps it null, so the pipeline can see that there is no second
// writer to add.
VEMRA_API int32_t QOSendJobChkSumCmd(_SENDCMD_PARAM* writer, const _SENDCMD_PARAM* other) {
  return guarded(QO_SEND_JOB_CHECKSUM_FAILED, [&] { return vp::QOSendJobChkSumCmd(toCpp(writer), toCpp(other)); });
}

// A throw while appending gives -495, the code shared by a missing writer and a missing temporary
// stream.
VEMRA_API int32_t QOSendTempFileData(_SENDCMD_PARAM* writer) {
  return guarded(QO_SEND_TEMP_NO_WRITER, [&] { return vp::QOSendTempFileData(toCpp(writer)); });
}

VEMRA_API int32_t QOSendEndJobCmd(_SENDCMD_PARAM* writer, int32_t layers, uint32_t extra) {
  return guarded(QO_SEND_END_JOB_FAILED, [&] { return vp::QOSendEndJobCmd(toCpp(writer), layers, extra); });
}

VEMRA_API int32_t QOSendLastNULL(_SENDCMD_PARAM* writer, uint64_t totalSize) {
  return guarded(QO_SEND_FILL_FAILED, [&] { return vp::QOSendLastNULL(toCpp(writer), totalSize); });
}

// writer is cast back to the pipeline's type without a check, so it must be a handle from
// OpenQOSendCmd or null. A throw leaves -240 in error, the same code as a failed open.
VEMRA_API _SET_NLINE_PARAM* OpenQOSetNLineParam(int32_t lineLength, BINARIZATION_TYPE halftoning,
                                                COMPRESSION_TYPE coding, int32_t thresholdPercent,
                                                uint32_t planeSelection, uint32_t dropMask, LAYER_INFO layer,
                                                const void* tables, _SENDCMD_PARAM* writer, int32_t* error) {
  try {
    int code = 0;
    auto* lineWriter =
        vp::OpenQOSetNLineParam(lineLength, static_cast<std::int32_t>(halftoning), static_cast<std::int32_t>(coding),
                                thresholdPercent, planeSelection, dropMask, layer, tables, toCpp(writer), &code);
    if (error) *error = code;
    return toC(lineWriter);
  } catch (...) {
    if (error) *error = QO_LINE_WRITER_NONE;
    return nullptr;
  }
}

VEMRA_API int32_t CloseQOSetNLineParam(_SET_NLINE_PARAM* lineWriter) {
  return guarded(QO_LINE_WRITER_NONE, [&] { return vp::CloseQOSetNLineParam(toCpp(lineWriter)); });
}

VEMRA_API int32_t QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* lineData, bool white) {
  // The const pointer protects the record itself, not plane data it points to, which may still be
  // masked in place.
  const _LINE_ORDERING_DATA* line = lineData;
  return guarded(QO_SEND_RASTER_FAILED, [&] { return vp::QOSet_N_LineData(toCpp(lineWriter), line, white); });
}

// Reports a throw as -410, like QOSet_N_LineData, because the guard line is sent as raster data
// too.
VEMRA_API int32_t QOSet_N_EmpryLineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* /*lineData*/, bool white) {
  return guarded(QO_SEND_RASTER_FAILED, [&] { return vp::QOSet_N_EmpryLineData(toCpp(lineWriter), white); });
}

VEMRA_API const QO_DOT_COUNTS* QOGetDotNum(const _SET_NLINE_PARAM* lineWriter) {
  const auto* dots = vp::QOGetDotNum(toCpp(lineWriter));
  // The test comes first because data() may not be called through a null pointer. The cast views
  // the array as rows of three counters: row 3, column 1 is the counter at index 3 x 3 + 1 = 10.
  return dots ? reinterpret_cast<const QO_DOT_COUNTS*>(dots->data()) : nullptr;
}

// Its float result rules out guarded, which would cut it to an int. After a throw the total passed
// in comes back, so a caller adding up layers keeps its running sum.
VEMRA_API float QOAddFlushing(const _SET_NLINE_PARAM* lineWriter, float inkSums[5], float current, PRINT_INFO print,
                              OUTPUT_INFO output) {
  try {
    return vp::QOAddFlushing(toCpp(lineWriter), inkSums, current, print, output);
  } catch (...) {
    return current;
  }
}

// Has no error argument, so null covers both a failure reported by the pipeline and a throw.
VEMRA_API SENDDATA_PARAM* OpenSendDataParam(FILE* output) {
  try {
    return reinterpret_cast<SENDDATA_PARAM*>(vp::OpenSendDataParam(output));
  } catch (...) {
    return nullptr;
  }
}

VEMRA_API int32_t CloseQOSendDataParam(SENDDATA_PARAM* sink) {
  return guarded(QO_SINK_CLOSE_NO_SINK, [&] { return vp::CloseQOSendDataParam(toCpp(sink)); });
}

}  // extern "C"
