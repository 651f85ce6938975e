// vemra-sample-image OUT.png [WIDTH HEIGHT]: writes a sample garment design as
// an RGBA PNG: a colour wheel with a white ring and a dark border on a
// transparent background, so that a print shows colour, white and choke.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/staged_file.h"

namespace {

// Hue (0-1) to an RGB colour at full saturation and value.
void hueToRgb(double hue, png_byte* rgb) {
  const double h = std::fmod(hue, 1.0) * 6.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  rgb[0] = static_cast<png_byte>(r * 255);
  rgb[1] = static_cast<png_byte>(g * 255);
  rgb[2] = static_cast<png_byte>(b * 255);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const int width = argc == 4 ? std::atoi(argv[2]) : 1200;
  const int height = argc == 4 ? std::atoi(argv[3]) : 1400;
  if (width < 16 || height < 16 || width > 20000 || height > 20000) {
    std::fprintf(stderr, "%s: size out of range\n", argv[0]);
    return 2;
  }
  // Put at its name only whole.
  vemra::platform::StagedFile out(argv[1]);
  vemra::platform::StdioFile file = out.Stream();
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(out.Error()));
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const double cx = width / 2.0, cy = height / 2.0;
  const double radius = 0.45 * (width < height ? width : height);
  std::vector<png_byte> row(std::size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      png_byte* p = &row[std::size_t(x) * 4];
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy) / radius;
      p[0] = p[1] = p[2] = 0;
      p[3] = 0;  // transparent: bare garment
      if (d < 0.62) {  // colour wheel, paler towards the centre
        hueToRgb(std::atan2(dy, dx) / (2 * M_PI) + 0.5, p);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<png_byte>(255 - (255 - p[c]) * (0.25 + 0.75 * d / 0.62));
        p[3] = 255;
      } else if (d < 0.8) {  // white ring: near-white, since pure white is the bare garment
        p[0] = p[1] = p[2] = 248;
        p[3] = 255;
      } else if (d < 1.0) {  // dark border
        p[0] = 30, p[1] = 30, p[2] = 60;
        p[3] = 255;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file.release()) != 0 || !out.Commit()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(out.Error() != 0 ? out.Error() : EIO));
    return 1;
  }
  return 0;
}
