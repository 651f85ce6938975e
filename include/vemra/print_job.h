/* The library's print API: open a print job on a queue, on a file or on a
 * caller's stream, feed the page as bands of RGB or RGBA lines, close it. */
#ifndef VEMRA_PRINT_JOB_H
#define VEMRA_PRINT_JOB_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

#include "vemra/api.h"
#include "vemra/job_options.h"

VEMRA_EXTERN_C_BEGIN

/* A print job, made by the open functions and freed by QZClosePrinter. A job
 * is used by one thread at a time: two threads calling the functions on one
 * job at once corrupt it. Different jobs may run on different threads. */
typedef struct QZPrintJob QZPrintJob;

/* Codes of the job functions. */
enum {
  QZ_JOB_FILE_NOT_CREATED = -1403, /* output or spool file, or a null stream */
  QZ_JOB_SINK_NOT_MADE = -1406,
  QZ_JOB_VIEWER_NOT_RUNNING = -1407,
  QZ_JOB_CLOSE_FAILED = -1502,     /* null handle, or a direct job without pipeline */
  QZ_JOB_NULL_HANDLE = -1601,      /* null job, or an RGBA band without pixels */
  QZ_JOB_NO_PIPELINE = -1602,
  QZ_JOB_BAND_OUTSIDE_PAGE = -1603, /* width or line count does not fit the page, or the band
                                     * starts above the next line (bands go top to bottom) */
  QZ_JOB_PROCESSING_FAILED = -1604,
  QZ_JOB_GIVEN_UP = -1605,         /* API mode: the print system gave up on the job (cancelled,
                                     * or its filter failed) and removed the spool file */
  QZ_JOB_SUBMIT_FAILED = -1503,    /* the print system refused the API-mode job */
  QZ_JOB_IMAGE_UNREADABLE = -2001
};

/* Band sizes and image corners pack x (width) in the low and y (line count)
 * in the high 32 bits. */
#define QZ_PACK_SIZE(x, y) (((uint64_t)(uint32_t)(y) << 32) | (uint32_t)(x))

/* Opens a job on a queue: direct mode when the option names an output path,
 * a print file for the viewer on a file-output queue, else API mode.
 *
 * Direct mode: a regular file, a link or a new name at the output path gets a
 * new file, put in place when the job closes whole (a link is replaced,
 * never written through; a replaced file keeps its permission bits, owner
 * and group): a job that fails leaves the path as it stood. A device or a
 * FIFO, named or reached through a link, is written in place and never
 * removed (a FIFO must have its reader: QZ_JOB_FILE_NOT_CREATED otherwise);
 * a socket is refused.
 *
 * API mode: the bands go into a spool file in the cache folder, which the
 * queue's filter reads while the client writes it. The filter waits for the
 * next band as long as the job is open (the job holds a lock on the spool
 * file from this call to QZClosePrinter), however long the client takes to
 * make it, up to 10 minutes without a new band. A client that ends without
 * QZClosePrinter, or dies, fails the print job at once. When the print system
 * gives up on the job (it was cancelled, the filter failed, or the 10 minutes
 * passed), the filter removes the spool file, and the job's next band and
 * QZClosePrinter return -1605. */
VEMRA_API int QZOpenPrinter(QZPrintJob **job, const char *queue, _VEMRA_OPTION option);
/* Opens a job that writes print data into the caller's stream. */
VEMRA_API int QZOpenPrinterFile(QZPrintJob **job, FILE *stream, _VEMRA_OPTION option);
/* Bands go top to bottom: a band starts at or below the line after the band
 * before it (lines between them print blank). One that starts above it is
 * refused with -1603 and nothing of it is written, in every mode. Lines above
 * the page (a negative firstLine) or below it are cut off; a band wholly
 * outside the page is ignored (0). */
/* One band of RGB lines (3 bytes a pixel) starting at firstLine. */
VEMRA_API int QZProcessImage(QZPrintJob *job, uint64_t size, const uint8_t *rgb, int firstLine);
/* One band of RGBA lines (4 bytes a pixel); the buffer is changed in place. */
VEMRA_API int QZProcessImage_RGBA(QZPrintJob *job, uint64_t size, uint8_t *rgba, int firstLine, bool fixWhite);
/* Ends the page and the job, and frees the handle in every case. */
VEMRA_API int QZClosePrinter(QZPrintJob *job);
/* Prints an image file into the rectangle topLeft..bottomRight (pixels). */
VEMRA_API int QZPrintFile(const char *queue, uint64_t topLeft, uint64_t bottomRight,
                          const char *imagePath, bool fixWhite, _VEMRA_OPTION option);
/* Always 0. */
VEMRA_API int QZCheckStatus(void);
/* The model's setup mode. */
VEMRA_API int QZGetCustom(void);
/* Version of this interface: 4. */
VEMRA_API int GetInfoVersion(void);
/* Hands the name of each of this model's queues to the callback. */
VEMRA_API void QZEnumPrinters(void (*callback)(const char *queue));

VEMRA_API int VemraCheckStatus(void);
VEMRA_API int VemraGetCustom(void);
VEMRA_API void VemraEnumPrinters(void (*callback)(const char *queue));
VEMRA_API int VemraOpenPrinter(QZPrintJob **job, const char *queue, _VEMRA_OPTION option);
VEMRA_API int VemraOpenPrinterFile(QZPrintJob **job, FILE *stream, _VEMRA_OPTION option);
VEMRA_API int VemraClosePrinter(QZPrintJob *job);
VEMRA_API int VemraProcessImage(QZPrintJob *job, uint64_t size, const uint8_t *rgb, int firstLine);
VEMRA_API int VemraProcessImage_RGBA(QZPrintJob *job, uint64_t size, uint8_t *rgba, int firstLine, bool fixWhite);
VEMRA_API int VemraPrintFile(const char *queue, uint64_t topLeft, uint64_t bottomRight,
                             const char *imagePath, bool fixWhite, _VEMRA_OPTION option);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PRINT_JOB_H */
