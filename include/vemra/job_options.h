/* The job-option record that describes a print job, its validation and
 * normalisation, and the estimates made from it (print time, whiteness).
 * The record's layout is binding for every client of the library. */
#ifndef VEMRA_JOB_OPTIONS_H
#define VEMRA_JOB_OPTIONS_H

#include <stdbool.h>
#include <stdint.h>

#include "vemra/api.h"
#include "vemra/print_info.h"

VEMRA_EXTERN_C_BEGIN

#pragma pack(push, 1)
/* Byte-packed, 714 bytes. Char fields need not be zero-terminated when full. */
typedef struct _VEMRA_OPTION {
  char outputPath[260];   /* empty = none; else the file to write print data to */
  int32_t copies;         /* 1-999 */
  char jobName[128];
  uint8_t printMethod;    /* VEMRA_METHOD_... */
  uint8_t pageSize;       /* index into the platen table */
  uint8_t platenHeightGiven;
  uint8_t platenHeightIndex; /* 0-7 for "A"-"H" */
  uint8_t ink;            /* VEMRA_INK_... */
  uint8_t resolution;     /* VEMRA_RESOLUTION_... */
  uint8_t ecoMode;
  uint8_t highlight;
  uint8_t mask;           /* 1-5 */
  uint8_t inkVolume;      /* 1-10 */
  uint8_t doublePrint;    /* count 0-3 */
  uint8_t divide;
  uint8_t divideSpan;     /* 0-60 */
  uint8_t pause;
  uint8_t pauseSpan;      /* 0-60 */
  uint8_t materialBlack;
  uint8_t multiplePass;
  uint8_t transparentColorOn;
  int32_t transparentColor; /* 0xFFFFFF when off */
  uint8_t tolerance;      /* 0-50 */
  uint8_t minimumWhite;   /* 0-6 */
  uint8_t choke;          /* 0-10, 4-14 with the extended-choke bit */
  uint8_t saturation;     /* 0-40 */
  uint8_t brightness;     /* 0-40 */
  uint8_t contrast;       /* 0-40 */
  int32_t cyanBalance;    /* -5..5 */
  int32_t magentaBalance;
  int32_t yellowBalance;
  int32_t blackBalance;
  uint8_t unidirectional;
  uint8_t sideFileMode;   /* VEMRA_SIDE_FILE_... */
  char sideFilePath[260]; /* used in side-file modes 1 and 2 */
  /* Low byte: environment kind (0 means 4); VEMRA_RESERVED1_... bits. */
  int32_t reserved1;
  /* Version value for the environment data; -1 = the running application's. */
  int32_t reserved2;
  uint8_t unused[8];      /* zero, not read */
} _VEMRA_OPTION;
#pragma pack(pop)

/* C99 has no static assertion; a negative array size stops the build. */
typedef char VEMRA_OPTION_SIZE_IS_714[sizeof(_VEMRA_OPTION) == 714 ? 1 : -1];

enum {
  VEMRA_METHOD_DTG = 0,
  VEMRA_METHOD_ROLL = 1,
  VEMRA_METHOD_CUTSHEET = 2
};
enum {
  VEMRA_INK_COLOR_ONLY = 0,
  VEMRA_INK_WHITE_ONLY = 1,
  VEMRA_INK_WHITE_COLOR = 2,
  VEMRA_INK_BLACK_ONLY = 3
};
enum {
  VEMRA_RESOLUTION_0606 = 0,
  VEMRA_RESOLUTION_1212 = 1,
  VEMRA_RESOLUTION_1209 = 2,
  VEMRA_RESOLUTION_1206 = 3,
  VEMRA_RESOLUTION_12HQ = 4
};
enum {
  VEMRA_SIDE_FILE_NONE = 0,
  VEMRA_SIDE_FILE_MAKE = 1,
  VEMRA_SIDE_FILE_APPLY = 2
};
/* Bits of reserved1 above its low byte. */
#define VEMRA_RESERVED1_EXTENDED_CHOKE 0x10000
#define VEMRA_RESERVED1_ALTERNATE_MODE 0x20000

/* Validation codes of Vemra_CheckOption, in the order it checks. */
enum {
  VEMRA_OPTION_OUTPUT_PATH = -1101,
  VEMRA_OPTION_COPIES = -1102,
  VEMRA_OPTION_PAGE_SIZE = -1105,
  VEMRA_OPTION_INK = -1106,
  VEMRA_OPTION_RESOLUTION = -1107,
  VEMRA_OPTION_HIGHLIGHT = -1108,
  VEMRA_OPTION_MASK = -1109,
  VEMRA_OPTION_INK_VOLUME = -1110,
  VEMRA_OPTION_DOUBLE_PRINT = -1111,
  VEMRA_OPTION_TOLERANCE = -1116,
  VEMRA_OPTION_MINIMUM_WHITE = -1117,
  VEMRA_OPTION_CHOKE = -1118,
  VEMRA_OPTION_SATURATION = -1120,
  VEMRA_OPTION_BRIGHTNESS = -1121,
  VEMRA_OPTION_CONTRAST = -1122,
  VEMRA_OPTION_CYAN_BALANCE = -1123,
  VEMRA_OPTION_MAGENTA_BALANCE = -1124,
  VEMRA_OPTION_YELLOW_BALANCE = -1125,
  VEMRA_OPTION_SIDE_FILE_MODE = -1127,
  VEMRA_OPTION_SIDE_FILE_OPEN = -1128,
  VEMRA_OPTION_SIDE_FILE_READ = -1129,
  VEMRA_OPTION_SIDE_FILE_MAGIC = -1130,
  VEMRA_OPTION_SIDE_FILE_RESOLUTION = -1131,
  VEMRA_OPTION_SIDE_FILE_PAGE_SIZE = -1132,
  VEMRA_OPTION_BLACK_BALANCE = -1133,
  VEMRA_OPTION_PAUSE_SPAN = -1135,
  VEMRA_OPTION_DIVIDE_SPAN = -1137,
  VEMRA_OPTION_PLATEN_HEIGHT = -1139,
  VEMRA_OPTION_PRINT_METHOD = -1148
};

/* 0 when the record is valid, else the code of the first failing check.
 * lenient allows the 0606 resolution for DTG and minimum white 0. */
VEMRA_API int Vemra_CheckOption(int lenient, _VEMRA_OPTION option);
VEMRA_API int VemraCheckOption(int lenient, _VEMRA_OPTION option);
/* Normalises a valid record in place. A balance that validation leaves out
 * for the ink (white-only: all four; black-only: cyan, magenta, yellow) and
 * that is outside -5..5 becomes 0, so that a record that passes validation
 * also opens. */
VEMRA_API void Vemra_ModifyOption(_VEMRA_OPTION *option);
/* Replaces the job name by its last path component. */
VEMRA_API void FixJobName(_VEMRA_OPTION *option);
VEMRA_API PRINT_INFO Vemra_OptionToPrintInfo(_VEMRA_OPTION option);
/* fileOutput: the job writes a print file for the viewer. */
VEMRA_API OUTPUT_INFO Vemra_OptionToOutputInfo(_VEMRA_OPTION option, bool fileOutput);
/* Print passes of the job. */
VEMRA_API int Vemra_GetPrintTime(_VEMRA_OPTION option);
/* White amount of the minimum-white setting; 0 for inks without white. */
VEMRA_API int Vemra_GetWhiteness(_VEMRA_OPTION option);
/* Print time as the print dialogue shows it. */
VEMRA_API int Vemra_GetPrintTimeDisp(_VEMRA_OPTION option);
/* Validates (not lenient); on success stores the print-time display value and
 * whiteness of the normalised record and returns 0. */
VEMRA_API int QZCalcOption(int *printTimeDisp, int *whiteness, _VEMRA_OPTION option);
VEMRA_API int VemraCalcOption(int *printTimeDisp, int *whiteness, _VEMRA_OPTION option);

VEMRA_EXTERN_C_END

#endif /* VEMRA_JOB_OPTIONS_H */
