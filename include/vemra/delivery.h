/* Delivery of stored print data: a print file (or a print file among the
 * application's resources) sent as a raw job to a print queue, or, for a
 * file-output queue, copied into the cache folder for the viewer. */
#ifndef VEMRA_DELIVERY_H
#define VEMRA_DELIVERY_H

#include <stdbool.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* Sends the file at path to the queue as one raw job named jobTitle: 0, or -1
 * (job not created, file not readable), -2 (document not started, print file
 * not created), -6 (print-system write), -7 (file write), -99 (file output
 * without a running viewer). */
VEMRA_API int QZX_SendFileWithName(const char *queue, const char *path, const char *jobTitle);
/* Sends a copy of the print file at path named after the file, with a file-name
 * record, this computer's environment record and, when optionByte is not 0, an
 * option record inserted after the file's job-name record (or after its last
 * byte with append), zero-filled to a multiple of 10240 bytes. Codes as above. */
VEMRA_API int QZX_SendFileModified(const char *queue, const char *path, int optionByte, bool append);
/* Sends the stored print file "<resourceName>.qovm" of the application's
 * resources whole: -1 when there is no such resource. */
VEMRA_API int QZX_SendResource(const char *queue, const char *resourceName);
/* QZX_SendFileWithName and QZX_SendFileModified (without append) with their
 * codes mapped for clients: -99 becomes -1407, any other negative r r - 1800. */
VEMRA_API int QZPrintData(const char *queue, const char *path, const char *jobTitle);
VEMRA_API int QZPrintData_AJD(const char *queue, const char *path, int optionByte);
/* Model-prefixed names of the two functions above. */
VEMRA_API int VemraPrintData(const char *queue, const char *path, const char *jobTitle);
VEMRA_API int VemraPrintData_AJD(const char *queue, const char *path, int optionByte);

VEMRA_EXTERN_C_END

#endif /* VEMRA_DELIVERY_H */
