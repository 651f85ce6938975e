/* A small C client of the stream-writer stage functions: it writes a whole
 * one-layer printer job by hand into a stream, as a program of its own would,
 * and reports what the calls gave back. */
#ifndef VEMRA_TESTS_STREAM_WRITER_CLIENT_H
#define VEMRA_TESTS_STREAM_WRITER_CLIENT_H

#include <stdint.h>
#include <stdio.h>

#include "vemra/print_info.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Line length of the job's plane lines, in bytes. */
enum { CLIENT_LINE_BYTES = 16 };

typedef struct ClientJobReport {
  int32_t code;              /* 0, or the first negative code */
  int32_t step;              /* number of the call that gave it (0 when none failed) */
  uint64_t bytesWritten;     /* GetQOSendSize of the writer after the fill */
  int32_t previewRecordSize; /* from QOSendPreviewCmd */
  uint32_t dots[5][3];       /* QOGetDotNum of the layer after its lines */
} ClientJobReport;

/* Writes the job to out with print and output as the job's settings. */
ClientJobReport clientWriteOneLayerJob(FILE* out, const PRINT_INFO* print, const OUTPUT_INFO* output);

/* The preview bytes the client sends (not a real image; the record carries any bytes). */
extern const uint8_t clientPreview[10];

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_TESTS_STREAM_WRITER_CLIENT_H */
