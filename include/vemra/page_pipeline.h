/* The page pipeline's stage functions: a job's stage block turns RGB or RGBA
 * bands into halftoned raster lines for the printer's layers and writes them
 * with the page trailer; the line maker under it is usable line by line. */
#ifndef VEMRA_PAGE_PIPELINE_H
#define VEMRA_PAGE_PIPELINE_H

#include <stdbool.h>
#include <stdint.h>

#include "vemra/api.h"
#include "vemra/layer_info.h"
#include "vemra/line_records.h"
#include "vemra/print_info.h"
#include "vemra/stream_types.h"

VEMRA_EXTERN_C_BEGIN

/* Codes of the stage block and the line maker. */
enum {
  QO_STAGE_CLOSE_NO_BLOCK = -20,
  QO_STAGE_BAND_NO_BLOCK = -21,
  QO_STAGE_BAND_WIDTH = -22,       /* a band whose width is not the block's width */
  QO_STAGE_END_NO_BLOCK = -23,
  QO_STAGE_BAND_AFTER_END = -24,   /* a band after QOEndPage */
  QO_STAGE_OPEN_FAILED = -25,      /* auto-setting failed, or no first writer or line writer */
  QO_STAGE_NO_LAYER_ROW = -26,     /* no white layer row fits the job */
  QO_STAGE_BAND_LINES = -27,       /* a band whose line numbers would pass the largest int */
  QO_STAGE_BAND_ORDER = -28,       /* a band that starts above the line after the last band's */
  QO_STAGE_BEFORE_PRINT_NO_BLOCK = -463, /* QOGetWhetherBeforePrint: no block, or nowhere to answer */
  QO_MAKER_CLOSE_NO_MAKER = -40,
  QO_MAKER_NO_MAKER = -41,
  QO_MAKER_CMYK_NO_MAKER = -44,
  QO_MAKER_RING_ALLOCATION = -46,
  QO_MAKER_REST_FLAG_NO_MAKER = -52,
  QO_MAKER_REST_NO_MAKER = -53,
  QO_MAKER_NO_REST_LINE = -54,
  QO_STAGE_PROCESSING_FAILED = -1604 /* memory or another system resource could not be had */
};

/* The stage block for pages of width pixels, with its start records written
 * through send; (void*)-1 with *error set on failure.
 *
 * A block is used by one thread at a time: two threads calling the stage
 * functions on one block at once corrupt it (different blocks may run on
 * different threads). The send function may not call the stage functions of
 * the block that calls it, and above all may not close it: the block is in
 * the middle of writing when send is called.
 *
 * A client's own send function (any but QOSendData) that fails has its own
 * negative code returned: by the call whose write failed, by every later
 * band, and by CloseQOImgProcessParam (with QOSendData the failed record's
 * code is returned, vemra/stream_types.h).
 *
 * A page runs on at most
 * the default thread count (the machine's cores, at most 8; VEMRA_THREADS sets
 * it): the calling thread and workers of the block's own. Which thread calls
 * send: a client's own send function (any but QOSendData), and QOSendData on
 * a sink without a stream (the print queue's request belongs to the thread
 * that made it), are called only on the thread that called the stage
 * function, within that call. QOSendData on a sink with a file or stream may
 * be called from a worker while the caller brings on the next band (never
 * from two threads at once).
 *
 * Which call reports a failed write: with one thread, or a send function
 * called on the caller's thread only, a band's lines are written before its
 * call returns, and that call returns the code. With more threads and the
 * library's own file or stream sink, a band's last 300 lines are halftoned and
 * written while the caller brings on the next band: their failure is
 * returned by the next QOImgProcess or QOImgProcess_RGBA call, or by QOEndPage
 * when no band follows, and CloseQOImgProcessParam returns it in any case.
 * After a failure a band writes nothing and returns the first failure's code,
 * QOEndPage writes nothing (0 when a band call reported the failure) and close
 * writes no end records. */
VEMRA_API void* OpenQOImgProcessParam(int32_t width, void* sink, QOSendDataFunction send, int32_t* error,
                                      PRINT_INFO print, OUTPUT_INFO output);
/* One band: size holds the width in its low and the line count in its high 32
 * bits; rgb is width x lines x 3 bytes, or NULL for blank lines. The lines are
 * written in the order of the calls, so bands go top to bottom, each from the
 * line after the last band's, lines between bands sent as blank lines (NULL);
 * firstLine places the band for the preview and the transparency side file.
 * A band that starts above the line after the last band's is refused (-28). */
VEMRA_API int32_t QOImgProcess(void* block, const uint8_t* rgb, uint64_t size, int32_t firstLine, int32_t lineFlag,
                               int32_t colourFlag);
/* The same for 4-byte RGBA pixels (NULL: blank lines). */
VEMRA_API int32_t QOImgProcess_RGBA(void* block, const uint8_t* rgba, uint64_t size, int32_t firstLine,
                                    int32_t lineFlag, int32_t colourFlag);
/* Flushes the page and writes its trailer, once; nothing after a failure.
 * Returns a failed write of the last band's lines when it is the one to find it. */
VEMRA_API int32_t QOEndPage(void* block, int32_t flag);
/* Ends the page when QOEndPage was not called, writes the end block and zero
 * fill (unless a band failed) and frees the block. */
VEMRA_API int32_t CloseQOImgProcessParam(void* block);
/* *beforePrint: true while no line of the page has gone to the layers'
 * writers yet (nothing but the start records is written). */
VEMRA_API int32_t QOGetWhetherBeforePrint(void* block, bool* beforePrint);

/* The line maker; (void*)-1 with *error set on failure. */
VEMRA_API void* OpenQOMakeNLineParam(int32_t width, int32_t convertedWidth, int32_t spare, int32_t lineBytes,
                                     int32_t layerCount, LAYER_INFO* layers, OUTPUT_INFO output, PRINT_INFO print,
                                     int32_t* error);
VEMRA_API int32_t CloseQOMakeNLineParam(void* maker);
/* Resets the halftoning state; 0 for a NULL maker. */
VEMRA_API int32_t QOResetMakeNLineParam(void* maker);
/* Band steps: colour conversion (rgb rows of width x 3 bytes, alpha rows of width
 * bytes or NULL), the choke ring, halftoning into lines x f / 2 records. */
VEMRA_API int32_t QOMake_N_BlockData_CMYK(void* maker, const uint8_t* rgb, const uint8_t* alpha, int32_t firstLine,
                                          int32_t lines, _LINE_ORDERING_DATA* out, int32_t colourFlag);
VEMRA_API int32_t QOMake_N_BlockData_Cut(void* maker, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                                         int32_t lines);
VEMRA_API int32_t QOMake_N_BlockData_Bin(void* maker, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                                         int32_t lines, RESOLUTION resolution);
/* One line through colour, choke and halftoning; *produced = 1 when a line came
 * out (QOGetNLineData), the choke delay may hold it back. */
VEMRA_API int32_t QOMake_N_LineData(void* maker, const uint8_t* rgb, const uint8_t* alpha, int8_t* produced,
                                    int32_t lineNumber, int32_t colourFlag);
/* One line of 4-byte C, M, Y, K pixels (255 = no ink) straight into halftoning. */
VEMRA_API int32_t QOMake_N_LineData_CMYKInput(void* maker, const uint8_t* cmyk, int32_t lineNumber, int32_t lines,
                                              int8_t* produced);
/* End of page: the rest flag, then rest lines until done, each halftoned with
 * MakeRestLine_Bin into QOGetNLineData. */
VEMRA_API int32_t SetMakeRestDataFlag(void* maker, int8_t* done);
VEMRA_API int32_t MakeRestLine(void* maker, int8_t* done);
VEMRA_API int32_t MakeRestLine_Bin(void* maker);
VEMRA_API _LINE_ORDERING_DATA* QOGetNLineData(void* maker);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PAGE_PIPELINE_H */
