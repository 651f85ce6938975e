// Small images and raster pages for the filter's tests, written with libpng
// and libcups the way other programs write them.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vemra::testing {

// An RGB PNG of width x height with a colour ramp and a white border.
inline void writeTestPng(const std::filesystem::path& path, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool border = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
      row[x * 3] = border ? 255 : static_cast<png_byte>(x * 255 / width);
      row[x * 3 + 1] = border ? 255 : static_cast<png_byte>(y * 255 / height);
      row[x * 3 + 2] = border ? 255 : 40;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

struct RasterSpec {
  unsigned width = 4200, height = 300;
  cups_cspace_t space = CUPS_CSPACE_RGB;
  unsigned bitsPerPixel = 24;
  unsigned linesWritten = ~0u;  // fewer than height: a cut page
  unsigned pages = 1;           // each page alike
  bool compressed = false;
  // Placement of a page narrower than its platen: the page size and imaging
  // box in points, from the bottom left.
  unsigned pageSize[2] = {0, 0};
  unsigned box[4] = {0, 0, 0, 0};
};

// A page of width x height pixels for the 7x8 platen (504 x 576 points), which
// the filter places by its imaging box at the platen's left edge, topPoints
// below its top edge.
inline RasterSpec placedPage(unsigned width, unsigned height, unsigned topPoints) {
  RasterSpec spec;
  spec.width = width;
  spec.height = height;
  spec.pageSize[0] = 504;
  spec.pageSize[1] = 576;
  spec.box[2] = width * 72 / 600;
  spec.box[3] = 576 - topPoints;
  return spec;
}

// An 8-bit raster file with grey lines.
inline void writeTestRaster(const std::filesystem::path& path, const RasterSpec& spec) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, spec.compressed ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE);
  cups_page_header2_t h{};
  h.cupsWidth = spec.width;
  h.cupsHeight = spec.height;
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = spec.bitsPerPixel;
  h.cupsBytesPerLine = spec.width * spec.bitsPerPixel / 8;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = spec.space;
  h.HWResolution[0] = h.HWResolution[1] = 600;
  h.PageSize[0] = spec.pageSize[0];
  h.PageSize[1] = spec.pageSize[1];
  for (int i = 0; i < 4; ++i) h.ImagingBoundingBox[i] = spec.box[i];
  std::vector<unsigned char> line(h.cupsBytesPerLine, 128);
  for (unsigned page = 0; page < spec.pages; ++page) {
    cupsRasterWriteHeader2(raster, &h);
    for (unsigned y = 0; y < spec.height && y < spec.linesWritten; ++y) {
      cupsRasterWritePixels(raster, line.data(), line.size());
    }
  }
  cupsRasterClose(raster);
  ::close(fd);
}

}  // namespace vemra::testing
