/* The print-data stream's writers as stage functions: the output sink of a job,
 * the command writer that frames the records of one layer (or of the job's
 * header and trailer), and the line writer that trims, codes and counts the
 * halftoned lines of a layer. All return 0 or a negative code. */
#ifndef VEMRA_STREAM_WRITER_H
#define VEMRA_STREAM_WRITER_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

#include "vemra/api.h"
#include "vemra/halftoning.h"
#include "vemra/layer_info.h"
#include "vemra/line_records.h"
#include "vemra/print_info.h"
#include "vemra/stream_types.h"

VEMRA_EXTERN_C_BEGIN

/* Opaque handles: the command writer, the line writer and the output sink. */
typedef struct _SENDCMD_PARAM _SENDCMD_PARAM;
typedef struct _SET_NLINE_PARAM _SET_NLINE_PARAM;
typedef struct SENDDATA_PARAM SENDDATA_PARAM;

/* A failed record write returns the record's own code (vemra/stream_types.h:
 * raster -410, line number -440, graphic end -474, ...). */

/* ---- Command writer ---- */

/* A writer whose records go through send (QOSendData with an output sink as
 * user) to destination 0 (the job's output) or 1-4 (a temporary stream of the
 * sink). checksumMode 1 follows each checksummed record with a 0x31 record;
 * flag goes into record 0x33. NULL with *error = -1 when send is NULL, the
 * destination is not 0-4, or memory runs out. A writer, a line writer and a
 * sink are each used by one thread at a time, and a send function may not
 * close the writer (or the sink) it is called for. */
VEMRA_API _SENDCMD_PARAM* OpenQOSendCmd(void* user, QOSendDataFunction send, int8_t checksumMode, int8_t flag,
                                        int32_t destination, int32_t* error);
VEMRA_API int32_t CloseQOSendCmd(_SENDCMD_PARAM* writer);
/* Every byte this writer wrote, padding and zero runs included (0 for NULL).
 * 64 bits wide, so that jobs beyond 2 GiB keep the right final fill. */
VEMRA_API uint64_t GetQOSendSize(const _SENDCMD_PARAM* writer);

/* Writer 0 (destination 0): the leading zeros, the start block and the header
 * records; then, except for writer 0 of a print-file job, the layer's graphic
 * start and the compression record of the job's coding. The header writes
 * every record it can and returns the last negative code. */
VEMRA_API int32_t QOSendFirstCmd(_SENDCMD_PARAM* writer, LAYER_INFO layer, PRINT_INFO print, OUTPUT_INFO output,
                                 uint8_t layers, uint8_t planes);
/* Compression record; -460 for a coding that is not a COMPRESSION_TYPE. */
VEMRA_API int32_t QOSendCompressionCmd(_SENDCMD_PARAM* writer, COMPRESSION_TYPE coding);
/* Raster record of one plane line (0-3 K, Y, C, M and 4-5 the extra planes; a
 * white layer's 0-3 are W1-W4). data are the length bytes (raw or coded) left
 * after trimming the line: firstByte is the count of zero bytes cut off its
 * start and endByte the count of zero bytes cut off its end. The sub-head
 * carries both counts in pixels (x 4 for 2-bit halftoning, else x 8), the end
 * one as the right margin the stream's readers check against the line length.
 * With white set, plane 4 writes nothing (its line number stands alone).
 * -409 for an unknown plane; -410 when a field cannot hold its value (more
 * than 65531 data bytes, a margin beyond 16 bits) or the write fails. */
VEMRA_API int32_t QOSendRasterCmd(_SENDCMD_PARAM* writer, const uint8_t* data, int32_t length, int32_t plane,
                                  int32_t firstByte, int32_t endByte, BINARIZATION_TYPE halftoning, bool white);
/* Line-number record (0-65535, else -440). */
VEMRA_API int32_t QOSendLineNoCmd(_SENDCMD_PARAM* writer, int32_t line);
VEMRA_API int32_t QOSendEndGraphicCmd(_SENDCMD_PARAM* writer);
/* Head of the job layout for layers entries (writer 0 at page end). */
VEMRA_API int32_t QOSendJobLayoutCmd(_SENDCMD_PARAM* writer, int32_t layers);
/* One layout entry: the layer writer's graphic start, size, first line and
 * line-record count. */
VEMRA_API int32_t QOSendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer);
/* Dot-count record: six groups of three counts (K, Y, C, M, white 1, white 2;
 * large, medium, small drops) and the ink sums k, y, c, m, w1, w2; whitePlanes
 * when the layers' planes 0-3 are W1-W4. */
VEMRA_API int32_t QOSendDotNumCmd(_SENDCMD_PARAM* writer, const int32_t dotCounts[18], const float inkSums[6],
                                  bool whitePlanes);
/* Job checksum record 0x32 on writer: the sum of the record checksums that
 * writer kept, plus other's when other is not NULL (a job split over two
 * writers). Not itself checksummed. */
VEMRA_API int32_t QOSendJobChkSumCmd(_SENDCMD_PARAM* writer, const _SENDCMD_PARAM* other);
/* Preview record from the size bytes of a PNG image; *recordSize (may be NULL)
 * gets the record's bytes with head and padding, for QOSendEndJobCmd's extra. */
VEMRA_API int32_t QOSendPreviewCmd(_SENDCMD_PARAM* writer, const uint8_t* png, int32_t size, int32_t* recordSize);
/* Appends the writer's temporary stream to the output; later records of the
 * writer go to the output. */
VEMRA_API int32_t QOSendTempFileData(_SENDCMD_PARAM* writer);
/* End block announcing a trailer of the layout for layers entries, the
 * dot-count record and extra bytes (the preview record of a printer job). */
VEMRA_API int32_t QOSendEndJobCmd(_SENDCMD_PARAM* writer, int32_t layers, uint32_t extra);
/* Zero fill after the end block, from the bytes written by all writers of the
 * job: up to a multiple of 2048, then 2048 more. */
VEMRA_API int32_t QOSendLastNULL(_SENDCMD_PARAM* writer, uint64_t totalSize);

/* ---- Line writer ---- */

/* A line writer for lines of lineLength bytes a plane, handing its records to
 * writer. planeSelection bits (8 K, 4 Y, 1 C, 2 M; 0 = all) clear the planes
 * left out; dropMask bits (bit v - 1 keeps 2-bit value v; 0 = all) clear drop
 * sizes; tables are the layer's halftoning tables (their first byte picks the
 * flushing divisor; may be NULL). NULL with *error = -240 on failure. */
VEMRA_API _SET_NLINE_PARAM* OpenQOSetNLineParam(int32_t lineLength, BINARIZATION_TYPE halftoning,
                                                COMPRESSION_TYPE coding, int32_t thresholdPercent,
                                                uint32_t planeSelection, uint32_t dropMask, LAYER_INFO layer,
                                                const void* tables, _SENDCMD_PARAM* writer, int32_t* error);
VEMRA_API int32_t CloseQOSetNLineParam(_SET_NLINE_PARAM* lineWriter);
/* One halftoned line of the layer: 8-bit planes K, Y, C, M and W of the
 * record (a blank or missing record advances the line number only; a 16-bit
 * record, or one without planes, is refused with -242). The planes may be
 * masked in place. */
VEMRA_API int32_t QOSet_N_LineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* lineData, bool white);
/* Page-end guard: a layer that sent no line sends one zero line as line 0.
 * lineData is not read (the guard makes its own zero line); it stays for
 * callers of the older form. */
VEMRA_API int32_t QOSet_N_EmpryLineData(_SET_NLINE_PARAM* lineWriter, _LINE_ORDERING_DATA* lineData, bool white);

/* Dot counts of one plane: [0] large (or every dot of a 1-bit plane),
 * [1] medium, [2] small. */
typedef uint32_t QO_DOT_COUNTS[3];
/* The layer's dot counts of planes 0-4 (five rows), owned by the line writer;
 * NULL for a missing one. */
VEMRA_API const QO_DOT_COUNTS* QOGetDotNum(const _SET_NLINE_PARAM* lineWriter);
/* Adds the layer's flushing ink to inkSums (K, Y, C, M and the total) and
 * returns the new total; current when the line writer or inkSums is missing. */
VEMRA_API float QOAddFlushing(const _SET_NLINE_PARAM* lineWriter, float inkSums[5], float current, PRINT_INFO print,
                              OUTPUT_INFO output);

/* ---- Output sink ---- */

/* The sink of a job writing to output (NULL: the current request of the
 * default print-system connection) with its four temporary streams; NULL when
 * a temporary stream cannot be made (the caller reports -1406). */
VEMRA_API SENDDATA_PARAM* OpenSendDataParam(FILE* output);
/* Closes the temporary streams still open (never output) and frees the sink. */
VEMRA_API int32_t CloseQOSendDataParam(SENDDATA_PARAM* sink);
/* The send function of every command writer (a QOSendDataFunction; sink is an
 * SENDDATA_PARAM). destination 0 is the output (-401 on a short write), 1-4 a
 * temporary stream (-491 short write, -494 no such stream); pad follows the
 * data with zero bytes up to a multiple of 4; appendTemp copies temporary
 * stream destination to the output in 2048-byte chunks and closes it (-495 no
 * such stream, -493 short write, -492 the stream could not be read). */
VEMRA_API int QOSendData(const uint8_t* data, int length, void* sink, int8_t pad, int destination, int8_t appendTemp);

VEMRA_EXTERN_C_END

#endif /* VEMRA_STREAM_WRITER_H */
