// PNG decoding with libpng (whole, or averaged down row by row to the bound),
// the bound itself, and scaled drawing of the picture into page bands.
#include "pipeline/job/png_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "pipeline/job/picture_rows.h"
#include "platform/stdio_file.h"

namespace vemra {
namespace {

using platform::FileCloser;

// libpng's own handlers print to standard error; an unreadable file is
// reported by the result alone.
[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Returning lets libpng carry on after a warning; only an error ends the read.
void pngWarning(png_structp, png_const_charp) {}

// The stream libpng reads, no further than its limit: a file that grows while
// it is read ends where it was checked.
struct LimitedStream {
  std::FILE* file;
  std::uint64_t left;
};
// A read callback has no result to return, so a short read is reported through png_error, which
// ends in pngError's jump. The limit is compared before fread, so nothing past it is consumed.
void readLimited(png_structp png, png_bytep data, png_size_t length) {
  auto& stream = *static_cast<LimitedStream*>(png_get_io_ptr(png));
  if (length > stream.left || std::fread(data, 1, length, stream.file) != length) png_error(png, "read error");
  stream.left -= length;
}

}  // namespace

Picture::Picture(RgbaImage image)
    : width(image.width), height(image.height), channels(4), stride(static_cast<std::size_t>(image.width) * 4) {
  // The vector moves to the heap under shared ownership, so copies of the Picture share one buffer
  // and pixels stays valid as long as any holder does.
  auto owned = std::make_shared<std::vector<std::uint8_t>>(std::move(image.pixels));
  pixels = owned->data();
  holder = std::move(owned);
}

PictureBound pictureBoundFor(const PageRect& rect) {
  PictureBound bound{kMinPictureBound, 0, 0};
  const std::int64_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return bound;
  bound.fitWidth = width;
  bound.fitHeight = height;
  const auto pixels = std::uint64_t(width), lines = std::uint64_t(height);
  // Divides instead of multiplying, so a huge rectangle cannot overflow. The ceiling is 536870912
  // pixels: at 30000 lines, a width of 17896 or more takes it.
  if (pixels > kMaxImageBytes / 4 / lines) {
    bound.maxBytes = kMaxImageBytes;
  } else {
    bound.maxBytes = std::max(kMinPictureBound, pixels * lines * 4);
  }
  return bound;
}

PictureSize boundedSize(std::int64_t width, std::int64_t height, const PictureBound& bound, bool canScale) {
  const std::uint64_t most = bound.maxBytes / 4;  // pixels
  // The same as w * h <= most, without the product. Here h must be positive, so the range check
  // below comes before the first call.
  const auto fits = [most](std::int64_t w, std::int64_t h) { return std::uint64_t(w) <= most / std::uint64_t(h); };
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return {};
  if (fits(width, height)) return {static_cast<int>(width), static_cast<int>(height)};
  if (!canScale || bound.fitWidth <= 0 || bound.fitHeight <= 0) return {};
  std::int64_t w = std::min(width, bound.fitWidth), h = std::min(height, bound.fitHeight);
  if (!fits(w, h)) {
    // Only a rectangle beyond kMaxImageBytes gets here.
    const double scale = std::sqrt(double(most) / (double(w) * double(h)));
    // Each side keeps at least one pixel, and that can leave the product too large. With most =
    // 100, a size of 1000 x 1 scales to 316 x 1, and the loop then trims the longer side to 100 x
    // 1.
    w = std::max<std::int64_t>(1, static_cast<std::int64_t>(double(w) * scale));
    h = std::max<std::int64_t>(1, static_cast<std::int64_t>(double(h) * scale));
    while (!fits(w, h)) (w > h ? w : h) -= 1;
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

bool readPng(std::FILE* file, const PictureBound& bound, RgbaImage& image, std::uint64_t limit) {
  png_byte signature[8];
  // Refusing a limit below 8 also keeps the later limit - 8 from wrapping round to a huge number.
  if (limit < 8 || std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;

  // libpng's state and everything changed after setjmp, on the heap: libpng's
  // error handler jumps back here, after which no object of this frame that
  // changed since may be read. Freed however the read ends (a jump, or a
  // picture that cannot be allocated).
  struct Reading {
    Reading() = default;
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() { png_destroy_read_struct(&png, &info, nullptr); }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    // Members are initialised in the order they are declared, so png has to stay above info.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    LimitedStream stream{};
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> row;
    RgbaImage decoded;
    std::unique_ptr<PictureRows> averaged;
  };
  const auto reading = std::make_unique<Reading>();
  png_structp png = reading->png;
  png_infop info = reading->info;
  if (!png || !info) return false;
  reading->stream = {file, limit - 8};
  // These references are bound before setjmp and only the heap objects behind them change later,
  // so the jump cannot leave them stale.
  std::vector<png_bytep>& rows = reading->rows;
  std::vector<std::uint8_t>& row = reading->row;
  RgbaImage& decoded = reading->decoded;
  std::unique_ptr<PictureRows>& averaged = reading->averaged;
  // A libpng error in any call below returns here a second time. The destructor of reading then
  // frees everything, and image has not been touched.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &reading->stream, readLimited);
  // The signature was already taken from the stream, so libpng must be told not to expect it.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // Interlaced rows come in seven passes: such a picture is read whole or not at all.
  const PictureSize size = interlaced ? boundedSize(width, height, bound, false) : rowReadSize(width, height, bound);
  const bool whole = size.width == static_cast<int>(width) && size.height == static_cast<int>(height);
  if (size.width == 0) return false;
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the transformations requested above to the row layout, so it must follow all of them
  // and precede the row size check.
  png_read_update_info(png, info);
  // The buffers below are sized for four bytes a pixel; a longer row would be written past their
  // end.
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4) return false;
  if (whole) {
    decoded.width = size.width;
    decoded.height = size.height;
    decoded.pixels.resize(std::size_t(size.width) * std::size_t(size.height) * 4);
    rows.resize(height);
    // The pointers are taken after pixels has its final size, since a resize could move the
    // buffer.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.pixels.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
  } else {
    row.resize(std::size_t(width) * 4);
    averaged = std::make_unique<PictureRows>(static_cast<int>(width), static_cast<int>(height), size);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, row.data(), nullptr);
      averaged->add(row.data());
    }
    decoded = averaged->finish();
  }
  // Reads the chunks after the pixels, so a file cut off there still fails before image is
  // replaced.
  png_read_end(png, nullptr);
  image = std::move(decoded);
  return true;
}

bool readPng(const std::string& path, RgbaImage& image) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  // The default bound has no rectangle to fit, so a picture over kMaxImageBytes is refused rather
  // than scaled.
  return file && readPng(file.get(), PictureBound{}, image);
}

void drawImageIntoBand(const Picture& image, const PageRect& rect, int width, int firstLine, int lines,
                       std::vector<std::uint8_t>& band) {
  // Clearing comes before the early return, so a band the picture does not reach is still sized
  // and transparent.
  band.assign(std::size_t(width) * lines * 4, 0);
  const std::int64_t rectWidth = rect.right - rect.left;
  const std::int64_t rectHeight = rect.bottom - rect.top;
  if (rectWidth <= 0 || rectHeight <= 0 || image.width == 0 || image.height == 0) return;
  const double scaleX = double(image.width) / double(rectWidth);
  const double scaleY = double(image.height) / double(rectHeight);
  const std::int64_t x0 = std::max<std::int64_t>(rect.left, 0);
  const std::int64_t x1 = std::min<std::int64_t>(rect.right, width);
  const std::int64_t y0 = std::max<std::int64_t>(rect.top, firstLine);
  const std::int64_t y1 = std::min<std::int64_t>(rect.bottom, std::int64_t(firstLine) + lines);

  // RGB pixels have no fourth byte; reading one would take the next pixel's red as alpha.
  const bool opaque = image.channels < 4;
  auto texel = [&](int x, int y) {
    // Samples beyond an edge repeat the edge pixel.
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return image.row(y) + std::size_t(x) * static_cast<std::size_t>(image.channels);
  };
  for (std::int64_t y = y0; y < y1; ++y) {
    // Maps the centre of a page line to image rows. For 2 rows drawn over 4 lines, the first line
    // gives -0.25, so iy is -1 and fy 0.75. Truncating instead of floor would give row 0 and a
    // negative weight.
    const double sy = (double(y - rect.top) + 0.5) * scaleY - 0.5;
    const int iy = static_cast<int>(std::floor(sy));
    const double fy = sy - iy;
    std::uint8_t* out = band.data() + (std::size_t(y - firstLine) * width + x0) * 4;
    for (std::int64_t x = x0; x < x1; ++x, out += 4) {
      const double sx = (double(x - rect.left) + 0.5) * scaleX - 0.5;
      const int ix = static_cast<int>(std::floor(sx));
      const double fx = sx - ix;
      const std::uint8_t* p[4] = {texel(ix, iy), texel(ix + 1, iy), texel(ix, iy + 1), texel(ix + 1, iy + 1)};
      const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      double alpha = 0, colour[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        // Colour is weighted by alpha as well as by distance, so the hidden colour of transparent
        // pixels does not bleed into edges.
        const double a = w[k] * (opaque ? 255 : p[k][3]);
        alpha += a;
        for (int c = 0; c < 3; ++c) colour[c] += a * p[k][c];
      }
      // Leaves the pixel transparent as cleared, and avoids dividing by zero below.
      if (alpha <= 0) continue;
      // Dividing by alpha undoes the weighting, so the band holds plain colour beside its alpha.
      // The cap catches rounding just above 255, which would wrap in a byte.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(std::min(255.0, colour[c] / alpha)));
      out[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, alpha)));
    }
  }
}

}  // namespace vemra
