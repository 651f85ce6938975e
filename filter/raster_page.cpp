// The raster page source: one page of 8-bit RGB raster, in bands of 600 lines,
// and the pages after it, counted but not printed.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "filter/band_reader.h"
#include "filter/filter_options.h"

namespace vemra::filter {
namespace {

// Lines dropped while counting pages are read in pieces of this size, and no
// line may be longer: wider than any platen at any depth.
constexpr std::size_t kSkipPiece = 1 << 20;

}  // namespace

RasterPage::RasterPage(int fd) : fd_(fd), raster_(cupsRasterOpenIO(&RasterPage::readInput, this, CUPS_RASTER_READ)) {}

ssize_t RasterPage::readInput(void* context, unsigned char* buffer, std::size_t bytes) {
  auto* page = static_cast<RasterPage*>(context);
  for (;;) {
    // A termination ends a read that waits for the print system's previous
    // filter, which may be held up.
    if (terminationRequested) {
      errno = ECANCELED;
      return -1;
    }
    const ssize_t n = ::read(page->fd_, buffer, bytes);
    if (n >= 0) {
      page->consumed_ += static_cast<std::uint64_t>(n);
      return n;
    }
    if (errno == EAGAIN) {
      pollfd ready{page->fd_, POLLIN, 0};
      ::poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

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

namespace {

// A header field of enum type as the number the stream holds: any user can
// submit a raster, and a value outside the enum must not be read as one.
template <typename Enum>
std::uint32_t rawValue(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(std::uint32_t));
  std::uint32_t value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

}  // namespace

bool RasterPage::checkHeader(int platenWidth, int platenHeight, std::string& error) {
  if (header_.cupsBitsPerColor != 8 || rawValue(header_.cupsColorSpace) != CUPS_CSPACE_RGB ||
      rawValue(header_.cupsColorOrder) != CUPS_ORDER_CHUNKED || header_.cupsBitsPerPixel != 24) {
    error = "the raster page is not 8-bit chunky RGB";
    return false;
  }
  if (header_.cupsBytesPerLine != 3 * header_.cupsWidth) {
    error = "the raster lines are not 3 bytes a pixel";
    return false;
  }
  if (header_.HWResolution[0] != kRasterDpi || header_.HWResolution[1] != kRasterDpi) {
    error = "the raster page is not 600 dpi";
    return false;
  }
  platenWidth_ = platenWidth;
  platenHeight_ = platenHeight;
  left_ = top_ = 0;
  if (header_.cupsWidth < static_cast<unsigned>(platenWidth)) {
    // Points to pixels; the box is measured from the bottom left of the page.
    left_ = static_cast<int>(header_.ImagingBoundingBox[0] * kRasterDpi / 72);
    const unsigned boxTop = header_.ImagingBoundingBox[3];
    top_ = header_.PageSize[1] > boxTop ? static_cast<int>((header_.PageSize[1] - boxTop) * kRasterDpi / 72) : 0;
  }
  // Lines are handed on numbered as int from the page's top on the platen.
  if (std::uint64_t(header_.cupsHeight) + std::uint64_t(top_) + kBandLines >
      std::uint64_t(std::numeric_limits<int>::max())) {
    error = "the raster page has " + std::to_string(header_.cupsHeight) + " lines, more than can be numbered";
    return false;
  }
  if (header_.cupsWidth == 0 || left_ + header_.cupsWidth > static_cast<unsigned>(platenWidth)) {
    error = "the raster page is " + std::to_string(header_.cupsWidth) + " pixels wide from pixel " +
            std::to_string(left_) + ", the platen " + std::to_string(platenWidth);
    return false;
  }
  return true;
}

unsigned RasterPage::linesOnPlaten() const {
  return static_cast<unsigned>(
      std::clamp<std::int64_t>(std::int64_t(platenHeight_) - top_, 0, std::int64_t(header_.cupsHeight)));
}

unsigned RasterPage::linesBelowPlaten() const { return firstPageHeight_ - firstPageOnPlaten_; }

int RasterPage::readBands(const BandSink& sink, std::string& error) {
  // Lines below the platen would be ignored by the job: they are not read.
  const unsigned height = linesOnPlaten();
  firstPageHeight_ = header_.cupsHeight;
  firstPageOnPlaten_ = height;
  const unsigned bytesPerLine = header_.cupsBytesPerLine;
  const std::size_t bandLineBytes = std::size_t(platenWidth_) * 3;
  const std::size_t leftBytes = std::size_t(left_) * 3;
  std::vector<std::uint8_t> band(bandLineBytes * kBandLines, 0xFF);
  int result = kReadOk;
  for (unsigned offset = 0; offset < height; offset += kBandLines) {
    if (terminationRequested) return kReadOk;
    const unsigned lines = std::min<unsigned>(kBandLines, height - offset);
    for (unsigned line = 0; line < lines; ++line) {
      if (cupsRasterReadPixels(raster_, band.data() + line * bandLineBytes + leftBytes, bytesPerLine) !=
          bytesPerLine) {
        error = "the raster page ends at line " + std::to_string(offset + line) + " of " +
                std::to_string(header_.cupsHeight);
        return kRasterInputFailed;
      }
    }
    result = sink(band.data(), platenWidth_, static_cast<int>(lines), static_cast<int>(offset) + top_);
    if (result < 0) return result;
  }
  return result;
}

bool RasterPage::skipLines(std::uint64_t lines, std::uint64_t& decoded, std::uint64_t decodedBound) {
  const std::uint64_t lineBytes = header_.cupsBytesPerLine;
  if (lines == 0) return true;
  if (lineBytes == 0 || lineBytes > kSkipPiece) return false;
  scratch_.resize(kSkipPiece);
  const std::uint64_t linesPerPiece = kSkipPiece / lineBytes;
  while (lines > 0) {
    const std::uint64_t n = std::min(lines, linesPerPiece);
    const auto bytes = static_cast<unsigned>(n * lineBytes);
    if (terminationRequested || cupsRasterReadPixels(raster_, scratch_.data(), bytes) != bytes) return false;
    decoded += bytes;
    // Compressed lines may repeat for a few bytes: a small stream may
    // declare far more lines than it holds bytes.
    if (decoded > consumed_ + decodedBound) return false;
    lines -= n;
  }
  return true;
}

FollowingPages RasterPage::countPages(std::uint64_t decodedBound) {
  FollowingPages found;
  std::uint64_t decoded = 0;
  if (!skipLines(firstPageHeight_ - firstPageOnPlaten_, decoded, decodedBound)) {
    found.counted = false;
    return found;
  }
  while (!terminationRequested && cupsRasterReadHeader2(raster_, &header_)) {
    ++found.pages;
    if (!skipLines(header_.cupsHeight, decoded, decodedBound)) {
      found.counted = false;
      return found;
    }
  }
  found.counted = !terminationRequested;
  return found;
}

}  // namespace vemra::filter
