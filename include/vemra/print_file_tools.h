/* The print-file tools and printer reports of the library, by their family
 * and model-level names. Every function returns 0 or a negative code.
 *
 * Not yet in this version of libVemraApi: these names are declared so that
 * clients can be written against them, and the library does not export them
 * until the print-file tools are part of it. */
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
int QZPrintTime(const char *printFile, const char *outPath);
/* The layers of the second print file after those of the first. */
int QZStackData(const char *first, const char *second, int wait, const char *out);
/* A white print file merged with a one-layer colour print file. */
int QZMergeData(const char *white, const char *colour, const char *out);
/* A print file split into a white-only and a colour-only print file. */
int QZSplitData(const char *in, const char *whiteOut, const char *colourOut);
/* A copy of a two-layer print file with its two per-layer values set. */
int QZModifyDivide2(const char *in, const char *out, int first, int second);
/* A white-plus-colour print file rewritten for a PolyE level 0 to 4. */
int QZPolyEData(const char *in, const char *out, int level);
/* Two print files stacked with a mode byte. */
int QZStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out);
/* The layers reordered, colour before white, with the wait value of index. */
int QZReversalData(const char *in, const char *out, int index);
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
int VemraPrintTime(const char *printFile, const char *outPath);
int VemraStackData(const char *first, const char *second, int wait, const char *out);
int VemraMergeData(const char *white, const char *colour, const char *out);
int VemraSeparateData(const char *in, const char *whiteOut, const char *colourOut);
int VemraModifyDivide2(const char *in, const char *out, int first, int second);
int VemraPolyEData(const char *in, const char *out, int level);
int VemraStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out);
int VemraReversalData(const char *in, const char *out, int index);
int VemraControlPrinter(const char *queue, int op, int value, int key);
int VemraGetStatus(const char *queue, const char *statusCsv, const char *optionCsv, const char *maintenanceCsv);
int VemraGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath);
int VemraGetLog(const char *queue, const char *path);
int VemraPickLog(const char *logFile, const char *printCsv, const char *operationCsv, const char *maintenanceCsv,
                 uint64_t from, uint64_t to);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PRINT_FILE_TOOLS_H */
