// API-mode submission over libcups: cupsCreateJob with the settings as job
// options, then a one-page raster document written with cupsRasterOpenIO.
#include "pipeline/system_print_path.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <cstring>

#include "pipeline/option_choices.h"

namespace vemra {
namespace {

// Any nonzero value counts as on, so a field need not hold exactly 1.
std::string flag(unsigned value) { return std::string(value ? kOnChoice : kOffChoice); }

// The API-mode choice of a resolution: the filter then reads the spool file.
std::string apiResolution(unsigned resolution) {
  // The choice table holds a second run of resolutions after the first kResolutionsPerMode
  // entries, and the sum indexes into that run: resolution 0 picks entry kResolutionsPerMode. A
  // value outside the range goes out as its decimal number, so the table is not read past that
  // run.
  return resolution < kResolutionsPerMode ? choiceName(kResolutionChoices, resolution + kResolutionsPerMode)
                                          : std::to_string(resolution);
}

// Closes the job's document; the job is then the print system's.
struct CupsOptions {
  // Count and array belong together: cupsAddOption takes both and may move the array. The
  // destructor frees them on every return path of the submission. Do not copy this struct, since
  // both copies would free the same array.
  int count = 0;
  cups_option_t* options = nullptr;
  ~CupsOptions() { cupsFreeOptions(count, options); }
};

// Write callback for the raster stream. The context is unused because the bytes go to the default
// connection, the one the document was started on. It reports either the full size or -1, never a
// partial count.
ssize_t writeRequestData(void* /*context*/, unsigned char* data, size_t size) {
  return cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE
             ? static_cast<ssize_t>(size)
             : -1;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> apiJobOptions(const _VEMRA_OPTION& o, long spoolNumber) {
  // "None" stands both for a height that was not given and for an index beyond the table.
  const std::string platen = o.platenHeightGiven && o.platenHeightIndex < kPlatenHeightChoices.size()
                                 ? choiceName(kPlatenHeightChoices, o.platenHeightIndex)
                                 : std::string("None");
  // QoJobID carries the spool number, not the print system's job id, which does not exist until
  // the job is created with these options. Print time and whiteness come from helper functions
  // rather than straight from a field. QoTransparent holds the colour in decimal when it is on, so
  // 0xFFFFFF becomes "16777215", and the off choice otherwise.
  return {
      {"copies", std::to_string(o.copies)},
      {"QoPrintMethod", choiceName(kPrintMethodChoices, o.printMethod)},
      {"PageSize", choiceName(kPageSizeChoices, o.pageSize)},
      {"QoPlatenHeight", platen},
      {"QoInk", choiceName(kInkChoices, o.ink)},
      {"QoEcoMode", flag(o.ecoMode)},
      {"QoResolution", apiResolution(o.resolution)},
      {"QoVolumeInk", std::to_string(o.inkVolume)},
      {"QoDoublePrint", std::to_string(o.doublePrint)},
      {"QoHighlight", std::to_string(o.highlight)},
      {"QoMask", std::to_string(o.mask)},
      {"QoPrintTime", std::to_string(Vemra_GetPrintTime(o))},
      {"QoWhiteness", std::to_string(Vemra_GetWhiteness(o))},
      {"QoDivide", flag(o.divide)},
      {"QoDivideSpan", std::to_string(o.divideSpan)},
      {"QoPause", flag(o.pause)},
      {"QoPauseSpan", std::to_string(o.pauseSpan)},
      {"QoMaterialBlack", flag(o.materialBlack)},
      {"QoMultiplePass", flag(o.multiplePass)},
      {"QoBakMultiplePass", flag(o.multiplePass)},
      {"QoTransparent", o.transparentColorOn ? std::to_string(o.transparentColor) : flag(0)},
      {"QoTolerance", std::to_string(o.tolerance)},
      {"QoMinWhite", std::to_string(o.minimumWhite)},
      {"QoChoke", std::to_string(o.choke)},
      {"QoSaturation", std::to_string(o.saturation)},
      {"QoBrightness", std::to_string(o.brightness)},
      {"QoContrast", std::to_string(o.contrast)},
      {"QoCyanBalance", std::to_string(o.cyanBalance)},
      {"QoMagentaBalance", std::to_string(o.magentaBalance)},
      {"QoYellowBalance", std::to_string(o.yellowBalance)},
      {"QoBlackBalance", std::to_string(o.blackBalance)},
      {"QoUniDirection", flag(o.unidirectional)},
      {"QoJobID", std::to_string(spoolNumber)},
      {"QoReserved1", std::to_string(o.reserved1)},
      {"QoReserved2", std::to_string(o.reserved2)},
  };
}

int submitApiJob(const std::string& queue, const _VEMRA_OPTION& option, long spoolNumber, int& jobId,
                 std::string& error) {
  jobId = 0;
  CupsOptions options;
  for (const auto& [name, value] : apiJobOptions(option, spoolNumber)) {
    options.count = cupsAddOption(name.c_str(), value.c_str(), options.count, &options.options);
  }
  // The length is bounded by the array size, so a name that fills the array without a terminating
  // zero is not read past its end.
  const std::string title(option.jobName, strnlen(option.jobName, sizeof option.jobName));
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), options.count, options.options);
  if (job == 0) {
    error = std::string("the print system refused the job: ") + cupsLastErrorString();
    return -1;
  }
  // Set as soon as the job exists, so a later failure returns -1 with a nonzero jobId, while a
  // refused creation leaves it 0.
  jobId = job;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), "application/vnd.cups-raster", 1) !=
      HTTP_STATUS_CONTINUE) {
    // The error text is taken before the cancel, whose own request would replace the last error.
    // Without the cancel, the job would stay in the queue with no document.
    error = std::string("the print system refused the document: ") + cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    return -1;
  }
  // The page itself carries nothing: the filter takes the pixels from the
  // spool file. One white pixel keeps the raster well formed.
  cups_raster_t* raster = cupsRasterOpenIO(writeRequestData, nullptr, CUPS_RASTER_WRITE);
  cups_page_header2_t header{};
  std::strcpy(header.MediaClass, "api");
  header.HWResolution[0] = header.HWResolution[1] = 600;
  header.cupsWidth = header.cupsHeight = 1;
  header.cupsBitsPerColor = 8;
  header.cupsBitsPerPixel = 24;
  // One pixel of 24 bits makes 1 x 24 / 8 = 3 bytes, the size of the white array below.
  header.cupsBytesPerLine = 3;
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsColorSpace = CUPS_CSPACE_RGB;
  unsigned char white[3] = {255, 255, 255};
  const bool written = raster && cupsRasterWriteHeader2(raster, &header) &&
                       cupsRasterWritePixels(raster, white, sizeof white) == sizeof white;
  if (raster) cupsRasterClose(raster);
  // The finish call stands first in the condition so that it runs even when writing failed; the
  // other way round, a failed write would skip it and leave the request open.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK || !written) {
    error = std::string("the print system did not take the document: ") + cupsLastErrorString();
    return -1;
  }
  return 0;
}

}  // namespace vemra
