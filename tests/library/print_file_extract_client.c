/* The C client of the extraction and PNG functions (strict C99). */
#include "library/print_file_extract_client.h"

#include <stdlib.h>
#include <string.h>

#include "vemra/print_file_tools.h"

ClientExtractReport clientExtract(const char *printFile, const char *pngPath, uint64_t maxSize) {
  ClientExtractReport report;
  EXTRACT_INFO info;
  memset(&report, 0, sizeof report);
  memset(&info, 0, sizeof info);
  report.familyCode = QZExtractData(printFile, &info, pngPath, maxSize);
  memcpy(report.familyRecord, &info, sizeof info);
  memcpy(report.jobName, info.jobName, sizeof report.jobName);
  report.inkSet = info.inkSet;
  report.printTime = info.printTime;
  report.colourInk = info.colourInk;
  report.whiteInk = info.whiteInk;
  report.printCount = info.printCount;
  report.cyanBalance = info.cyanBalance;
  report.transparentColor = info.transparentColor;
  memset(&info, 0, sizeof info);
  report.modelCode = VemraExtractData(printFile, &info, NULL, 0);
  memcpy(report.modelRecord, &info, sizeof info);
  return report;
}

int clientHalvePng(const char *in, const char *out, int32_t *width, int32_t *height, int32_t *channels,
                   int32_t *dpiX) {
  ImageRecord source, target;
  bool resized;
  if (!CheckPNG(in)) return 1;
  if (!LoadPNG(in, &source)) return 2;
  *width = source.width;
  *height = source.height;
  *channels = source.channels;
  *dpiX = source.hasDpi ? source.dpiX : 0;
  target = source;
  target.width = source.width / 2 > 0 ? source.width / 2 : 1;
  target.height = source.height / 2 > 0 ? source.height / 2 : 1;
  target.dpiX = source.dpiX / 2;
  target.dpiY = source.dpiY / 2;
  target.data = malloc((size_t)target.width * (size_t)target.height * (size_t)target.channels);
  if (target.data == NULL) {
    free(source.data);
    return 3;
  }
  resized = ResizeImage(&source, &target);
  free(source.data);
  if (!resized) {
    free(target.data);
    return 3;
  }
  if (!SavePNG(out, &target)) {
    free(target.data);
    return 4;
  }
  free(target.data);
  return 0;
}
