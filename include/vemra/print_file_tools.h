/* The print-file tools and printer reports of the library, by their family
 * and model-level names. Every function returns 0 or a negative code.
 *
 * The edit functions (QZPrintTime to QZReversalData), QZExtractData, the PNG
 * functions and the printer reports (QZControlPrinter, QZGetStatus,
 * QZGetNumber, QZGetLog, QZPickLog) are in the library, with their
 * model-level names.
 *
 * An edit reads only regular files. Its outputs are written as new files in
 * their folders, without a name while they are written (or under a short
 * name of their own where the file system makes no unnamed files), and put
 * in place, all of them or none, when the edit succeeds; any name the
 * folder takes may be an output's. A failed edit, or one whose process is
 * killed, leaves its output paths as they were. Before anything is
 * written, an edit refuses outputs that name one file or one of its inputs
 * (QZStackData, QZMergeData, QZStackData_MMB -2811; QZSplitData -2906;
 * QZModifyDivide2 -3006; QZPolyEData -3106; QZReversalData -3406;
 * QZPrintTime -104) and outputs that name a folder, a device, a FIFO or a
 * socket (-2812; -2907; -3007; -3107; -3407; -106).
 *
 * The report functions that write files (QZGetStatus, QZGetNumber, QZGetLog,
 * QZPickLog) write them as the edits write their outputs: staged in their
 * folders, put in place together once every file of the call is whole, so
 * that a failed call (a fetch that breaks off, a file that cannot be
 * written) leaves every path as it stood. Before the printer is asked or the
 * log read, they refuse paths that name one file, or the log QZPickLog
 * reads (QZGetStatus -2707, QZGetNumber -3206, QZPickLog -2606), and paths
 * that name a folder, a device, a FIFO or a socket (-2708, -3207, QZGetLog
 * -2504, -2607). A link at a path is replaced, never written through, and a
 * replaced file keeps its permission bits (and, where the caller may set
 * them, its owner and group), but not its set-user-ID, set-group-ID and
 * sticky bits. */
#ifndef VEMRA_PRINT_FILE_TOOLS_H
#define VEMRA_PRINT_FILE_TOOLS_H

#include <stdbool.h>
#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* What QZExtractData reports of a print file (job name, date, platen name,
 * print time, flags); its fields are below. */
typedef struct EXTRACT_INFO EXTRACT_INFO;

/* Loads a print file into info and, with a PNG path, writes its preview
 * scaled to at most maxSize (width low, height high 32 bits). */
VEMRA_API int QZExtractData(const char *printFile, EXTRACT_INFO *info, const char *pngPath, uint64_t maxSize);
/* Writes the print file's estimated print time as "%d" (empty path: standard
 * output); -102 when the text file cannot be made, -105 when the text cannot
 * be written or put in place. */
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
/* Operates the printer (key "rpw3" as one 32-bit integer, 'r' highest: op 10
 * start print, 101 platen height, 102 platen unit, 103 push button with value
 * 0 to 255; -2900 an unknown op or a value outside 0 to 255, before the
 * printer is opened, -2901 to -2904) or, for any other key, sends the network
 * printer's control request of op 0 to 7 (-2400 to -2403). */
VEMRA_API int QZControlPrinter(const char *queue, int op, int value, int key);
/* The printer's realtime status as up to three CSV files (NULL or empty path:
 * skipped); -2701 to -2703 the printer's status not read, -2704 to -2706 the
 * file of that place not written, -2707 and -2708 the paths refused. */
VEMRA_API int QZGetStatus(const char *queue, const char *statusCsv, const char *optionCsv,
                          const char *maintenanceCsv);
/* The printer's 18-digit code, serial number and MAC address into up to three
 * files, the code and serial number as the printer's own bytes (UTF-8 or
 * not), none with a line end; -3201 and -3202 the identifiers not read, -3203
 * to -3205 the file of that place not written, -3206 and -3207 the paths
 * refused. */
VEMRA_API int QZGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath);
/* The printer's raw event log into a file; -2501 no printer, -2502 the file
 * not made, -2503 the download failed (a log that breaks off, or a file that
 * takes fewer bytes than arrived), -2504 the path refused. */
VEMRA_API int QZGetLog(const char *queue, const char *path);
/* A raw event-log file decoded into three CSV reports for the printer-clock
 * window [from, to] in seconds since 2000-01-01 UTC (to = 0: no upper bound;
 * an empty path skips a report); -2601 the log not read, -2602 no record in
 * it, -2603 to -2605 the report of that place not written, -2606 and -2607
 * the paths refused. */
VEMRA_API int QZPickLog(const char *logFile, const char *printCsv, const char *operationCsv,
                        const char *maintenanceCsv, uint64_t from, uint64_t to);

VEMRA_API int VemraExtractData(const char *printFile, EXTRACT_INFO *info, const char *pngPath, uint64_t maxSize);
VEMRA_API int VemraPrintTime(const char *printFile, const char *outPath);
VEMRA_API int VemraStackData(const char *first, const char *second, int wait, const char *out);
VEMRA_API int VemraMergeData(const char *white, const char *colour, const char *out);
VEMRA_API int VemraSeparateData(const char *in, const char *whiteOut, const char *colourOut);
VEMRA_API int VemraModifyDivide2(const char *in, const char *out, int first, int second);
VEMRA_API int VemraPolyEData(const char *in, const char *out, int level);
VEMRA_API int VemraStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out);
VEMRA_API int VemraReversalData(const char *in, const char *out, int index);
VEMRA_API int VemraControlPrinter(const char *queue, int op, int value, int key);
VEMRA_API int VemraGetStatus(const char *queue, const char *statusCsv, const char *optionCsv,
                             const char *maintenanceCsv);
VEMRA_API int VemraGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath);
VEMRA_API int VemraGetLog(const char *queue, const char *path);
VEMRA_API int VemraPickLog(const char *logFile, const char *printCsv, const char *operationCsv,
                           const char *maintenanceCsv, uint64_t from, uint64_t to);

#pragma pack(push, 1)
/* The fields of EXTRACT_INFO: 220 bytes, byte-packed, every multi-byte
 * field little-endian. One-byte flags are 0 or 1. */
struct EXTRACT_INFO {
  char jobName[128];         /* zero-terminated */
  char jobDate[20];          /* "%d/%m/%Y %H:%M" in local time; empty when the file has no date */
  uint8_t printMethod;       /* 2 sheet, 1 roll, 0 garment */
  char platenName[8];        /* first 8 bytes, zero-terminated only when shorter */
  uint8_t platenHeightGiven;
  uint8_t platenHeightIndex;
  uint8_t inkSet;            /* 0 colour, 1 white only, 2 white and colour, 3 black only */
  uint8_t eco;
  uint8_t resolution;        /* 0 600x600, 1 1200x1200, 2 1200x900, 3 1200x600, 4 1200x1200 HQ */
  uint8_t highlight;
  uint8_t mask;
  uint8_t colourVolume;
  uint8_t enhanceBlack;      /* 1-4 */
  int32_t printTime;         /* hundredths */
  int32_t whiteMax;
  uint8_t divide;
  uint8_t divideSpan;
  uint8_t pause;
  uint8_t pauseSpan;
  uint8_t materialBlack;     /* 1 when the black-ink setting is 0 */
  uint8_t multiPass;
  uint8_t transparent;
  uint32_t transparentColor; /* red bits 0-7, green 8-15, blue 16-23 */
  uint8_t tolerance;
  uint8_t whiteMin;
  uint8_t choke;
  uint8_t saturation;
  uint8_t brightness;
  uint8_t contrast;
  int32_t cyanBalance;
  int32_t magentaBalance;
  int32_t yellowBalance;
  int32_t blackBalance;
  uint8_t uniDirection;
  int32_t colourInk;         /* hundredths of a cubic centimetre */
  int32_t whiteInk;
  int32_t printCount;
};
#pragma pack(pop)

/* C99 has no static assertion; a negative array size stops the build. */
typedef char VEMRA_EXTRACT_INFO_SIZE_IS_220[sizeof(EXTRACT_INFO) == 220 ? 1 : -1];

/* Codes of QZExtractData. */
enum {
  QZ_EXTRACT_UNREADABLE = -2201,  /* the print file does not load */
  QZ_EXTRACT_NOTHING_TO_SHOW = -2202,
  QZ_EXTRACT_SCALING = -2303,
  QZ_EXTRACT_PNG_WRITE = -2304,
  QZ_EXTRACT_PNG_NAME = -2305,    /* pngPath does not end in ".png" */
  QZ_EXTRACT_PNG_IS_INPUT = -2306, /* pngPath names the print file */
  QZ_EXTRACT_PNG_NOT_A_FILE = -2307 /* pngPath names a folder, a device, a FIFO or a socket */
};

/* An image as the PNG functions hold it: rows bottom first, width x channels
 * bytes each, colour samples blue, green, red (alpha), 8 bits a sample. */
typedef struct ImageRecord {
  int32_t dpiX, dpiY;
  int32_t hasDpi;    /* 1 when dpiX and dpiY are valid */
  int32_t width, height;
  int32_t channels;  /* 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha */
  int32_t bitDepth;  /* 8 */
  uint8_t *data;
} ImageRecord;

/* True when the path ends in ".png" (any case) and the file starts like a PNG. */
VEMRA_API bool CheckPNG(const char *path);
/* Reads a PNG into out; out->data is new memory that the caller frees with free(). */
VEMRA_API bool LoadPNG(const char *path, ImageRecord *out);
/* Writes an 8-bit image of 1 to 4 channels as PNG. */
VEMRA_API bool SavePNG(const char *path, const ImageRecord *in);
/* Scales src into dst (bilinear, corners kept); dst->data is the caller's,
 * dst->width x dst->height x dst->channels bytes. */
VEMRA_API bool ResizeImage(const ImageRecord *src, ImageRecord *dst);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PRINT_FILE_TOOLS_H */
