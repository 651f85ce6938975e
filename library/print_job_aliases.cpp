// The model-level names of the print API: each forwards to the family-level
// function with the same arguments.
#include "vemra/print_job.h"

extern "C" {

VEMRA_API int VemraCheckStatus(void) { return QZCheckStatus(); }
VEMRA_API int VemraGetCustom(void) { return QZGetCustom(); }
VEMRA_API void VemraEnumPrinters(void (*callback)(const char *queue)) { QZEnumPrinters(callback); }
// option travels by value, here and again into the QZ call, so changes to the parameter itself do
// not reach the caller's variable.
VEMRA_API int VemraOpenPrinter(QZPrintJob **job, const char *queue, _VEMRA_OPTION option) {
  return QZOpenPrinter(job, queue, option);
}
VEMRA_API int VemraOpenPrinterFile(QZPrintJob **job, FILE *stream, _VEMRA_OPTION option) {
  return QZOpenPrinterFile(job, stream, option);
}
VEMRA_API int VemraClosePrinter(QZPrintJob *job) { return QZClosePrinter(job); }
VEMRA_API int VemraProcessImage(QZPrintJob *job, uint64_t size, const uint8_t *rgb, int firstLine) {
  return QZProcessImage(job, size, rgb, firstLine);
}
// rgba is not const, unlike the rgb buffer of VemraProcessImage, so a caller must allow for its
// pixels being changed.
VEMRA_API int VemraProcessImage_RGBA(QZPrintJob *job, uint64_t size, uint8_t *rgba, int firstLine, bool fixWhite) {
  return QZProcessImage_RGBA(job, size, rgba, firstLine, fixWhite);
}
// topLeft and bottomRight share one type, so the compiler would not catch them being swapped on
// the way through; keep their order as in QZPrintFile.
VEMRA_API int VemraPrintFile(const char *queue, uint64_t topLeft, uint64_t bottomRight, const char *imagePath,
                             bool fixWhite, _VEMRA_OPTION option) {
  return QZPrintFile(queue, topLeft, bottomRight, imagePath, fixWhite, option);
}

}  // extern "C"
