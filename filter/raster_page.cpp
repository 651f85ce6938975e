// The raster page source: one page of 8-bit RGB raster, in bands of 600 lines.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "filter/band_reader.h"

namespace vemra::filter {

RasterPage::RasterPage(int fd) : raster_(cupsRasterOpen(fd, CUPS_RASTER_READ)) {}

RasterPage::~RasterPage() {
  if (raster_) cupsRasterClose(raster_);
}

bool RasterPage::readHeader(std::string& error) {
  if (!raster_ || !cupsRasterReadHeader2(raster_, &header_)) {
    error = "no raster page in the input";
    return false;
  }
  return true;
}

bool RasterPage::checkHeader(int platenWidth, std::string& error) const {
  if (header_.cupsBitsPerColor != 8 || header_.cupsColorSpace != CUPS_CSPACE_RGB ||
      header_.cupsColorOrder != CUPS_ORDER_CHUNKED || header_.cupsBitsPerPixel != 24) {
    error = "the raster page is not 8-bit chunky RGB";
    return false;
  }
  if (header_.cupsBytesPerLine != 3 * header_.cupsWidth) {
    error = "the raster lines are not 3 bytes a pixel";
    return false;
  }
  if (header_.cupsWidth != static_cast<unsigned>(platenWidth)) {
    error = "the raster page is " + std::to_string(header_.cupsWidth) + " pixels wide, the platen " +
            std::to_string(platenWidth);
    return false;
  }
  return true;
}

int RasterPage::readBands(const BandSink& sink, std::string& error) {
  const unsigned height = header_.cupsHeight;
  const unsigned bytesPerLine = header_.cupsBytesPerLine;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(bytesPerLine) * kBandLines);
  int result = kReadOk;
  for (unsigned offset = 0; offset < height; offset += kBandLines) {
    if (terminationRequested) return kReadOk;
    const unsigned lines = std::min<unsigned>(kBandLines, height - offset);
    for (unsigned line = 0; line < lines; ++line) {
      if (cupsRasterReadPixels(raster_, band.data() + static_cast<std::size_t>(line) * bytesPerLine,
                               bytesPerLine) != bytesPerLine) {
        error = "the raster page ends at line " + std::to_string(offset + line) + " of " +
                std::to_string(height);
        return kRasterInputFailed;
      }
    }
    result = sink(band.data(), static_cast<int>(header_.cupsWidth), static_cast<int>(lines),
                  static_cast<int>(offset));
    if (result < 0) return result;
  }
  return result;
}

}  // namespace vemra::filter
