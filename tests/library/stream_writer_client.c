/* A C client of the stream writers: one colour layer of four lines, written
 * through the line writer and straight through the command writer, then the
 * page trailer, the end block and the fill, all into the caller's stream. */
#include "stream_writer_client.h"

#include <string.h>

#include "vemra/stream_writer.h"

const uint8_t clientPreview[10] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x01};

/* Keeps the first failure and the call that gave it. */
static void note(ClientJobReport* report, int32_t step, int32_t code) {
  if (code < 0 && report->code == 0) {
    report->code = code;
    report->step = step;
  }
}

ClientJobReport clientWriteOneLayerJob(FILE* out, const PRINT_INFO* print, const OUTPUT_INFO* output) {
  ClientJobReport report;
  memset(&report, 0, sizeof report);
  const LAYER_INFO layer = {1, -1, -1, 0, 1, 0}; /* colour only, no white channel */

  SENDDATA_PARAM* sink = OpenSendDataParam(out);
  if (sink == NULL) {
    report.code = -1406;
    report.step = 1;
    return report;
  }
  int32_t error = 0;
  _SENDCMD_PARAM* writer = OpenQOSendCmd(sink, QOSendData, (int8_t)print->checksumMode, (int8_t)print->writerFlag, 0,
                                         &error);
  note(&report, 2, writer == NULL ? (error < 0 ? error : -1) : 0);
  _SET_NLINE_PARAM* lines = OpenQOSetNLineParam(CLIENT_LINE_BYTES, BINARIZATION_VARIABLE, QO_COMPRESSION_PACKBITS, 99,
                                                0, 0, layer, NULL, writer, &error);
  note(&report, 3, lines == NULL ? (error < 0 ? error : -1) : 0);
  if (report.code < 0) {
    CloseQOSetNLineParam(lines);
    CloseQOSendCmd(writer);
    CloseQOSendDataParam(sink);
    return report;
  }

  note(&report, 4, QOSendFirstCmd(writer, layer, *print, *output, 1, 4));

  uint8_t planes[5][CLIENT_LINE_BYTES];
  uint8_t* planePointers[5];
  for (int p = 0; p < 5; ++p) planePointers[p] = planes[p];
  _LINE_ORDERING_DATA line = {planePointers, CLIENT_LINE_BYTES, 5, 0, 0, 0, NULL};

  /* Line 0: four K bytes that PackBits cannot shrink, 4 zero bytes before them and 8 after. */
  memset(planes, 0, sizeof planes);
  planes[0][4] = 0xF0;
  planes[0][5] = 0x0F;
  planes[0][6] = 0xAA;
  planes[0][7] = 0x55;
  note(&report, 5, QOSet_N_LineData(lines, &line, false));
  /* Line 1: a full Y line of one value, a single PackBits run. */
  memset(planes, 0, sizeof planes);
  memset(planes[1], 0xFF, CLIENT_LINE_BYTES);
  note(&report, 6, QOSet_N_LineData(lines, &line, false));
  /* Line 2 is blank, line 3 holds only zero bytes: neither writes a record. */
  line.BNULL = 1;
  note(&report, 7, QOSet_N_LineData(lines, &line, false));
  line.BNULL = 0;
  memset(planes, 0, sizeof planes);
  note(&report, 8, QOSet_N_LineData(lines, &line, false));

  /* Line 4 straight through the command writer: three raw C bytes after 2
   * trimmed zero bytes, with 11 trimmed after them. */
  static const uint8_t cyan[3] = {0x12, 0x34, 0x56};
  note(&report, 9, QOSendCompressionCmd(writer, QO_COMPRESSION_NONE));
  note(&report, 10, QOSendLineNoCmd(writer, 4));
  note(&report, 11, QOSendRasterCmd(writer, cyan, 3, 2, 2, 11, BINARIZATION_VARIABLE, false));

  /* Page end: the guard has nothing to add, the graphic end, the trailer. */
  note(&report, 12, QOSet_N_EmpryLineData(lines, NULL, false));
  note(&report, 13, QOSendEndGraphicCmd(writer));
  note(&report, 14, QOSendJobLayoutCmd(writer, 1));
  note(&report, 15, QOSendJobLayoutCmd_BODY(writer));
  const QO_DOT_COUNTS* dots = QOGetDotNum(lines);
  note(&report, 16, dots == NULL ? -1 : 0);
  int32_t dotCounts[18] = {0};
  if (dots != NULL) {
    memcpy(report.dots, dots, sizeof report.dots);
    for (int plane = 0; plane < 4; ++plane) {
      for (int size = 0; size < 3; ++size) dotCounts[plane * 3 + size] = (int32_t)dots[plane][size];
    }
  }
  const float inkSums[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  note(&report, 17, QOSendDotNumCmd(writer, dotCounts, inkSums, false));
  note(&report, 18, QOSendPreviewCmd(writer, clientPreview, (int32_t)sizeof clientPreview, &report.previewRecordSize));
  note(&report, 19, QOSendEndJobCmd(writer, 1, (uint32_t)report.previewRecordSize));
  note(&report, 20, QOSendLastNULL(writer, GetQOSendSize(writer)));
  report.bytesWritten = GetQOSendSize(writer);

  note(&report, 21, CloseQOSetNLineParam(lines));
  note(&report, 22, CloseQOSendCmd(writer));
  note(&report, 23, CloseQOSendDataParam(sink));
  return report;
}
