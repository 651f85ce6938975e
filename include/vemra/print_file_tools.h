/* The print-file tools and printer reports of the library, by their family
 * and model-level names. Every function returns 0 or a negative code.
 *
 * The edit functions (QZPrintTime to QZReversalData, and their model-level
 * names) are in the library. The others are declared so that clients can be
 * written against them; the library exports them once they are part of it. */
#ifndef VEMRA_PRINT_FILE_TOOLS_H
#define VEMRA_PRINT_FILE_TOOLS_H

#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* What QZExtractData reports of a print file (job name, date, platen name,
 * print time, flags); its fields come with the print-file tools. */
typedef struct EXTRACT_INFO EXTRACT_INFO;

/* Loads a print file into info and, with a PNG path, writes its preview
 * scaled to at most maxSize (width low, height high 32 bits). */
int QZExtractData(const char *printFile, EXTRACT_INFO *info, const char *pngPath, uint64_t maxSize);
/* Writes the print file's estimated print time as "%d" (empty path: standard output). */
VEMRA_API int QZPrintTime(const char *printFile, const char *outPath);
/* The layers of the second print file after those of the first, waiting wait
 * seconds before them (-1: the second file's own waits are kept). */
VEMRA_API int QZStackData(const char *first, const char *second, int wait, const char *out);
/* A white print file merged with a one-layer colour print file. */
VEMRA_API int QZMergeData(const char *white, const char *colour, const char *out);
/* A print file split into a white-only and a colour-only print file. */
VEMRA_API int QZSplitData(const char *in, const char *whiteOut, const char *colourOut);
/* A copy of a two-layer print file with its two per-layer values set. */
VEMRA_API int QZModifyDivide2(const char *in, const char *out, int first, int second);
/* A white-plus-colour print file rewritten for a PolyE level 0 to 4. */
VEMRA_API int QZPolyEData(const char *in, const char *out, int level);
/* A print file and a one-layer print file stacked, pass values and white
 * dot counts set by the mode byte (the low eight bits of mode). */
VEMRA_API int QZStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out);
/* The layers reordered, colour before white, with the wait value of index
 * (0 to 4). */
VEMRA_API int QZReversalData(const char *in, const char *out, int index);
/* Operates the printer (key "rpw3") or sends a control request for op. */
int QZControlPrinter(const char *queue, int op, int value, int key);
/* The printer's realtime status as up to three CSV files (empty path: skipped). */
int QZGetStatus(const char *queue, const char *statusCsv, const char *optionCsv, const char *maintenanceCsv);
/* The printer's 18-digit code, serial number and MAC address into up to three files. */
int QZGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath);
/* The printer's raw event log into a file. */
int QZGetLog(const char *queue, const char *path);
/* A raw event-log file decoded into three CSV reports within a time window
 * (to = 0: no upper bound; an empty path skips a report). */
int QZPickLog(const char *logFile, const char *printCsv, const char *operationCsv, const char *maintenanceCsv,
              uint64_t from, uint64_t to);

int VemraExtractData(const char *printFile, EXTRACT_INFO *info, const char *pngPath, uint64_t maxSize);
VEMRA_API int VemraPrintTime(const char *printFile, const char *outPath);
VEMRA_API int VemraStackData(const char *first, const char *second, int wait, const char *out);
VEMRA_API int VemraMergeData(const char *white, const char *colour, const char *out);
VEMRA_API int VemraSeparateData(const char *in, const char *whiteOut, const char *colourOut);
VEMRA_API int VemraModifyDivide2(const char *in, const char *out, int first, int second);
VEMRA_API int VemraPolyEData(const char *in, const char *out, int level);
VEMRA_API int VemraStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out);
VEMRA_API int VemraReversalData(const char *in, const char *out, int index);
int VemraControlPrinter(const char *queue, int op, int value, int key);
int VemraGetStatus(const char *queue, const char *statusCsv, const char *optionCsv, const char *maintenanceCsv);
int VemraGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath);
int VemraGetLog(const char *queue, const char *path);
int VemraPickLog(const char *logFile, const char *printCsv, const char *operationCsv, const char *maintenanceCsv,
                 uint64_t from, uint64_t to);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PRINT_FILE_TOOLS_H */
