// PNG decoding with libpng, and scaled drawing of the image into page bands.
#include "pipeline/job/png_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "platform/stdio_file.h"

namespace vemra {
namespace {

using platform::FileCloser;

// libpng's own handlers print to standard error; an unreadable file is
// reported by the result alone.
[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool readPng(const std::string& path, RgbaImage& image) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_bytep> rows;
  RgbaImage decoded;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || std::uint64_t(width) * height * 4 > kMaxImageBytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  decoded.width = static_cast<int>(width);
  decoded.height = static_cast<int>(height);
  decoded.pixels.resize(std::size_t(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.pixels.data() + std::size_t(y) * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  image = std::move(decoded);
  return true;
}

void drawImageIntoBand(const RgbaImage& image, const PageRect& rect, int width, int firstLine, int lines,
                       std::vector<std::uint8_t>& band) {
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

  auto texel = [&](int x, int y) {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
  };
  for (std::int64_t y = y0; y < y1; ++y) {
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
        const double a = w[k] * p[k][3];
        alpha += a;
        for (int c = 0; c < 3; ++c) colour[c] += a * p[k][c];
      }
      if (alpha <= 0) continue;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(std::min(255.0, colour[c] / alpha)));
      out[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, alpha)));
    }
  }
}

}  // namespace vemra
