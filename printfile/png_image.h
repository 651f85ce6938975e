// PNG files through libpng as the print-file tools hold images: rows bottom
// first, colour samples blue, green, red (alpha), 8 bits, with the resolution
// of the physical-size chunk; and the bilinear scaling of previews.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/staged_file.h"

namespace vemra::printfile {

struct PngImage {
  int dpiX = 0, dpiY = 0;
  bool hasDpi = false;      // dpiX and dpiY are valid
  int width = 0, height = 0;
  int channels = 0;         // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
  int bitDepth = 8;
  std::vector<std::uint8_t> data;  // height rows of width x channels bytes, bottom row first
};

// The path ends in ".png" (any case) and names a regular file that starts
// with the PNG signature.
bool checkPng(const char* path);
// Reads a PNG from a regular file: 16-bit samples stripped, low depths and
// palettes expanded. False for anything libpng refuses and for images too
// large to hold.
bool loadPng(const char* path, PngImage& out);
// Writes an 8-bit image (1 to 4 channels); pixels per metre from the dpi when
// hasDpi is set. Staged and put in place whole (a file that stood there
// keeps its place when the write fails); false when the path names anything
// but a regular file or a link.
bool savePng(const char* path, const PngImage& image,
             const platform::FileNames& names = platform::SystemFileNames());

// A view of image pixels for scaling: rows bottom first, `channels` bytes a pixel.
struct PixelView {
  int width = 0, height = 0, channels = 0;
  std::uint8_t* data = nullptr;
};
// Bilinear scaling with the corners kept: target (x, y) samples the source at
// ((srcW - 1) x / (dstW - 1), (srcH - 1) y / (dstH - 1)). The target's channels
// are taken from the source's first ones. False when a size is empty or the
// target asks for more channels than the source has.
bool resizeImage(const PixelView& source, const PixelView& target);

// Whether a path's text after its last "." is "png" in any case.
bool hasPngExtension(const char* path);

}  // namespace vemra::printfile
