/* The pipeline's working settings made from the job-option record: PRINT_INFO
 * (page and print settings) and OUTPUT_INFO (output, colour, white and
 * environment settings). Every later stage of a print job reads them. */
#ifndef VEMRA_PRINT_INFO_H
#define VEMRA_PRINT_INFO_H

#include <stdint.h>

#include "vemra/environment.h"

VEMRA_EXTERN_C_BEGIN

/* One entry of the platen table, copied whole into PRINT_INFO.
 * Lengths are 600-dpi pixels. */
typedef struct PLATEN_INFO {
  char name[16];           /* zero-filled */
  int32_t reservedWords[5]; /* zero */
  int32_t width;
  int32_t height;
  int32_t xOffset;
  int32_t yOffset;
} PLATEN_INFO;

/* Resolution codes of a job: 0 = 600 dpi, 3 = 1200 dpi, 4 = 900 dpi. */
typedef struct RESOLUTION {
  int32_t horizontal;
  int32_t vertical;
} RESOLUTION;

/* White-underbase settings of a job, read by white generation and choke. */
typedef struct WHITEDATA_TYPE {
  uint8_t whiteOn;        /* the ink set prints white */
  int32_t whiteType;      /* white source type: 1 or 2 for white plus colour, 3 otherwise */
  int32_t reservedWhite;  /* always 0 */
  int32_t xRadius;        /* choke */
  int32_t yRadius;        /* choke */
  uint8_t whiteAsBase;    /* 1 */
} WHITEDATA_TYPE;

typedef struct PRINT_INFO {
  int32_t ink;                  /* as in the option record */
  PLATEN_INFO platen;           /* the platen table entry of the page size */
  uint32_t platenHeightGiven;
  uint32_t platenHeightIndex;
  int32_t compressionType;      /* COMPRESSION_TYPE of the raster lines; 1 = PackBits */
  int32_t packBitsThreshold;    /* percent; 99 */
  int32_t copies;
  char jobName[128];            /* zero-filled after the name */
  uint8_t headFastMove;         /* 1 */
  uint8_t unidirectional;
  uint8_t checksumMode;         /* 0: no checksum records */
  uint8_t writerFlag;           /* goes into record 0x33; 0 */
  uint32_t reservedAfterWriterFlag; /* zero */
  uint32_t whiteWanted;         /* 1; the white-layer key, written plus one into record 0x2D */
  uint8_t materialBlack;
  uint8_t multiplePass;
  uint32_t doublePrint;
  uint8_t overrideFlag;         /* 0; forces the plain header and graphic start */
  uint32_t printMethodCode;     /* 2 when the print method is not DTG, else 0 */
} PRINT_INFO;

typedef struct OUTPUT_INFO {
  RESOLUTION resolution;        /* horizontal and vertical resolution codes */
  uint8_t is12HQ;               /* resolution 12HQ */
  uint8_t headMode;             /* 0 here; the page pipeline may set it */
  int32_t outputKind;           /* 0 side-file making, 1 print file for the viewer, 2 printer */
  uint8_t autoSetting;          /* 1: the auto-setting step chooses the table files */
  WHITEDATA_TYPE white;
  int32_t maskPercent;
  int32_t mask;
  int32_t printTime;
  int32_t highlight;
  /* Zero here; the page pipeline writes its white fractions and step count. */
  int32_t whiteMaximum;
  int32_t whiteMinimum;
  int32_t whiteStepCount;
  int32_t whiteness;
  int32_t minimumWhite;
  int32_t whitePass;            /* 2 or 4 */
  int32_t whiteCapacity;        /* zero here; written by the page pipeline */
  uint8_t whiteReduced;         /* 1: white amounts are scaled by 0.95 */
  uint8_t ecoMode;
  uint8_t notDtg;               /* the print method is not DTG */
  uint8_t doubleWidth;          /* 0 */
  uint8_t transparentColorOn;
  int32_t transparentColor;
  int32_t tolerance;            /* the option's tolerance + 1 */
  int32_t saturation;
  int32_t brightness;
  int32_t contrast;
  uint8_t pause;
  int32_t pauseSpan;
  uint8_t divide;
  int32_t divideSpan;
  int32_t cyanBalance;
  int32_t magentaBalance;
  int32_t yellowBalance;
  int32_t blackBalance;
  int32_t inkVolumeStep;        /* 10 - ink volume */
  char calibrationPath[260];    /* table paths, filled by the auto-setting step */
  char lutPath[260];
  char improvePath[260];
  int32_t inkLimit;             /* percent; 180 until the auto-setting step replaces it */
  int32_t reservedBeforeBinarization; /* cleared by the auto-setting step */
  int32_t binarizationType;     /* BINARIZATION_TYPE: 6 for DTG, 5 for the other methods */
  float blackDivisor;           /* of the ink limit; set by the auto-setting step */
  int32_t reservedOne;          /* 1 */
  uint8_t auxiliary;            /* 0 */
  int32_t sideFileMode;         /* transparency side file: 0 none, 1 make, 2 apply */
  char sideFilePath[260];
  environment environmentData;  /* filled last */
} OUTPUT_INFO;

VEMRA_EXTERN_C_END

#endif /* VEMRA_PRINT_INFO_H */
