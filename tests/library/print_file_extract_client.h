/* A small C client of the print-file extraction and PNG functions: it
 * extracts a print file's record and preview under both exported names and
 * works a PNG through load, resize and save, as a program of its own would. */
#ifndef VEMRA_TESTS_PRINT_FILE_EXTRACT_CLIENT_H
#define VEMRA_TESTS_PRINT_FILE_EXTRACT_CLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the client saw: the codes and the records of both names as bytes,
 * and a few fields read by their names. */
typedef struct ClientExtractReport {
  int32_t familyCode;  /* QZExtractData */
  int32_t modelCode;   /* VemraExtractData */
  uint8_t familyRecord[220];
  uint8_t modelRecord[220];
  char jobName[128];
  int32_t inkSet;
  int32_t printTime;
  int32_t colourInk;
  int32_t whiteInk;
  int32_t printCount;
  int32_t cyanBalance;
  uint32_t transparentColor;
} ClientExtractReport;

/* Extracts printFile; the preview (if pngPath) goes to pngPath. */
ClientExtractReport clientExtract(const char *printFile, const char *pngPath, uint64_t maxSize);

/* Loads a PNG, scales it to half its size (at least 1 x 1) and saves it.
 * 0, or the number of the step that failed (1 check, 2 load, 3 resize, 4 save).
 * The loaded size, channels and resolution come back through the pointers. */
int clientHalvePng(const char *in, const char *out, int32_t *width, int32_t *height, int32_t *channels,
                   int32_t *dpiX);

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_TESTS_PRINT_FILE_EXTRACT_CLIENT_H */
