// Preview image: sizes by platen, grid sampling, composition per ink set, the
// transparency colour, and the PNG as a viewer decodes it.
#include "pipeline/page/preview_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <climits>
#include <fstream>
#include <string>

namespace vemra::pipeline {
namespace {

// A ramp shaped like the colour stage's: 0 at the colour itself, 254 at the edge.
constexpr std::array<std::int32_t, 256> kRamp = [] {
  std::array<std::int32_t, 256> ramp{};
  for (int i = 0; i < 256; ++i) ramp[static_cast<std::size_t>(i)] = i * 254 / 255;
  return ramp;
}();

PreviewSettings page(int width, int height, int ink) {
  PreviewSettings s;
  s.imageWidth = width;
  s.pageWidth = width;
  s.pageHeight = height;
  s.ink = ink;
  return s;
}

// Feeds a page of one colour in bands of 600 lines (NULL bands for blank pages).
PreviewBuilder fill(const PreviewSettings& s, const std::array<std::uint8_t, 3>* colour) {
  PreviewBuilder builder(s, kRamp);
  std::vector<std::uint8_t> band(static_cast<std::size_t>(s.imageWidth) * 600 * 3);
  for (std::size_t i = 0; colour != nullptr && i < band.size(); ++i) band[i] = (*colour)[i % 3];
  for (int first = 0; first < s.pageHeight; first += 600) {
    builder.addBand(band.data(), nullptr, first, std::min(600, s.pageHeight - first));
  }
  return builder;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) return {};
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

TEST(PreviewSize, TablePagesAndOtherPages) {
  struct Case {
    int pw, ph;
    PreviewSize size;
  };
  const Case cases[] = {
      {14400, 14400, {360, 360, 138, 138}},  // grid larger than the image
      {8400, 9600, {280, 320, 138, 159}},
      {4200, 4800, {280, 320, 138, 157}},
      {9600, 12600, {240, 315, 120, 158}},
      {7500, 3000, {100, 40, 138, 163}},     // not in the table: a cell per 75 pixels
      {40, 40, {1, 1, 138, 163}},            // narrower than one cell
  };
  for (const Case& c : cases) {
    const PreviewSize s = previewSize(c.pw, c.ph);
    EXPECT_EQ(s.gridWidth, c.size.gridWidth) << c.pw;
    EXPECT_EQ(s.gridHeight, c.size.gridHeight) << c.pw;
    EXPECT_EQ(s.outputWidth, c.size.outputWidth) << c.pw;
    EXPECT_EQ(s.outputHeight, c.size.outputHeight) << c.pw;
  }
}

TEST(PreviewImage, AllWhitePageIsWhiteOrCheckerByInkSet) {
  for (int ink = 0; ink < 4; ++ink) {
    const std::array<std::uint8_t, 3> white{255, 255, 255};
    const auto image = fill(page(8400, 9600, ink), &white).rgb();
    ASSERT_EQ(image.size(), 138u * 159u * 3u);
    for (int y = 0; y < 159; y += 7) {
      for (int x = 0; x < 138; x += 5) {
        const int expected = (ink == 0 || ink == 3) ? 255 : ((x / 3 + y / 3) % 2 ? 190 : 240);
        const std::size_t at = (static_cast<std::size_t>(y) * 138 + x) * 3;
        ASSERT_EQ(image[at], expected) << "ink " << ink << " at " << x << "," << y;
        ASSERT_EQ(image[at + 2], expected);
      }
    }
  }
}

TEST(PreviewImage, SolidColourComposesPerInkSet) {
  const std::array<std::uint8_t, 3> red{200, 40, 10};
  const int grey = (77 * 200 + 150 * 40 + 29 * 10) / 256;
  struct Case {
    int ink;
    std::array<int, 3> inside;  // away from the transparent last grid row and column
  };
  const Case cases[] = {
      {0, {200, 40, 10}},
      {2, {200, 40, 10}},
      {3, {grey, grey, grey}},
      {1, {(255 * grey / 255 * 255 + (255 - 255 * grey / 255) * 240) / 255, 0, 0}},
  };
  for (const Case& c : cases) {
    // 14x16: 30 x 30 pixels a cell, sampled every third pixel of every third line.
    const auto image = fill(page(8400, 9600, c.ink), &red).rgb();
    const std::size_t at = (static_cast<std::size_t>(0) * 138 + 0) * 3;  // checker light at (0, 0)
    EXPECT_EQ(image[at], c.inside[0]) << "ink " << c.ink;
    if (c.ink != 1) {
      EXPECT_EQ(image[at + 1], c.inside[1]) << "ink " << c.ink;
      EXPECT_EQ(image[at + 2], c.inside[2]) << "ink " << c.ink;
    }
    // The last output pixel still lies inside the grid (x 277.97 of 280 cells).
    const int dark = (grey * 255 + (255 - grey) * 190) / 255;  // (137, 158) is a dark square
    EXPECT_EQ(image[(static_cast<std::size_t>(158) * 138 + 137) * 3], c.ink == 1 ? dark : c.inside[0]) << c.ink;
  }
}

TEST(PreviewImage, GridSmallerThanTheImageFillsIt) {
  // 7500 x 7500 is not in the table: a 100 x 100 grid for a 138 x 163 image.
  const std::array<std::uint8_t, 3> black{0, 0, 0};
  const auto image = fill(page(7500, 7500, 0), &black).rgb();
  EXPECT_EQ(image[(static_cast<std::size_t>(160) * 138 + 135) * 3], 0);  // lower right, inside
  EXPECT_EQ(image[(static_cast<std::size_t>(162) * 138 + 137) * 3], 255);  // last cell: transparent
}

TEST(PreviewImage, TransparencyColourFadesThatColour) {
  PreviewSettings s = page(8400, 9600, 0);
  s.transparentColorOn = true;
  s.transparentColor = 0x0A28C8;  // R 0xC8, G 0x28, B 0x0A
  s.tolerance = 11;
  const std::array<std::uint8_t, 3> same{200, 40, 10}, near{205, 40, 10}, other{0, 40, 10};
  EXPECT_EQ(fill(s, &same).rgb()[0], 255);  // ramp 0: gone
  // Distance 25 of 121: alpha x ramp[52] / 254 = 255 x 51 / 254 = 51.
  const auto faded = fill(s, &near).rgb();
  EXPECT_EQ(faded[1], 40 + 255 - 51);
  EXPECT_EQ(fill(s, &other).rgb()[0], 0);
}

TEST(PreviewImage, AlphaAndSamplingStep) {
  // RGBA: half alpha over white in ink set 0; colour above alpha saturates.
  PreviewBuilder builder(page(8400, 9600, 0), kRamp);
  std::vector<std::uint8_t> rgb(8400 * 3, 100), alpha(8400, 128);
  for (int n = 0; n < 9600; ++n) builder.addLine(rgb.data(), alpha.data(), n);
  const auto image = builder.rgb();
  EXPECT_EQ(image[0], 227);  // 100 + 255 - 128
  // Only every third line is sampled: a page whose other lines are black
  // averages to the colour of the sampled lines alone.
  PreviewBuilder sparse(page(8400, 9600, 0), kRamp);
  std::vector<std::uint8_t> black(8400 * 3, 0);
  for (int n = 0; n < 9600; ++n) sparse.addLine((n + 1) % 3 == 0 ? rgb.data() : black.data(), nullptr, n);
  EXPECT_EQ(sparse.rgb()[0], 100);
}

// Line numbers come from C clients: a band that runs up to the largest int is
// off the page, and numbering its lines must not overflow.
TEST(PreviewImage, BandsAtTheLargestLineNumbersLeaveThePageAlone) {
  const PreviewSettings s = page(600, 600, 0);
  PreviewBuilder builder(s, kRamp);
  std::vector<std::uint8_t> black(600 * 4 * 3, 0);
  builder.addBand(black.data(), nullptr, INT_MAX - 1, 4);
  builder.addLine(black.data(), nullptr, INT_MAX);
  EXPECT_EQ(builder.rgb(), PreviewBuilder(s, kRamp).rgb());
}

TEST(PreviewImage, PngDecodesToTheImageAndIsWrittenForALook) {
  // A test design: colour bars over white with a black frame.
  PreviewSettings s = page(8400, 9600, 2);
  PreviewBuilder builder(s, kRamp);
  std::vector<std::uint8_t> line(8400 * 3);
  for (int n = 0; n < 9600; ++n) {
    for (int x = 0; x < 8400; ++x) {
      std::uint8_t* p = line.data() + x * 3;
      const bool frame = x < 300 || x >= 8100 || n < 300 || n >= 9300;
      const int bar = x * 6 / 8400;
      const bool inDesign = n > 2000 && n < 7600 && x > 900 && x < 7500;
      p[0] = frame ? 0 : inDesign ? (bar % 3 == 0 ? 230 : 20) : 255;
      p[1] = frame ? 0 : inDesign ? (bar % 3 == 1 ? 200 : 30) : 255;
      p[2] = frame ? 0 : inDesign ? (bar % 3 == 2 ? 220 : 40 * bar) : 255;
    }
    builder.addLine(line.data(), nullptr, n);
  }
  int error = 1;
  const auto file = builder.png(&error);
  ASSERT_EQ(error, 0);
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(file[0], 0x89);
  EXPECT_EQ(file[1], 'P');
  const Decoded d = decode(file);
  EXPECT_EQ(d.width, 138);
  EXPECT_EQ(d.height, 159);
  EXPECT_EQ(d.rgb, builder.rgb());
  std::ofstream(std::string(VEMRA_BINARY_DIR) + "/preview_design.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  PreviewBuilder blank(s, kRamp);
  const Decoded white = decode(blank.png(&error));
  EXPECT_EQ(white.width, 138);
  EXPECT_EQ(white.rgb.size(), 138u * 159u * 3u);
}

}  // namespace
}  // namespace vemra::pipeline
