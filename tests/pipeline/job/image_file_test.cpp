// Image files other than PNG, read through the desktop's image loader: files
// of every format taken, written with GdkPixbuf's own savers or byte by byte
// here, whole and cut; formats that are not taken; pictures beyond their
// bound, refused or read scaled down; then whole jobs of QZPrintFile on them.
#include "pipeline/job/image_file.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "library/small_page_option.h"
#include "pipeline/job/png_image.h"
#include "pipeline/job/printed_file.h"
#include "printfile/bounded_run.h"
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

// The picture's pixels as RGBA rows without padding.
Bytes pixelsOf(const Picture& picture) {
  Bytes out;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* p = picture.row(y);
    for (int x = 0; x < picture.width; ++x, p += picture.channels) {
      out.insert(out.end(), p, p + 3);
      out.push_back(picture.channels == 4 ? p[3] : 255);
    }
  }
  return out;
}

bool readImage(const fs::path& path, Picture& picture) { return readImageFile(path, PictureBound{}, picture); }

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
  Picture jpegPicture;
  ASSERT_TRUE(readImage(folder_ / "halves.jpg", jpegPicture));
  ASSERT_EQ(jpegPicture.width, 16);
  ASSERT_EQ(jpegPicture.height, 8);
  const RgbaImage jpeg{16, 8, pixelsOf(jpegPicture)};
  for (std::size_t i = 3; i < jpeg.pixels.size(); i += 4) ASSERT_EQ(jpeg.pixels[i], 255) << i;
  const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
  const std::uint8_t* red = &jpeg.pixels[(4 * 16 + 3) * 4];
  const std::uint8_t* blue = &jpeg.pixels[(4 * 16 + 12) * 4];
  EXPECT_TRUE(near(red[0], 200) && near(red[1], 30) && near(red[2], 40));
  EXPECT_TRUE(near(blue[0], 20) && near(blue[1], 30) && near(blue[2], 210));

  // TIFF with alpha: exact, transparency kept.
  const Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 255, 255, 255, 255};
  savePixels(folder_ / "alpha.tiff", "tiff", 2, 2, true, rgba);
  Picture tiffPicture;
  ASSERT_TRUE(readImage(folder_ / "alpha.tiff", tiffPicture));
  EXPECT_EQ(tiffPicture.width, 2);
  EXPECT_EQ(tiffPicture.height, 2);
  const RgbaImage tiff{2, 2, pixelsOf(tiffPicture)};
  EXPECT_EQ(tiff.pixels[3], 255);
  EXPECT_EQ(tiff.pixels[7], 0);
  EXPECT_EQ(tiff.pixels[11], 128);
  EXPECT_EQ(Bytes(tiff.pixels.begin(), tiff.pixels.begin() + 3), (Bytes{10, 20, 30}));
  EXPECT_EQ(Bytes(tiff.pixels.begin() + 12, tiff.pixels.end()), (Bytes{255, 255, 255, 255}));

  // GIF: palette colours, the transparent one with alpha 0.
  writeBytes(folder_ / "four.gif", kGif);
  Picture gifPicture;
  ASSERT_TRUE(readImage(folder_ / "four.gif", gifPicture));
  ASSERT_EQ(gifPicture.width, 2);
  ASSERT_EQ(gifPicture.height, 2);
  const RgbaImage gif{2, 2, pixelsOf(gifPicture)};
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
  Picture image;
  image.width = 9;
  for (const char* name : {"cut.jpg", "notes.jpg", "cut.gif", "missing.tiff"}) {
    EXPECT_FALSE(readImage(folder_ / name, image)) << name;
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


// A GIF89a of width x height pixels (colours 0-2 of a four-colour table) as
// one frame at (x, y) on a screen of screenWidth x screenHeight. Each pixel's
// code follows a clear code, so every code is 3 bits wide.
Bytes gifOf(int width, int height, int screenWidth, int screenHeight, int x = 0, int y = 0) {
  Bytes codes;
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](std::uint32_t code) {
    bits |= code << count;
    count += 3;
    for (; count >= 8; count -= 8, bits >>= 8) codes.push_back(static_cast<std::uint8_t>(bits));
  };
  for (int i = 0; i < width * height; ++i) {
    put(4);
    put(static_cast<std::uint32_t>((i / 3 + i / width) % 3));
  }
  put(5);
  if (count > 0) codes.push_back(static_cast<std::uint8_t>(bits));
  const auto le16 = [](Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  le16(gif, screenWidth);
  le16(gif, screenHeight);
  gif.insert(gif.end(), {0x91, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  gif.push_back(0x2C);
  for (const int v : {x, y, width, height}) le16(gif, v);
  gif.insert(gif.end(), {0x00, 0x02});
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    gif.push_back(static_cast<std::uint8_t>(n));
    gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(i), codes.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  gif.insert(gif.end(), {0x00, 0x3B});
  return gif;
}

// A binary PPM (P6) of the given RGB pixels.
Bytes ppmOf(int width, int height, const Bytes& rgb) {
  const std::string head = "P6\n# made by the test\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes ppm(head.begin(), head.end());
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  return ppm;
}

// An uncompressed true-colour TGA (type 2), rows bottom first, BGR.
Bytes tgaOf(int width, int height, const Bytes& rgb) {
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 24, 0};
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[std::size_t(y * width + x) * 3];
      tga.insert(tga.end(), {p[2], p[1], p[0]});
    }
  }
  return tga;
}

bool canSave(const char* format) {
  for (GSList* f = gdk_pixbuf_get_formats(), *start = f; f != nullptr || (g_slist_free(start), false); f = f->next) {
    auto* info = static_cast<GdkPixbufFormat*>(f->data);
    gchar* name = gdk_pixbuf_format_get_name(info);
    const bool found = std::string(name) == format && gdk_pixbuf_format_is_writable(info);
    g_free(name);
    if (found) {
      g_slist_free(start);
      return true;
    }
  }
  return false;
}

_VEMRA_OPTION printFileOption(const fs::path& out) {
  _VEMRA_OPTION option = testing::smallPageOption("image");
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", out.c_str());
  return option;
}

// Every format taken, whole and cut: a whole file prints, a file cut at half
// its length or by its last byte is refused (-2001), whatever its loader does
// with a file that ends too early (fills the missing rows, as BMP, PNM, ICO,
// WebP and PNG's loader do, or reports it).
TEST_F(ImageFiles, ACutFileOfEveryFormatIsRefused) {
  const int w = 48, h = 32;
  const Bytes rgb = detailPixels(w, h);
  struct Case {
    const char* name;
    const char* saver;  // GdkPixbuf's saver, or null: written here
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"photo.jpg", "jpeg", {}}, {"picture.img", "png", {}},  // a PNG by another name
      {"scan.tiff", "tiff", {}}, {"anim.gif", nullptr, gifOf(w, h, w, h)},
      {"paint.bmp", "bmp", {}},  {"photo.ppm", nullptr, ppmOf(w, h, rgb)},
      {"art.tga", nullptr, tgaOf(w, h, rgb)}, {"icon.ico", "ico", {}},
      {"web.webp", "webp", {}},
  };
  const fs::path out = folder_ / "out.qovm";
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.saver != nullptr) {
      if (!canSave(c.saver)) {
        // WebP is taken where its loader is installed (scripts/install-deps.sh installs it).
        std::printf("no %s loader here: %s not tried\n", c.saver, c.name);
        continue;
      }
      savePixels(folder_ / c.name, c.saver, w, h, false, rgb);
      c.bytes = readBytes(folder_ / c.name);
    }
    ASSERT_GT(c.bytes.size(), 64u);
    writeBytes(folder_ / c.name, c.bytes);
    EXPECT_EQ(QZPrintFile("Vemra", at(100, 100), at(580, 420), (folder_ / c.name).c_str(), false, printFileOption(out)), 0);
    EXPECT_EQ(printed(out).lines.size(), 320u);
    fs::remove(out);
    for (const std::size_t length : {c.bytes.size() / 2, c.bytes.size() - 1}) {
      writeBytes(folder_ / c.name, Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      EXPECT_EQ(QZPrintFile("Vemra", at(100, 100), at(580, 420), (folder_ / c.name).c_str(), false, printFileOption(out)),
                QZ_JOB_IMAGE_UNREADABLE)
          << "cut at " << length << " of " << c.bytes.size();
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

// A JPEG ends at the end-of-image marker that closes it: bytes after it (data
// cameras and editors append) are not the image's, even when they hold a
// start-of-scan marker; markers inside a segment (a thumbnail in its own
// segment) are not the image's either.
TEST_F(ImageFiles, AJpegEndsAtTheMarkerThatClosesIt) {
  savePixels(folder_ / "whole.jpg", "jpeg", 48, 32, false, detailPixels(48, 32));
  const Bytes whole = readBytes(folder_ / "whole.jpg");
  Bytes trailed = whole;
  trailed.insert(trailed.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD8});
  EXPECT_TRUE(jpegIsWhole(trailed));
  // A segment of the main image's header carrying a whole small JPEG; the
  // main image's scan is then cut.
  Bytes withThumbnail(whole.begin(), whole.begin() + 2);
  const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xD9};
  withThumbnail.insert(withThumbnail.end(), {0xFF, 0xE1, 0x00, static_cast<std::uint8_t>(2 + thumbnail.size())});
  withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
  withThumbnail.insert(withThumbnail.end(), whole.begin() + 2, whole.end());
  EXPECT_TRUE(jpegIsWhole(withThumbnail));
  const Bytes cutAfterThumbnail(withThumbnail.begin(), withThumbnail.end() - static_cast<std::ptrdiff_t>(whole.size() / 3));
  EXPECT_FALSE(jpegIsWhole(cutAfterThumbnail));

  const fs::path out = folder_ / "out.qovm";
  writeBytes(folder_ / "trailed.jpg", trailed);
  EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(480, 320), (folder_ / "trailed.jpg").c_str(), false, printFileOption(out)), 0);
  EXPECT_EQ(printed(out).lines.size(), 320u);
  fs::remove(out);
  // The same JPEG cut inside its scan data, with the trailer after the cut.
  Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
  cut.insert(cut.end(), trailed.begin() + static_cast<std::ptrdiff_t>(whole.size()), trailed.end());
  writeBytes(folder_ / "cut.jpg", cut);
  EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(480, 320), (folder_ / "cut.jpg").c_str(), false, printFileOption(out)),
            QZ_JOB_IMAGE_UNREADABLE);
  writeBytes(folder_ / "thumbnail.jpg", cutAfterThumbnail);
  EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(480, 320), (folder_ / "thumbnail.jpg").c_str(), false, printFileOption(out)),
            QZ_JOB_IMAGE_UNREADABLE);
  EXPECT_FALSE(fs::exists(out));
}

// A progressive JPEG's decoder holds every coefficient of the image, whatever
// size it decodes at: the walk counts them from the frame header, 64
// coefficients of 2 bytes a block, and the reader holds them to the bound.
TEST_F(ImageFiles, AProgressiveJpegsCoefficientsAreCounted) {
  savePixels(folder_ / "baseline.jpg", "jpeg", 48, 32, false, detailPixels(48, 32));
  Bytes jpeg = readBytes(folder_ / "baseline.jpg");
  JpegWalk baseline;
  EXPECT_EQ(baseline.take(jpeg), jpeg.size());
  EXPECT_TRUE(baseline.ended());
  EXPECT_EQ(baseline.wholeImageCoefficientBytes(), 0u);  // one interleaved scan: a few rows at a time
  // The saver samples luma 2 x 2 and each chroma 1 x 1 (4:2:0): luma 6 x 4
  // blocks, each chroma 3 x 2, 36 blocks in all.
  const Bytes sof0 = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x20, 0x00, 0x30, 0x03, 0x01, 0x22};
  const auto at = std::search(jpeg.begin(), jpeg.end(), sof0.begin(), sof0.end());
  ASSERT_NE(at, jpeg.end());
  at[1] = 0xC2;  // progressive
  JpegWalk progressive;
  progressive.take(jpeg);
  EXPECT_EQ(progressive.wholeImageCoefficientBytes(), 36u * 128);
}

// A frame header shorter than its components need is no JPEG's: the walk
// does not take the bytes of an earlier segment for the missing ones.
TEST(JpegWalk, AFrameHeaderMustHoldEachComponent) {
  // A segment of 30 bytes 0x44 (what sampling factors of 4 x 4 would read),
  // then a progressive frame header of a 16 x 16 picture.
  Bytes head = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x20};
  head.insert(head.end(), 30, 0x44);
  Bytes whole = head, short3 = head;
  whole.insert(whole.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00});
  short3.insert(short3.end(), {0xFF, 0xC2, 0x00, 0x08, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03});
  JpegWalk one;
  EXPECT_EQ(one.take(whole), whole.size());
  EXPECT_FALSE(one.failed());
  JpegWalk three;
  three.take(short3);
  EXPECT_TRUE(three.failed()) << "three components in a header of six bytes";
}

// Only raster formats are taken, although the desktop has loaders for more;
// and only regular files are read (a FIFO is not waited on).
TEST_F(ImageFiles, OnlyRasterFormatsInRegularFilesAreTaken) {
  const std::map<std::string, std::string> others = {
      {"vector.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" fill="red"/></svg>)"},
      {"pixmap.xpm", "/* XPM */\nstatic char *x[] = {\"2 2 1 1\", \". c #FF0000\", \"..\", \"..\"};\n"},
      {"bitmap.xbm", "#define x_width 8\n#define x_height 2\nstatic char x_bits[] = {0xFF, 0x00};\n"},
      {"cursor.ani", std::string("RIFF\x24\0\0\0ACONanih\x24\0\0\0", 20) + std::string(36, '\0')},
  };
  const fs::path out = folder_ / "out.qovm";
  for (const auto& [name, text] : others) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(40, 40), (folder_ / name).c_str(), false, printFileOption(out)),
              QZ_JOB_IMAGE_UNREADABLE)
        << name;
  }
  ASSERT_EQ(::mkfifo((folder_ / "pipe.jpg").c_str(), 0600), 0);
  // In a child with a bound on its time: a reader that waited on the FIFO
  // fails the test instead of hanging it.
  EXPECT_EQ(testing::runBounded([&] {
              return QZPrintFile("Vemra", at(0, 0), at(40, 40), (folder_ / "pipe.jpg").c_str(), false,
                                 printFileOption(out));
            }),
            QZ_JOB_IMAGE_UNREADABLE);
  EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(40, 40), folder_.c_str(), false, printFileOption(out)),
            QZ_JOB_IMAGE_UNREADABLE);
  EXPECT_FALSE(fs::exists(out));
}

TEST(PictureBound, FollowsTheRectangleWithinItsLimits) {
  struct Case {
    PageRect rect;
    PictureBound bound;
  };
  const Case cases[] = {
      {{0, 0, 0, 100}, {kMinPictureBound, 0, 0}},                // an empty rectangle: nothing is scaled to it
      {{10, 10, 110, 60}, {kMinPictureBound, 100, 50}},          // a small one: the least bound
      {{0, 0, 8000, 6000}, {192000000, 8000, 6000}},             // 4 bytes a pixel of the rectangle
      {{-5000, 0, 25000, 30000}, {kMaxImageBytes, 30000, 30000}},  // a huge one: the most
      {{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, {kMaxImageBytes, 0x7FFFFFFF, 0x7FFFFFFF}},
  };
  for (const Case& c : cases) {
    const PictureBound b = pictureBoundFor(c.rect);
    EXPECT_EQ(b.maxBytes, c.bound.maxBytes) << c.rect.right;
    EXPECT_EQ(b.fitWidth, c.bound.fitWidth) << c.rect.right;
    EXPECT_EQ(b.fitHeight, c.bound.fitHeight) << c.rect.right;
  }
  const PictureBound small{4 * 100 * 100, 50, 40};
  struct Size {
    std::int64_t width, height;
    bool canScale;
    int made[2];
  };
  const Size sizes[] = {
      {100, 100, false, {100, 100}},  // fits: its own size
      {100, 101, false, {0, 0}},      // too large and cannot be scaled
      {100, 101, true, {50, 40}},     // scaled to the rectangle
      {30, 400, true, {30, 40}},      // each direction no larger than the rectangle
      {0, 10, true, {0, 0}},
      {std::int64_t(1) << 32, 10, true, {0, 0}},
  };
  for (const Size& s : sizes) {
    const PictureSize made = boundedSize(s.width, s.height, small, s.canScale);
    EXPECT_EQ(made.width, s.made[0]) << s.width << "x" << s.height;
    EXPECT_EQ(made.height, s.made[1]) << s.width << "x" << s.height;
  }
  // A rectangle beyond the most: both directions shrink alike until it fits.
  const PictureSize huge = boundedSize(60000, 60000, {kMaxImageBytes, 40000, 40000}, true);
  EXPECT_LE(std::uint64_t(huge.width) * huge.height * 4, kMaxImageBytes);
  EXPECT_GT(std::uint64_t(huge.width) * huge.height * 4, kMaxImageBytes - 4 * 2 * 40000);
  EXPECT_LE(std::abs(huge.width - huge.height), 1);
}

// A picture beyond its bound is read scaled down where its reader can (JPEG
// by eighths, PNG averaged down to its rectangle, WebP to any size) and
// refused where it cannot (the others), its pixels never made.
TEST_F(ImageFiles, APictureBeyondItsBoundIsScaledDownOrRefused) {
  const int w = 64, h = 48;
  const Bytes rgb = detailPixels(w, h);
  const PictureBound bound{4 * 40 * 40, 20, 15};  // 1600 pixels, into 20 x 15
  savePixels(folder_ / "photo.jpg", "jpeg", w, h, false, rgb);
  Picture picture;
  ASSERT_TRUE(readImageFile(folder_ / "photo.jpg", bound, picture));
  EXPECT_EQ(picture.width, 32);  // 1/2: 32 x 24 fits, the whole 64 x 48 does not
  EXPECT_EQ(picture.height, 24);
  if (canSave("webp")) {
    savePixels(folder_ / "web.webp", "webp", w, h, false, rgb);
    ASSERT_TRUE(readImageFile(folder_ / "web.webp", bound, picture));
    EXPECT_EQ(picture.width, 20);
    EXPECT_EQ(picture.height, 15);
  }
  writeBytes(folder_ / "anim.gif", gifOf(w, h, w, h));
  writeBytes(folder_ / "photo.ppm", ppmOf(w, h, rgb));
  writeBytes(folder_ / "art.tga", tgaOf(w, h, rgb));
  savePixels(folder_ / "paint.bmp", "bmp", w, h, false, rgb);
  savePixels(folder_ / "scan.tiff", "tiff", w, h, false, rgb);
  savePixels(folder_ / "icon.ico", "ico", w, h, false, rgb);
  for (const char* name : {"anim.gif", "photo.ppm", "art.tga", "paint.bmp", "scan.tiff", "icon.ico"}) {
    picture.width = 7;
    EXPECT_FALSE(readImageFile(folder_ / name, bound, picture)) << name;
    EXPECT_EQ(picture.width, 7) << name;
    EXPECT_TRUE(readImageFile(folder_ / name, PictureBound{4 * 64 * 48, 20, 15}, picture)) << name;  // just fits
  }
}

// The bound holds for what a tiny file declares: a 30 kB GIF whose screen is
// 20000 x 20000 pixels, printed into a rectangle of the 7x8 page, is refused
// before the loader makes its 1.6 GB of pixels. Run in a child, whose peak
// memory the kernel reports when it ends.
TEST_F(ImageFiles, WhatATinyFileDeclaresCostsNoMemory) {
  writeBytes(folder_ / "screen.gif", gifOf(200, 200, 20000, 20000, 100, 100));
  const fs::path out = folder_ / "out.qovm";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int code = QZPrintFile("Vemra", at(0, 0), at(4200, 4800), (folder_ / "screen.gif").c_str(), false,
                                 printFileOption(out));
    ::_exit(code == QZ_JOB_IMAGE_UNREADABLE ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the picture was printed";
  EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "peak kB";
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vemra
