// The decoders QZPrintFile drives itself, each through its library's own
// limits and scaled or row-by-row reading: JPEG (libjpeg-turbo), TIFF
// (libtiff) and WebP (libwebp). PNG has its own header (png_image.h).
#pragma once

#include <cstdint>

#include "pipeline/job/png_image.h"

namespace vemra {

// An image file open for reading: its descriptor (read with pread, from any
// offset) and the size it had when it was opened, which no read goes past.
struct ImageSource {
  int fd;
  std::uint64_t size;
};

// Each reads the whole image into a picture within bound: its own size where
// it fits, else scaled down (rowReadSize), its decoder holding no more than
// bound.workBytes while it works. False for a file that is no whole, undamaged
// image of its format or does not fit; image is then left as it was.

// JPEG, scaled by the decoder by eighths and averaged down from there; any
// warning of the decoder (corrupt data, a premature end) is damage.
bool readJpeg(const ImageSource& file, const PictureBound& bound, RgbaImage& image);
// The frame of the JPEG stream that starts at offset of file (a TIFF's JPEG
// strip or tile; file.size ends it), as the decoder reads it from the
// stream's header. False when it has none.
struct JpegFrame {
  std::uint32_t width = 0, height = 0;
  bool progressive = false;
};
bool readJpegFrame(const ImageSource& file, std::uint64_t offset, JpegFrame& frame);
// TIFF, its first image: strips read row by row, tiles a row of tiles at a
// time, each made RGBA by libtiff and averaged down.
bool readTiff(const ImageSource& file, const PictureBound& bound, RgbaImage& image);
// WebP: a still image decoded scaled by libwebp; of an animation, the first
// frame drawn on its canvas.
bool readWebp(const ImageSource& file, const PictureBound& bound, RgbaImage& image);

// Reads up to size bytes at offset; short only at the end of the file, -1 on
// failure.
long readAt(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset);

}  // namespace vemra
