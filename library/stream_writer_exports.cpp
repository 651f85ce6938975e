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
const vp::_SENDCMD_PARAM* toCpp(const _SENDCMD_PARAM* writer) {
  return reinterpret_cast<const vp::_SENDCMD_PARAM*>(writer);
}
_SENDCMD_PARAM* toC(vp::_SENDCMD_PARAM* writer) { return reinterpret_cast<_SENDCMD_PARAM*>(writer); }
vp::_SET_NLINE_PARAM* toCpp(_SET_NLINE_PARAM* lineWriter) { return reinterpret_cast<vp::_SET_NLINE_PARAM*>(lineWriter); }
const vp::_SET_NLINE_PARAM* toCpp(const _SET_NLINE_PARAM* lineWriter) {
  return reinterpret_cast<const vp::_SET_NLINE_PARAM*>(lineWriter);
}
_SET_NLINE_PARAM* toC(vp::_SET_NLINE_PARAM* lineWriter) { return reinterpret_cast<_SET_NLINE_PARAM*>(lineWriter); }
vp::SENDDATA_PARAM* toCpp(SENDDATA_PARAM* sink) { return reinterpret_cast<vp::SENDDATA_PARAM*>(sink); }

// The dot counts go out as five rows of three counters.
static_assert(sizeof(std::array<vp::DotCounts, 5>) == sizeof(QO_DOT_COUNTS[5]));
static_assert(alignof(vp::DotCounts) == alignof(std::uint32_t));

using vemra::library::guarded;

}  // namespace

extern "C" {

VEMRA_API _SENDCMD_PARAM* OpenQOSendCmd(void* user, QOSendDataFunction send, int8_t checksumMode, int8_t flag,
                                        int32_t destination, int32_t* error) {
  try {
    int code = 0;
    auto* writer = vp::OpenQOSendCmd(user, send, checksumMode, flag, destination, &code);
    if (error) *error = code;
    return toC(writer);
  } catch (...) {
    if (error) *error = -1;
    return nullptr;
  }
}

VEMRA_API int32_t CloseQOSendCmd(_SENDCMD_PARAM* writer) {
  return guarded(-458, [&] { return vp::CloseQOSendCmd(toCpp(writer)); });
}

VEMRA_API uint64_t GetQOSendSize(const _SENDCMD_PARAM* writer) { return vp::GetQOSendSize(toCpp(writer)); }

VEMRA_API int32_t QOSendFirstCmd(_SENDCMD_PARAM* writer, LAYER_INFO layer, PRINT_INFO print, OUTPUT_INFO output,
                                 uint8_t layers, uint8_t planes) {
  return guarded(-415, [&] { return vp::QOSendFirstCmd(toCpp(writer), layer, print, output, layers, planes); });
}

VEMRA_API int32_t QOSendCompressionCmd(_SENDCMD_PARAM* writer, COMPRESSION_TYPE coding) {
  return guarded(coding == QO_COMPRESSION_NONE ? -429 : -428,
                 [&] { return vp::QOSendCompressionCmd(toCpp(writer), static_cast<std::int32_t>(coding)); });
}

VEMRA_API int32_t QOSendRasterCmd(_SENDCMD_PARAM* writer, const uint8_t* data, int32_t length, int32_t plane,
                                  int32_t firstByte, int32_t endByte, BINARIZATION_TYPE halftoning, bool white) {
  // The pipeline takes the two trimmed counts as they are; the sub-head turns
  // them into pixels.
  return guarded(-410, [&] {
    return vp::QOSendRasterCmd(toCpp(writer), data, length, plane, firstByte, endByte,
                               static_cast<std::int32_t>(halftoning), white);
  });
}

VEMRA_API int32_t QOSendLineNoCmd(_SENDCMD_PARAM* writer, int32_t line) {
  return guarded(-440, [&] { return vp::QOSendLineNoCmd(toCpp(writer), line); });
}

VEMRA_API int32_t QOSendEndGraphicCmd(_SENDCMD_PARAM* writer) {
  return guarded(-474, [&] { return vp::QOSendEndGraphicCmd(toCpp(writer)); });
}

VEMRA_API int32_t QOSendJobLayoutCmd(_SENDCMD_PARAM* writer, int32_t layers) {
  return guarded(-477, [&] { return vp::QOSendJobLayoutCmd(toCpp(writer), layers); });
}

VEMRA_API int32_t QOSendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer) {
  return guarded(-483, [&] { return vp::QOSendJobLayoutCmd_BODY(toCpp(writer)); });
}

VEMRA_API int32_t QOSendDotNumCmd(_SENDCMD_PARAM* writer, const int32_t dotCounts[18], const float inkSums[6],
                                  bool whitePlanes) {
  return guarded(-477, [&] { return vp::QOSendDotNumCmd(toCpp(writer), dotCounts, inkSums, whitePlanes); });
}

VEMRA_API int32_t QOSendPreviewCmd(_SENDCMD_PARAM* writer, const uint8_t* png, int32_t size, int32_t* recordSize) {
  if (writer == nullptr) return -489;
  if (size < 0 || (size > 0 && png == nullptr)) return -490;
  return guarded(-490, [&] {
    return vp::QOSendPreviewCmd(toCpp(writer), {png, static_cast<std::size_t>(size)}, recordSize);
  });
}

VEMRA_API int32_t QOSendJobChkSumCmd(_SENDCMD_PARAM* writer, const _SENDCMD_PARAM* other) {
  return guarded(-462, [&] { return vp::QOSendJobChkSumCmd(toCpp(writer), toCpp(other)); });
}

VEMRA_API int32_t QOSendTempFileData(_SENDCMD_PARAM* writer) {
  return guarded(-495, [&] { return vp::QOSendTempFileData(toCpp(writer)); });
}

VEMRA_API int32_t QOSendEndJobCmd(_SENDCMD_PARAM* writer, int32_t layers, uint32_t extra) {
  return guarded(-470, [&] { return vp::QOSendEndJobCmd(toCpp(writer), layers, extra); });
}

VEMRA_API int32_t QOSendLastNULL(_SENDCMD_PARAM* writer, uint64_t totalSize) {
  return guarded(-416, [&] { return vp::QOSendLastNULL(toCpp(writer), totalSize); });
}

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
    if (error) *error = -240;
    return nullptr;
  }
}

VEMRA_API int32_t CloseQOSetNLineParam(_SET_NLINE_PARAM* lineWriter) {
  return guarded(-240, [&] { return vp::CloseQOSetNLineParam(toCpp(lineWriter)); });
}

VEMRA_API int32_t QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* lineData, bool white) {
  const _LINE_ORDERING_DATA* line = lineData;
  return guarded(-410, [&] { return vp::QOSet_N_LineData(toCpp(lineWriter), line, white); });
}

VEMRA_API int32_t QOSet_N_EmpryLineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* /*lineData*/, bool white) {
  return guarded(-410, [&] { return vp::QOSet_N_EmpryLineData(toCpp(lineWriter), white); });
}

VEMRA_API const QO_DOT_COUNTS* QOGetDotNum(const _SET_NLINE_PARAM* lineWriter) {
  const auto* dots = vp::QOGetDotNum(toCpp(lineWriter));
  return dots ? reinterpret_cast<const QO_DOT_COUNTS*>(dots->data()) : nullptr;
}

VEMRA_API float QOAddFlushing(const _SET_NLINE_PARAM* lineWriter, float inkSums[5], float current, PRINT_INFO print,
                              OUTPUT_INFO output) {
  try {
    return vp::QOAddFlushing(toCpp(lineWriter), inkSums, current, print, output);
  } catch (...) {
    return current;
  }
}

VEMRA_API SENDDATA_PARAM* OpenSendDataParam(FILE* output) {
  try {
    return reinterpret_cast<SENDDATA_PARAM*>(vp::OpenSendDataParam(output));
  } catch (...) {
    return nullptr;
  }
}

VEMRA_API int32_t CloseQOSendDataParam(SENDDATA_PARAM* sink) {
  return guarded(-2, [&] { return vp::CloseQOSendDataParam(toCpp(sink)); });
}

VEMRA_API int QOSendData(const uint8_t* data, int length, void* sink, int8_t pad, int destination, int8_t appendTemp) {
  return guarded(appendTemp ? -493 : destination == 0 ? -401 : -491,
                 [&] { return vp::QOSendData(data, length, sink, pad, destination, appendTemp); });
}

}  // extern "C"
