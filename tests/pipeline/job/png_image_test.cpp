// Image files printed through QZPrintFile: PNG decoding into 8-bit RGBA from
// every kind of PNG (written here with libpng), the image drawn scaled into
// page bands, and whole jobs that print an image into its rectangle.
#include "pipeline/job/png_image.h"

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "library/small_page_option.h"
#include "pipeline/job/printed_file.h"
#include "pipeline/stream_walker.h"
#include "vemra/print_job.h"

namespace vemra {
namespace {

namespace fs = std::filesystem;

struct PngSpec {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<std::uint8_t> rows;  // packed rows as the file stores them
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;  // tRNS of a palette
  bool interlaced = false;
};

PngSpec spec(int width, int height, int colourType, int bitDepth, std::vector<std::uint8_t> rows) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.colourType = colourType;
  s.bitDepth = bitDepth;
  s.rows = std::move(rows);
  return s;
}

void writePng(const fs::path& path, const PngSpec& spec) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.transparency.empty()) {
    png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = spec.rows.size() / spec.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < spec.height; ++y) rows.push_back(const_cast<png_bytep>(spec.rows.data()) + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class PngFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vemra-png-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(PngFiles, EveryKindOfPngBecomes8BitRgba) {
  PngSpec palette = spec(2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x10});
  palette.palette = {{255, 0, 0}, {0, 255, 0}};
  palette.transparency = {128, 255};
  PngSpec interlaced = spec(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  interlaced.interlaced = true;
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<std::uint8_t> rgba;
  };
  const Case cases[] = {
      {"RGB", spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 0, 255}), {255, 0, 0, 255, 0, 0, 255, 255}},
      {"16-bit RGBA keeps the high bytes",
       spec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}),
       {0x12, 0xAB, 0xFF, 0x80}},
      {"4-bit grey", spec(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0xF0}), {255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey with alpha", spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 50}), {100, 100, 100, 50}},
      {"2-bit palette with transparency", palette, {255, 0, 0, 128, 0, 255, 0, 255}},
      {"interlaced", interlaced, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "image.png";
    writePng(path, c.spec);
    RgbaImage image;
    ASSERT_TRUE(readPng(path, image)) << c.name;
    EXPECT_EQ(image.width, c.spec.width) << c.name;
    EXPECT_EQ(image.height, c.spec.height) << c.name;
    EXPECT_EQ(image.pixels, c.rgba) << c.name;
  }
}

TEST_F(PngFiles, WhatIsNoWholePngIsRefused) {
  writePng(folder_ / "whole.png", spec(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(48, 7)));
  std::ifstream in(folder_ / "whole.png", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::ofstream(folder_ / "cut.png", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  std::ofstream(folder_ / "text.png") << "not an image";
  RgbaImage image;
  image.width = 9;
  EXPECT_FALSE(readPng(folder_ / "cut.png", image));
  EXPECT_FALSE(readPng(folder_ / "text.png", image));
  EXPECT_FALSE(readPng(folder_ / "missing.png", image));
  EXPECT_EQ(image.width, 9);  // untouched
}

// A picture larger than its bound is read row by row and averaged down to
// its rectangle: each picture pixel the alpha-weighted mean of its source
// pixels' colours, and the mean of their alpha (worked out by hand below).
// An interlaced one cannot be read so and is refused; so is a cut one, and
// one that declares more pixels than may be read in bounded time.
TEST_F(PngFiles, APngBeyondItsBoundIsAveragedDownToItsRectangle) {
  PngSpec four = spec(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                      {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0,
                       255, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0});
  writePng(folder_ / "four.png", four);
  const PictureBound bound{4 * 4, 2, 1};  // 4 pixels, into 2 x 1
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((folder_ / "four.png").c_str(), "rb"), std::fclose);
  RgbaImage image;
  ASSERT_TRUE(readPng(file.get(), bound, image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // Left: red, blue, white, black, all opaque: (510 x 255 + 510) / 1020 = 128,
  // (255 x 255 + 510) / 1020 = 64. Right: green twice and transparent twice.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{128, 64, 128, 255, 0, 255, 0, 128}));
  // Averaged down to its rectangle even when it would fit whole: more pixels
  // than the rectangle's are not printed. Whole when there is no rectangle.
  std::rewind(file.get());
  ASSERT_TRUE(readPng(file.get(), PictureBound{4 * 8, 2, 1}, image));
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{128, 64, 128, 255, 0, 255, 0, 128}));
  std::rewind(file.get());
  ASSERT_TRUE(readPng(file.get(), PictureBound{4 * 8, 0, 0}, image));
  EXPECT_EQ(image.width, 4);

  four.interlaced = true;
  writePng(folder_ / "interlaced.png", four);
  file.reset(std::fopen((folder_ / "interlaced.png").c_str(), "rb"));
  image.width = 9;
  EXPECT_FALSE(readPng(file.get(), bound, image));
  EXPECT_EQ(image.width, 9);

  writePng(folder_ / "rows.png", spec(64, 64, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(64 * 64 * 3, 77)));
  std::ifstream in(folder_ / "rows.png", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::ofstream(folder_ / "cut.png", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 20));
  file.reset(std::fopen((folder_ / "cut.png").c_str(), "rb"));
  EXPECT_FALSE(readPng(file.get(), PictureBound{4 * 100, 10, 10}, image));
  EXPECT_EQ(image.width, 9);

  // Declared 40000 x 40000, 1.6 billion pixels, in 73 bytes; refused before
  // any of its image data is read (libpng alone refuses a file without them).
  std::vector<std::uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  const std::vector<std::uint8_t> ihdr = {'I', 'H', 'D', 'R', 0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40, 8, 6, 0, 0, 0};
  const auto crc = [](const std::vector<std::uint8_t>& chunk) {
    const uLong c = crc32(0, chunk.data(), static_cast<uInt>(chunk.size()));
    return std::vector<std::uint8_t>{std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
  };
  huge.insert(huge.end(), ihdr.begin(), ihdr.end());
  for (const std::uint8_t b : crc(ihdr)) huge.push_back(b);
  // Image data: a zlib stream of one stored block of five zero bytes.
  const std::vector<std::uint8_t> idat = {'I',  'D',  'A',  'T', 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA,
                                          0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01};
  huge.insert(huge.end(), {0, 0, 0, 16});
  const long imageData = static_cast<long>(huge.size()) + 4;
  huge.insert(huge.end(), idat.begin(), idat.end());
  for (const std::uint8_t b : crc(idat)) huge.push_back(b);
  const std::vector<std::uint8_t> iend = {'I', 'E', 'N', 'D'};
  huge.insert(huge.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D'});
  for (const std::uint8_t b : crc(iend)) huge.push_back(b);
  std::ofstream(folder_ / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), huge.size());
  file.reset(std::fopen((folder_ / "huge.png").c_str(), "rb"));
  ASSERT_EQ(huge.size(), 73u);
  EXPECT_FALSE(readPng(file.get(), pictureBoundFor({0, 0, 4200, 4800}), image));
  EXPECT_EQ(image.width, 9);
  EXPECT_EQ(std::ftell(file.get()), imageData) << "its image data were read";
}

// Pixel x of band line y, as four values.
std::vector<int> pixelAt(const std::vector<std::uint8_t>& band, int width, int x, int y) {
  const std::uint8_t* p = band.data() + (std::size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(BandDrawing, TheImageIsScaledBilinearlyIntoItsRectangle) {
  const RgbaImage redBlue{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  std::vector<std::uint8_t> band;
  drawImageIntoBand(redBlue, {0, 0, 4, 1}, 6, 0, 1, band);
  ASSERT_EQ(band.size(), 6u * 4);
  EXPECT_EQ(pixelAt(band, 6, 0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(band, 6, 1, 0), (std::vector<int>{191, 0, 64, 255}));  // 3/4 red, 1/4 blue
  EXPECT_EQ(pixelAt(band, 6, 2, 0), (std::vector<int>{64, 0, 191, 255}));
  EXPECT_EQ(pixelAt(band, 6, 3, 0), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(band, 6, 4, 0), (std::vector<int>{0, 0, 0, 0}));  // outside: transparent
}

TEST(BandDrawing, OnlyTheBandsLinesAndThePagesColumnsAreDrawn) {
  const RgbaImage grey{1, 1, {90, 90, 90, 255}};
  std::vector<std::uint8_t> band;
  // Rows 10-11 of the page, 2 columns left of the page: the band holds lines 11-13.
  drawImageIntoBand(grey, {-2, 10, 3, 12}, 5, 11, 3, band);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(pixelAt(band, 5, x, 0), (x < 3 ? std::vector<int>{90, 90, 90, 255} : std::vector<int>{0, 0, 0, 0})) << x;
    EXPECT_EQ(pixelAt(band, 5, x, 1)[3], 0) << x;
    EXPECT_EQ(pixelAt(band, 5, x, 2)[3], 0) << x;
  }
}

TEST(BandDrawing, TransparentNeighboursDoNotDarkenTheEdge) {
  // White next to a transparent black pixel: half covered, still white.
  const RgbaImage edge{2, 1, {255, 255, 255, 255, 0, 0, 0, 0}};
  std::vector<std::uint8_t> band;
  drawImageIntoBand(edge, {0, 0, 2, 1}, 2, 0, 1, band);
  EXPECT_EQ(pixelAt(band, 2, 0, 0), (std::vector<int>{255, 255, 255, 255}));
  drawImageIntoBand(edge, {0, 0, 4, 1}, 4, 0, 1, band);
  EXPECT_EQ(pixelAt(band, 4, 2, 0), (std::vector<int>{255, 255, 255, 64}));
}

using testing::at;
using testing::printed;
using testing::Printed;

TEST_F(PngFiles, PrintFileDrawsTheImageIntoItsRectangleOnThePage) {
  writePng(folder_ / "dark.png", spec(10, 10, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(300, 30)));
  _VEMRA_OPTION option = testing::smallPageOption("image");
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", (folder_ / "dark.qovm").c_str());
  ASSERT_EQ(QZPrintFile("Vemra", at(1000, 300), at(2000, 800), (folder_ / "dark.png").c_str(), false, option), 0);
  const Printed p = printed(folder_ / "dark.qovm");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.lines.size(), 500u);  // 1200 x 600 dpi: a stream line a page line
  EXPECT_EQ(p.lines.front(), 300u);
  EXPECT_EQ(p.lines.back(), 799u);
}

// With fixWhite, pure white is printed as white ink instead of left bare.
TEST_F(PngFiles, PrintFileFixesPureWhiteOnlyWhenAsked) {
  writePng(folder_ / "white.png", spec(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(192, 255)));
  _VEMRA_OPTION option = testing::smallPageOption("white", VEMRA_INK_WHITE_COLOR);
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", (folder_ / "white.qovm").c_str());
  std::size_t whiteRasters[2] = {};
  for (const bool fixWhite : {false, true}) {
    ASSERT_EQ(QZPrintFile("Vemra", at(0, 0), at(400, 400), (folder_ / "white.png").c_str(), fixWhite, option), 0);
    const Printed p = printed(folder_ / "white.qovm");
    ASSERT_EQ(p.error, "");
    whiteRasters[fixWhite] = p.whiteRasters;
  }
  EXPECT_EQ(whiteRasters[0], 0u);
  EXPECT_GT(whiteRasters[1], 0u);
}

TEST_F(PngFiles, PrintFileRefusesWhatItCannotRead) {
  // A file is read as what its first bytes say, whatever its name: here the
  // start of a JPEG named ".png", cut after its first segment.
  const char jpegStart[] = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0};
  std::ofstream(folder_ / "photo.png", std::ios::binary).write(jpegStart, sizeof jpegStart);
  std::ofstream(folder_ / "broken.png") << "not an image";
  _VEMRA_OPTION option = testing::smallPageOption("unreadable");
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", (folder_ / "out.qovm").c_str());
  for (const char* name : {"missing.png", "photo.png", "broken.png"}) {
    EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(10, 10), (folder_ / name).c_str(), false, option),
              QZ_JOB_IMAGE_UNREADABLE)
        << name;
  }
  EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(10, 10), nullptr, false, option), QZ_JOB_IMAGE_UNREADABLE);
  EXPECT_FALSE(fs::exists(folder_ / "out.qovm"));
}

}  // namespace
}  // namespace vemra
