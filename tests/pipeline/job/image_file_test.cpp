// Image files other than PNG, read through the desktop's image loader: JPEG
// and TIFF files that the test writes with GdkPixbuf's own savers, a GIF
// written byte by byte, and files that are no whole image (text, a cut
// JPEG); then whole jobs of QZPrintFile on them.
#include "pipeline/job/image_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "library/small_page_option.h"
#include "pipeline/job/printed_file.h"
#include "vemra/print_job.h"

namespace vemra {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes width x height pixels (RGB, or RGBA with alpha) with one of
// GdkPixbuf's savers ("jpeg", "tiff").
void savePixels(const fs::path& path, const char* format, int width, int height, bool alpha, const Bytes& pixels) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  ASSERT_NE(pixbuf, nullptr);
  const int channels = alpha ? 4 : 3, stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* out = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    std::copy_n(pixels.data() + std::size_t(y) * width * channels, width * channels, out + std::size_t(y) * stride);
  }
  GError* error = nullptr;
  const bool saved = std::string(format) == "jpeg"
                         ? gdk_pixbuf_save(pixbuf, path.c_str(), format, &error, "quality", "95", nullptr)
                         : gdk_pixbuf_save(pixbuf, path.c_str(), format, &error, nullptr);
  g_object_unref(pixbuf);
  ASSERT_TRUE(saved) << (error ? error->message : "");
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A 2 x 2 GIF89a: red, green / blue, and a white that is the transparent
// colour. Each pixel's code follows a clear code, so the code table never
// grows and every code is 3 bits wide.
const Bytes kGif = {
    'G', 'I', 'F', '8', '9', 'a',
    0x02, 0x00, 0x02, 0x00,  // screen 2 x 2
    0x91, 0x00, 0x00,        // global colour table of 4 entries, 2 bits of colour
    0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00,  // graphic control: colour 3 is transparent
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00,  // the image, 2 x 2 at 0, 0
    0x02,                    // LZW minimum code size
    0x04, 0x04, 0x43, 0x71, 0x05, 0x00,  // codes clear 0 clear 1 clear 2 clear 3 end, 3 bits each
    0x3B};

// A 48 x 32 picture of fine detail, which JPEG cannot squeeze into a few bytes.
Bytes detailPixels(int width, int height) {
  Bytes rgb(std::size_t(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 5));
  return rgb;
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vemra-images-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ImageFiles, JpegTiffAndGifBecome8BitRgba) {
  // JPEG: no alpha of its own, so every pixel is opaque; colours come back
  // near what was saved (two flat halves, red and blue).
  Bytes halves(16 * 8 * 3);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &halves[std::size_t(y * 16 + x) * 3];
      p[0] = x < 8 ? 200 : 20;
      p[1] = 30;
      p[2] = x < 8 ? 40 : 210;
    }
  }
  savePixels(folder_ / "halves.jpg", "jpeg", 16, 8, false, halves);
  RgbaImage jpeg;
  ASSERT_TRUE(readImageFile(folder_ / "halves.jpg", jpeg));
  ASSERT_EQ(jpeg.width, 16);
  ASSERT_EQ(jpeg.height, 8);
  for (std::size_t i = 3; i < jpeg.pixels.size(); i += 4) ASSERT_EQ(jpeg.pixels[i], 255) << i;
  const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
  const std::uint8_t* red = &jpeg.pixels[(4 * 16 + 3) * 4];
  const std::uint8_t* blue = &jpeg.pixels[(4 * 16 + 12) * 4];
  EXPECT_TRUE(near(red[0], 200) && near(red[1], 30) && near(red[2], 40));
  EXPECT_TRUE(near(blue[0], 20) && near(blue[1], 30) && near(blue[2], 210));

  // TIFF with alpha: exact, transparency kept.
  const Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 255, 255, 255, 255};
  savePixels(folder_ / "alpha.tiff", "tiff", 2, 2, true, rgba);
  RgbaImage tiff;
  ASSERT_TRUE(readImageFile(folder_ / "alpha.tiff", tiff));
  EXPECT_EQ(tiff.width, 2);
  EXPECT_EQ(tiff.height, 2);
  EXPECT_EQ(tiff.pixels[3], 255);
  EXPECT_EQ(tiff.pixels[7], 0);
  EXPECT_EQ(tiff.pixels[11], 128);
  EXPECT_EQ(Bytes(tiff.pixels.begin(), tiff.pixels.begin() + 3), (Bytes{10, 20, 30}));
  EXPECT_EQ(Bytes(tiff.pixels.begin() + 12, tiff.pixels.end()), (Bytes{255, 255, 255, 255}));

  // GIF: palette colours, the transparent one with alpha 0.
  writeBytes(folder_ / "four.gif", kGif);
  RgbaImage gif;
  ASSERT_TRUE(readImageFile(folder_ / "four.gif", gif));
  ASSERT_EQ(gif.width, 2);
  ASSERT_EQ(gif.height, 2);
  EXPECT_EQ(Bytes(gif.pixels.begin(), gif.pixels.begin() + 12),
            (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
  EXPECT_EQ(gif.pixels[15], 0);
}

TEST_F(ImageFiles, WhatIsNoWholeImageIsRefused) {
  savePixels(folder_ / "whole.jpg", "jpeg", 48, 32, false, detailPixels(48, 32));
  const Bytes whole = readBytes(folder_ / "whole.jpg");
  ASSERT_GT(whole.size(), 1000u);
  EXPECT_TRUE(jpegIsWhole(whole));
  // Cut in its scan data: the loader alone would fill the rest with grey.
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 6 / 10));
  EXPECT_FALSE(jpegIsWhole(cut));
  writeBytes(folder_ / "cut.jpg", cut);
  std::ofstream(folder_ / "notes.jpg") << "not an image";
  writeBytes(folder_ / "cut.gif", Bytes(kGif.begin(), kGif.begin() + 40));
  RgbaImage image;
  image.width = 9;
  for (const char* name : {"cut.jpg", "notes.jpg", "cut.gif", "missing.tiff"}) {
    EXPECT_FALSE(readImageFile(folder_ / name, image)) << name;
  }
  EXPECT_EQ(image.width, 9);  // untouched
}

using testing::at;
using testing::printed;

TEST_F(ImageFiles, PrintFilePrintsEveryFormatAndRefusesWhatIsNoImage) {
  savePixels(folder_ / "dark.jpg", "jpeg", 10, 10, false, Bytes(300, 30));
  savePixels(folder_ / "dark.tiff", "tiff", 10, 10, false, Bytes(300, 30));
  writeBytes(folder_ / "four.gif", kGif);
  _VEMRA_OPTION option = testing::smallPageOption("image");
  const fs::path out = folder_ / "out.qovm";
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", out.c_str());
  for (const char* name : {"dark.jpg", "dark.tiff", "four.gif"}) {
    ASSERT_EQ(QZPrintFile("Vemra", at(1000, 300), at(2000, 800), (folder_ / name).c_str(), false, option), 0) << name;
    const testing::Printed p = printed(out);
    EXPECT_EQ(p.error, "") << name;
    EXPECT_EQ(p.lines.size(), 500u) << name;  // 1200 x 600 dpi: a stream line a page line
  }
  fs::remove(out);
  savePixels(folder_ / "whole.jpg", "jpeg", 48, 32, false, detailPixels(48, 32));
  const Bytes whole = readBytes(folder_ / "whole.jpg");
  writeBytes(folder_ / "cut.jpg", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  std::ofstream(folder_ / "notes.tiff") << "not an image";
  for (const char* name : {"cut.jpg", "notes.tiff"}) {
    EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(10, 10), (folder_ / name).c_str(), false, option),
              QZ_JOB_IMAGE_UNREADABLE)
        << name;
  }
  EXPECT_FALSE(fs::exists(out));
}

// fixWhite turns pure white into near white for any format, as for PNG.
TEST_F(ImageFiles, PrintFileFixesPureWhiteOfAnyFormat) {
  savePixels(folder_ / "white.tiff", "tiff", 8, 8, false, Bytes(192, 255));
  _VEMRA_OPTION option = testing::smallPageOption("white", VEMRA_INK_WHITE_COLOR);
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", (folder_ / "white.qovm").c_str());
  std::size_t whiteRasters[2] = {};
  for (const bool fixWhite : {false, true}) {
    ASSERT_EQ(QZPrintFile("Vemra", at(0, 0), at(400, 400), (folder_ / "white.tiff").c_str(), fixWhite, option), 0);
    const testing::Printed p = printed(folder_ / "white.qovm");
    ASSERT_EQ(p.error, "");
    whiteRasters[fixWhite] = p.whiteRasters;
  }
  EXPECT_EQ(whiteRasters[0], 0u);
  EXPECT_GT(whiteRasters[1], 0u);
}

}  // namespace
}  // namespace vemra
