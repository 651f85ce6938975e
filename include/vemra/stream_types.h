/* What the print-data stream's writers share with their callers: the send
 * function that takes a writer's bytes, the line codings, and the codes the
 * output sink, the command writer and the line writer return. */
#ifndef VEMRA_STREAM_TYPES_H
#define VEMRA_STREAM_TYPES_H

#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* Send function of the writers: data, length, the sink, pad to 4, destination
 * (0 output, 1-4 temporary stream), append a temporary stream; negative = failure. */
typedef int (*QOSendDataFunction)(const uint8_t* data, int length, void* sink, int8_t pad, int destination,
                                  int8_t appendTemp);

/* Line coding of a job (body byte 0 of record 0x0B). */
typedef enum COMPRESSION_TYPE {
  QO_COMPRESSION_NONE = 0,
  QO_COMPRESSION_PACKBITS = 1,
  QO_COMPRESSION_ZLIB = 2
} COMPRESSION_TYPE;

/* Codes of the output sink. */
enum {
  QO_SINK_CLOSE_NO_SINK = -2,
  QO_SINK_NO_SINK = -401,            /* QOSendData without a sink; also a short write to the output */
  QO_SINK_TEMP_SHORT_WRITE = -491,   /* a short write to a temporary stream */
  QO_SINK_APPEND_READ_FAILED = -492, /* a temporary stream could not be written whole or read back */
  QO_SINK_APPEND_SHORT_WRITE = -493, /* a short write while appending a temporary stream */
  QO_SINK_NO_TEMP = -494,            /* a write to a temporary stream that is not there */
  QO_SINK_APPEND_NO_TEMP = -495      /* an append of a temporary stream that is not there */
};

/* Codes of the line writer. */
enum {
  QO_LINE_WRITER_NONE = -240,      /* CloseQOSetNLineParam; also a failed OpenQOSetNLineParam */
  QO_LINE_WRITER_NO_WRITER = -241, /* QOSet_N_LineData, QOSet_N_EmpryLineData */
  QO_LINE_WRITER_NOT_8BIT = -242   /* QOSet_N_LineData: a line that is not 8-bit halftoned planes */
};

/* Codes of the command writer for a missing writer. */
enum {
  QO_SEND_COMPRESSION_NO_WRITER = -402,
  QO_SEND_RASTER_NO_WRITER = -408,
  QO_SEND_GRAPHIC_END_NO_WRITER = -413,
  QO_SEND_LAYOUT_NO_WRITER = -430, /* QOSendJobLayoutCmd, QOSendDotNumCmd */
  QO_SEND_LINE_NO_WRITER = -439,
  QO_SEND_FIRST_NO_WRITER = -442,
  QO_SEND_FILL_NO_WRITER = -446,
  QO_SEND_CLOSE_NO_WRITER = -458,
  QO_SEND_END_JOB_NO_WRITER = -459,
  QO_SEND_JOB_CHECKSUM_NO_WRITER = -461,
  QO_SEND_LAYOUT_BODY_NO_WRITER = -482,
  QO_SEND_PREVIEW_NO_WRITER = -489,
  QO_SEND_TEMP_NO_WRITER = -495    /* also a temporary stream that is not there */
};

/* Codes of the command writer for a record that could not be written (or
 * whose value does not fit its field), one per record. */
enum {
  QO_SEND_RASTER_PLANE = -409,          /* a raster record for an unknown plane */
  QO_SEND_RASTER_FAILED = -410,
  QO_SEND_START_FAILED = -415,          /* leading zero bytes and start block */
  QO_SEND_FILL_FAILED = -416,           /* zero fill after the end block */
  QO_SEND_PAGE_GEOMETRY_FAILED = -423,  /* 0x04 */
  QO_SEND_HEAD_FAST_MOVE_SETTING = -426, /* a head-fast-move setting other than 0 or 1: 0x08 left out */
  QO_SEND_HEAD_FAST_MOVE_FAILED = -427, /* 0x08 */
  QO_SEND_COMPRESSION_FAILED = -428,    /* 0x0B with PackBits or zlib */
  QO_SEND_NO_COMPRESSION_FAILED = -429, /* 0x0B without coding */
  QO_SEND_JOB_NAME_FAILED = -432,       /* 0x22, also a job name longer than 128 bytes */
  QO_SEND_FAST_MODE_FAILED = -433,      /* 0x90 */
  QO_SEND_PRINT_SETTINGS_FAILED = -437, /* 0x2D and 0x2C */
  QO_SEND_LINE_FAILED = -440,           /* 0x56, also a line number beyond 0-65535 */
  QO_SEND_PLATEN_NAME_FAILED = -443,    /* 0x34, also a platen name longer than 32 bytes */
  QO_SEND_CHECKSUM_FAILED = -444,       /* 0x31 */
  QO_SEND_CHECKSUM_MODE = -445,         /* a checksum mode other than 0 or 1 (the record is written) */
  QO_SEND_SPECIAL_SETTINGS_FAILED = -452, /* 0x33 */
  QO_SEND_COMPRESSION_UNKNOWN = -460,   /* a coding that is not a COMPRESSION_TYPE */
  QO_SEND_JOB_CHECKSUM_FAILED = -462,   /* 0x32 */
  QO_SEND_PLATEN_HEIGHT_FAILED = -465,  /* 0xB5 */
  QO_SEND_END_JOB_FAILED = -470,        /* end block */
  QO_SEND_GRAPHIC_START_FAILED = -473,  /* 0x50 */
  QO_SEND_GRAPHIC_END_FAILED = -474,    /* 0x51 */
  QO_SEND_COPIES_FAILED = -475,         /* 0x05 */
  QO_SEND_WITH_ROLL_FAILED = -476,      /* 0x2B */
  QO_SEND_LAYOUT_FAILED = -477,         /* 0x54 head and 0x53 dot counts */
  QO_SEND_PLATEN_TEXT_FAILED = -479,    /* 0x34 text */
  QO_SEND_JOB_FLAGS_FAILED = -480,      /* 0x6F */
  QO_SEND_ENVIRONMENT_FAILED = -481,    /* 0x70 */
  QO_SEND_ENVIRONMENT_DETAIL_FAILED = -482, /* 0x71 */
  QO_SEND_LAYOUT_BODY_FAILED = -483,    /* 0x54 body */
  QO_SEND_JOB_NAME_TEXT_FAILED = -488,  /* 0x22 text */
  QO_SEND_PREVIEW_FAILED = -490         /* 0x65 */
};

VEMRA_EXTERN_C_END

#endif /* VEMRA_STREAM_TYPES_H */
