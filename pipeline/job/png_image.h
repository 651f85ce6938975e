// PNG files read into 8-bit RGBA, and an RGBA image drawn scaled into a band
// of page lines, as QZPrintFile prints an image file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemra {

// Images of more RGBA bytes than this are refused rather than exhausting memory.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t(1) << 31;

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4, rows top to bottom
};

// Decodes a PNG file: palettes and low bit depths expanded, transparency kept,
// 16-bit samples reduced to 8, grey made RGB, an opaque alpha added when there
// is none. False for an unreadable or implausibly large file.
bool readPng(const std::string& path, RgbaImage& image);

// A rectangle on the page, in pixels; right and bottom are exclusive.
struct PageRect {
  std::int64_t left, top, right, bottom;
};

// Draws the image scaled to the rectangle into a band of lines firstLine ..
// firstLine + lines - 1 of a page width pixels wide. The band is cleared to
// transparent first. Bilinear sampling with premultiplied alpha.
void drawImageIntoBand(const RgbaImage& image, const PageRect& rect, int width, int firstLine, int lines,
                       std::vector<std::uint8_t>& band);

}  // namespace vemra
