// PNG files read into 8-bit RGBA, the picture QZPrintFile draws and the bound
// on its size, and a picture drawn scaled into a band of page lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vemra {

// No picture is ever larger than this in RGBA bytes, whatever its rectangle.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t(1) << 31;
// A picture of up to this many RGBA bytes (32 megapixels) is read whole into
// any rectangle, however small: the formats that cannot be read scaled down
// stay printable for photographs.
inline constexpr std::uint64_t kMinPictureBound = std::uint64_t(128) << 20;
// A picture read scaled down is decoded row by row, all of it: its declared
// pixels bound the time, and a few bytes of deflate data can declare billions.
inline constexpr std::uint64_t kMaxScaledPixels = std::uint64_t(1) << 30;
// What a decoder may hold while it works, beside the picture it makes: a
// progressive JPEG's coefficients, a TIFF's strip or row of tiles with its
// RGBA rows, a WebP file with its lossless pixels or alpha plane. Fixed,
// whatever the file declares; enough for any photo of up to 200 megapixels
// (a progressive 4:4:4 JPEG of 200 megapixels holds 1.2 GB of coefficients,
// the largest lossless WebP 1.07 GB of pixels).
inline constexpr std::uint64_t kDecoderAllowance = std::uint64_t(1280) << 20;

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4, rows top to bottom
};

// A decoded picture as it is drawn: rows of 8-bit RGB or RGBA pixels, in a
// buffer of its own or in the image loader's (which holder keeps alive).
struct Picture {
  Picture() = default;
  Picture(RgbaImage image);  // NOLINT: takes the image's buffer
  int width = 0;
  int height = 0;
  int channels = 4;         // 3: RGB, every pixel opaque; 4: RGBA
  std::size_t stride = 0;   // bytes from one row to the next
  std::uint8_t* pixels = nullptr;
  std::shared_ptr<void> holder;

  std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};

// A rectangle on the page, in pixels; right and bottom are exclusive.
struct PageRect {
  std::int64_t left, top, right, bottom;
};

// How large a picture may be made: at most maxBytes of RGBA (4 bytes a pixel,
// whatever the loader keeps). A picture that is larger is read scaled down to
// no more than fitWidth x fitHeight where its reader can scale, and refused
// where it cannot (or when there is no rectangle to fit, 0 x 0). What its
// decoder holds while it works is held to workBytes besides.
struct PictureBound {
  std::uint64_t maxBytes = kMaxImageBytes;
  std::int64_t fitWidth = 0;
  std::int64_t fitHeight = 0;
  std::uint64_t workBytes = kDecoderAllowance;
};

// The bound of a picture drawn into rect: 4 bytes a pixel of the rectangle,
// at least kMinPictureBound and at most kMaxImageBytes. The picture is scaled
// into the rectangle anyway: more pixels than it has are not printed.
PictureBound pictureBoundFor(const PageRect& rect);

struct PictureSize {
  int width = 0;
  int height = 0;
};
// The size a picture declared as width x height is made at within bound: its
// own when it fits, else (canScale) shrunk to the rectangle and further, in
// both directions alike, until it fits. {0, 0}: it cannot be made to fit.
PictureSize boundedSize(std::int64_t width, std::int64_t height, const PictureBound& bound, bool canScale);

// Decodes a PNG stream: palettes and low bit depths expanded, transparency
// kept, 16-bit samples reduced to 8, grey made RGB, an opaque alpha added when
// there is none. A picture beyond the bound is read row by row and averaged
// down to its bounded size (an interlaced one is refused: its rows come in
// seven passes). False for a stream that is no whole PNG or does not fit;
// image is then left as it was. The stream is read from where it stands, and
// no further than limit bytes.
bool readPng(std::FILE* file, const PictureBound& bound, RgbaImage& image, std::uint64_t limit = UINT64_MAX);
// The same for a file, read whole up to kMaxImageBytes.
bool readPng(const std::string& path, RgbaImage& image);

// Draws the picture scaled to the rectangle into a band of lines firstLine ..
// firstLine + lines - 1 of a page width pixels wide. The band is cleared to
// transparent first. Bilinear sampling with premultiplied alpha.
void drawImageIntoBand(const Picture& picture, const PageRect& rect, int width, int firstLine, int lines,
                       std::vector<std::uint8_t>& band);

}  // namespace vemra
