// The image files that QZPrintFile prints, read into 8-bit RGBA: PNG files
// with libpng, every other file with the desktop's image loader (GdkPixbuf:
// JPEG, TIFF, GIF, BMP, ICO, TGA and whatever else it has loaders for).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pipeline/job/png_image.h"

namespace vemra {

// Reads an image file: a name ending ".png" (any case) through readPng, any
// other through GdkPixbuf, with its transparency kept and an opaque alpha
// added where it has none. False for a file that is no whole image (a cut
// JPEG included) or an implausibly large one; image is then left as it was.
bool readImageFile(const std::string& path, RgbaImage& image);

// True when a JPEG's scan data run up to its end-of-image marker. The loader
// fills the lines of a cut file with grey and reports no error.
bool jpegIsWhole(std::span<const std::uint8_t> bytes);

}  // namespace vemra
