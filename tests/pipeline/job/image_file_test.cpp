// Image files other than PNG: files of every format taken, written with
// GdkPixbuf's own savers, libjpeg, libtiff, libwebp or byte by byte here,
// whole, cut and damaged; formats that are not taken; pictures beyond their
// bound, refused or read scaled down; small files that declare huge pictures
// and large photos; then whole jobs of QZPrintFile on them.
#include "pipeline/job/image_file.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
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
  // Cut in its scan data: the decoder alone would fill the rest with grey.
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 6 / 10));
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

// A lossless WebP of the given RGB pixels, written by libwebp.
Bytes webpOf(int width, int height, const Bytes& rgb) {
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// How a JPEG's scans run: one scan of every component (baseline),
// progressive (libjpeg's 10 scans), or sequential with a scan of its own for
// each component (its decoder then holds every coefficient, as for
// progressive).
enum class Scans { Baseline, Progressive, EachComponent };

// A JPEG of width x height and 1 (grey) or 3 (RGB) components written by
// libjpeg, set up by setup(c) after its defaults, each row made by
// row(y, samples).
template <typename Setup, typename Row>
Bytes compressJpeg(int width, int height, int components, Setup setup, Row row) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &memory, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  setup(c);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> line(std::size_t(width) * std::size_t(components));
  while (c.next_scanline < c.image_height) {
    row(static_cast<int>(c.next_scanline), line.data());
    JSAMPROW r = line.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes bytes(memory, memory + size);
  jpeg_destroy_compress(&c);
  std::free(memory);
  return bytes;
}

// A JPEG of width x height written by libjpeg, each row made by row(y, rgb),
// colour at full resolution (4:4:4) or halved both ways (4:2:0).
template <typename Row>
Bytes jpegOf(int width, int height, Scans scans, bool fullColour, Row row) {
  const jpeg_scan_info each[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  return compressJpeg(width, height, 3, [&](jpeg_compress_struct& c) {
    jpeg_set_quality(&c, 90, TRUE);
    if (fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (scans == Scans::Progressive) jpeg_simple_progression(&c);
    if (scans == Scans::EachComponent) {
      c.scan_info = each;
      c.num_scans = 3;
    }
  }, row);
}

// A TIFF written by libtiff: samples of 8 or 16 bits, RGB or RGBA (alpha not
// premultiplied), in strips of rowsPerStrip rows or in tiles, interleaved or
// a plane a sample; each pixel's 8-bit value made by pixel(x, y, sample).
struct TiffLayout {
  int bits = 8;
  int samples = 3;
  std::uint32_t rowsPerStrip = 0;  // 0: one strip
  std::uint32_t tile = 0;          // tiles of tile x tile pixels instead of strips
  bool planes = false;
};
template <typename Pixel>
void writeTiff(const fs::path& path, std::uint32_t width, std::uint32_t height, const TiffLayout& layout, Pixel pixel) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (layout.samples == 4) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const int bytes = layout.bits / 8;
  const auto put = [&](std::uint8_t* at, std::uint32_t x, std::uint32_t y, int sample) {
    const std::uint8_t v = pixel(x, y, sample);
    for (int b = 0; b < bytes; ++b) at[b] = v;  // 16 bits: the value twice, v * 257
  };
  const int planes = layout.planes ? layout.samples : 1, perPixel = layout.planes ? 1 : layout.samples;
  if (layout.tile != 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
    Bytes tile(std::size_t(layout.tile) * layout.tile * perPixel * bytes);
    for (int plane = 0; plane < planes; ++plane) {
      for (std::uint32_t ty = 0; ty < height; ty += layout.tile) {
        for (std::uint32_t tx = 0; tx < width; tx += layout.tile) {
          std::fill(tile.begin(), tile.end(), 0);
          for (std::uint32_t y = ty; y < std::min(height, ty + layout.tile); ++y) {
            for (std::uint32_t x = tx; x < std::min(width, tx + layout.tile); ++x) {
              for (int s = 0; s < perPixel; ++s) {
                put(&tile[((std::size_t(y - ty) * layout.tile + (x - tx)) * perPixel + s) * bytes], x, y, plane + s);
              }
            }
          }
          ASSERT_GT(TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)), 0);
        }
      }
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip == 0 ? height : layout.rowsPerStrip);
    Bytes line(std::size_t(width) * perPixel * bytes);
    for (int plane = 0; plane < planes; ++plane) {
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          for (int s = 0; s < perPixel; ++s) put(&line[(std::size_t(x) * perPixel + s) * bytes], x, y, plane + s);
        }
        ASSERT_GE(TIFFWriteScanline(tiff, line.data(), y, static_cast<std::uint16_t>(plane)), 0);
      }
    }
  }
  TIFFClose(tiff);
}

_VEMRA_OPTION printFileOption(const fs::path& out) {
  _VEMRA_OPTION option = testing::smallPageOption("image");
  std::snprintf(option.outputPath, sizeof option.outputPath, "%s", out.c_str());
  return option;
}

// Every format taken, whole and cut: a whole file is read as the picture it
// holds, a file cut at a quarter or half its length or by its last byte is
// refused, whatever its decoder does with a file that ends too early (fills
// the missing rows, as the BMP, PNM and ICO loaders, libwebp and libpng do,
// or reports it). Through QZPrintFile, which reads every format alike, a
// whole file of a format whose decoder fills prints and a cut one gives -2001
// and leaves no file.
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
      {"web.webp", nullptr, webpOf(w, h, rgb)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.saver != nullptr) {
      savePixels(folder_ / c.name, c.saver, w, h, false, rgb);
      c.bytes = readBytes(folder_ / c.name);
    }
    ASSERT_GT(c.bytes.size(), 64u);
    writeBytes(folder_ / c.name, c.bytes);
    Picture picture;
    ASSERT_TRUE(readImage(folder_ / c.name, picture));
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    for (const std::size_t length : {c.bytes.size() / 4, c.bytes.size() / 2, c.bytes.size() - 1}) {
      writeBytes(folder_ / c.name, Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      picture.width = 7;
      EXPECT_FALSE(readImage(folder_ / c.name, picture)) << "cut at " << length << " of " << c.bytes.size();
      EXPECT_EQ(picture.width, 7);
    }
  }
  const fs::path out = folder_ / "out.qovm";
  const Bytes& bmp = cases[4].bytes;
  writeBytes(folder_ / "paint.bmp", bmp);
  EXPECT_EQ(QZPrintFile("Vemra", at(100, 100), at(580, 420), (folder_ / "paint.bmp").c_str(), false, printFileOption(out)), 0);
  EXPECT_EQ(printed(out).lines.size(), 320u);
  fs::remove(out);
  writeBytes(folder_ / "paint.bmp", Bytes(bmp.begin(), bmp.end() - 1));
  EXPECT_EQ(QZPrintFile("Vemra", at(100, 100), at(580, 420), (folder_ / "paint.bmp").c_str(), false, printFileOption(out)),
            QZ_JOB_IMAGE_UNREADABLE);
  EXPECT_FALSE(fs::exists(out));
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
  // A segment of the main image's header carrying a whole small JPEG; the
  // main image's scan is then cut.
  Bytes withThumbnail(whole.begin(), whole.begin() + 2);
  const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xD9};
  withThumbnail.insert(withThumbnail.end(), {0xFF, 0xE1, 0x00, static_cast<std::uint8_t>(2 + thumbnail.size())});
  withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
  withThumbnail.insert(withThumbnail.end(), whole.begin() + 2, whole.end());
  const Bytes cutAfterThumbnail(withThumbnail.begin(), withThumbnail.end() - static_cast<std::ptrdiff_t>(whole.size() / 3));

  const fs::path out = folder_ / "out.qovm";
  writeBytes(folder_ / "trailed.jpg", trailed);
  writeBytes(folder_ / "withThumbnail.jpg", withThumbnail);
  for (const char* name : {"trailed.jpg", "withThumbnail.jpg"}) {
    EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(480, 320), (folder_ / name).c_str(), false, printFileOption(out)), 0)
        << name;
    EXPECT_EQ(printed(out).lines.size(), 320u);
    fs::remove(out);
  }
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
// by the decoder's eighths and averaged from there, TIFF averaged row by row,
// WebP by its decoder) and refused where it cannot (the loader's formats),
// its pixels never made.
TEST_F(ImageFiles, APictureBeyondItsBoundIsScaledDownOrRefused) {
  const int w = 64, h = 48;
  const Bytes rgb = detailPixels(w, h);
  const PictureBound bound{4 * 40 * 40, 20, 15};  // 1600 pixels, into 20 x 15
  savePixels(folder_ / "photo.jpg", "jpeg", w, h, false, rgb);
  savePixels(folder_ / "scan.tiff", "tiff", w, h, false, rgb);
  writeBytes(folder_ / "web.webp", webpOf(w, h, rgb));
  Picture picture;
  for (const char* name : {"photo.jpg", "scan.tiff", "web.webp"}) {
    ASSERT_TRUE(readImageFile(folder_ / name, bound, picture)) << name;
    EXPECT_EQ(picture.width, 20) << name;
    EXPECT_EQ(picture.height, 15) << name;
  }
  writeBytes(folder_ / "anim.gif", gifOf(w, h, w, h));
  writeBytes(folder_ / "photo.ppm", ppmOf(w, h, rgb));
  writeBytes(folder_ / "art.tga", tgaOf(w, h, rgb));
  savePixels(folder_ / "paint.bmp", "bmp", w, h, false, rgb);
  savePixels(folder_ / "icon.ico", "ico", w, h, false, rgb);
  for (const char* name : {"anim.gif", "photo.ppm", "art.tga", "paint.bmp", "icon.ico"}) {
    picture.width = 7;
    EXPECT_FALSE(readImageFile(folder_ / name, bound, picture)) << name;
    EXPECT_EQ(picture.width, 7) << name;
    EXPECT_TRUE(readImageFile(folder_ / name, PictureBound{4 * 64 * 48, 20, 15}, picture)) << name;  // just fits
  }
}

// A figure of this process's /proc/self/status, in kB ("VmSize", "VmPeak").
long statusKb(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

long addressSpaceKb() { return statusKb("VmSize"); }

// A file read in a child: the verdict, and how far the child's address space
// grew beyond what it held (its high-water mark, which a fork starts afresh:
// memory allocated and never touched counts, as it does for a decoder that
// allocates by a file's word). The address space is limited to 2 GiB more,
// so that a reader gone wrong cannot take the machine's memory.
struct ChildRead {
  int read = testing::kStopped;  // 1: a picture; 0: refused; kStopped: the child was ended
  long grownKb = 0;
};

ChildRead readInChild(const fs::path& file, const PictureBound& bound) {
  ChildRead result;
  int pipe[2];
  if (::pipe(pipe) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    const long held = addressSpaceKb();
    const rlim_t space = rlim_t(held) * 1024 + (rlim_t(2) << 30);
    const struct rlimit limit {space, space};
    ::setrlimit(RLIMIT_AS, &limit);
    Picture picture;
    const ChildRead run{readImageFile(file, bound, picture) ? 1 : 0, statusKb("VmPeak") - held};
    (void)!::write(pipe[1], &run, sizeof run);
    ::_exit(0);
  }
  ::close(pipe[1]);
  if (child < 0 || ::read(pipe[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
  ::close(pipe[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return result;
}

// An animated WebP of three 200 x 150 frames whose VP8X canvas says
// width x height (the canvas field patched).
Bytes animatedWebpOf(int width, int height) {
  WebPAnimEncoderOptions options;
  EXPECT_TRUE(WebPAnimEncoderOptionsInit(&options));
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(200, 150, &options);
  WebPConfig config;
  EXPECT_TRUE(WebPConfigInit(&config));
  config.lossless = 1;
  WebPPicture frame;
  EXPECT_TRUE(WebPPictureInit(&frame));
  frame.use_argb = 1;
  frame.width = 200;
  frame.height = 150;
  EXPECT_TRUE(WebPPictureAlloc(&frame));
  for (int i = 0; i < 3; ++i) {
    for (int p = 0; p < 200 * 150; ++p) frame.argb[p] = 0xFF000000u | std::uint32_t(p * (i + 7));
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &frame, i * 100, &config));
  }
  EXPECT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, 300, nullptr));
  WebPData data;
  WebPDataInit(&data);
  EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
  Bytes bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPPictureFree(&frame);
  WebPAnimEncoderDelete(encoder);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "VP8X");
  for (int i = 0; i < 3; ++i) {
    bytes[24 + i] = static_cast<std::uint8_t>((width - 1) >> (8 * i));
    bytes[27 + i] = static_cast<std::uint8_t>((height - 1) >> (8 * i));
  }
  return bytes;
}

void putLe(Bytes& bytes, std::size_t at, std::uint32_t value, int size = 4) {
  for (int i = 0; i < size; ++i) bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A JPEG's frame header (SOFn) declaring width x height instead.
Bytes withJpegSize(Bytes jpeg, std::uint8_t sof, int width, int height) {
  const Bytes marker = {0xFF, sof};
  const auto at = std::search(jpeg.begin(), jpeg.end(), marker.begin(), marker.end());
  EXPECT_NE(at, jpeg.end());
  at[5] = static_cast<std::uint8_t>(height >> 8);
  at[6] = static_cast<std::uint8_t>(height);
  at[7] = static_cast<std::uint8_t>(width >> 8);
  at[8] = static_cast<std::uint8_t>(width);
  return jpeg;
}

// A TIFF that declares a width x height picture in one strip or one tile (of
// tile x tile pixels) of deflate data, of which only a few bytes are there.
void writeHugeTiff(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t tile) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  Bytes zeros(4096), packed(compressBound(4096));
  uLongf size = packed.size();
  ASSERT_EQ(compress(packed.data(), &size, zeros.data(), zeros.size()), Z_OK);
  if (tile != 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    ASSERT_GT(TIFFWriteRawTile(tiff, 0, packed.data(), static_cast<tmsize_t>(size)), 0);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    ASSERT_GT(TIFFWriteRawStrip(tiff, 0, packed.data(), static_cast<tmsize_t>(size)), 0);
  }
  TIFFClose(tiff);
}

// A TIFF of width pixels in strips of 16 rows of JPEG (YCbCr, 4:4:4), each
// strip's stream as given: libtiff lets the last strip's stream be taller
// than the strip.
void writeJpegStrips(const fs::path& path, std::uint32_t width, const std::vector<Bytes>& strips) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(16 * strips.size()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  for (std::size_t i = 0; i < strips.size(); ++i) {
    Bytes strip = strips[i];
    ASSERT_GT(TIFFWriteRawStrip(tiff, static_cast<std::uint32_t>(i), strip.data(), static_cast<tmsize_t>(strip.size())), 0);
  }
  TIFFClose(tiff);
}

// A TIFF of 2000 x 32 pixels in two strips of JPEG, whose last strip's
// stream declares `lastRows` rows; with a scan for each component, as its
// decoder holds every coefficient of the stream.
void writeJpegTiff(const fs::path& path, int lastRows, Scans scans = Scans::EachComponent) {
  const auto grey = [](int, std::uint8_t* row) { std::fill_n(row, 2000 * 3, 120); };
  const Bytes strip = jpegOf(2000, 16, scans, true, grey);
  writeJpegStrips(path, 2000, {strip, withJpegSize(strip, scans == Scans::Progressive ? 0xC2 : 0xC0, 2000, lastRows)});
}

// For every format, a small file that declares a huge picture (a canvas, a
// header, a frame, a strip, a palette) is refused or read within the bound,
// its reader allocating nothing by what the file declares. Read in a child
// whose address space may grow by the bound's picture and allowance (twice
// over: the sanitizer's allocator keeps what is freed a while) and 16 MB for
// the libraries; the bound is small, and what each file declares would take
// 96 MB to 400 MB, so that a guard taken away shows.
TEST_F(ImageFiles, WhatATinyFileDeclaresCostsNoMemory) {
  const Bytes rgb = detailPixels(48, 32);
  savePixels(folder_ / "small.jpg", "jpeg", 48, 32, false, rgb);
  const Bytes baseline = readBytes(folder_ / "small.jpg");
  const Bytes progressive = jpegOf(48, 32, Scans::Progressive, true, [](int, std::uint8_t* row) { std::fill_n(row, 48 * 3, 90); });
  Bytes bmpHeader = readBytes((savePixels(folder_ / "small.bmp", "bmp", 48, 32, false, rgb), folder_ / "small.bmp"));
  bmpHeader.resize(198);
  Bytes bmpOffset = bmpHeader;
  putLe(bmpHeader, 14, 0x10000000u);  // the info header's size: 256 MB
  putLe(bmpOffset, 10, 0x10000000u);  // the pixels' offset: 256 MB
  Bytes frameGif = gifOf(4, 4, 100, 100);
  putLe(frameGif, 30, 20000, 2);  // a 20000 x 20000 frame on a 100 x 100 screen
  putLe(frameGif, 32, 20000, 2);
  savePixels(folder_ / "small.ico", "ico", 16, 16, false, Bytes(16 * 16 * 3, 80));
  Bytes paletteIco = readBytes(folder_ / "small.ico");
  putLe(paletteIco, 22 + 14, 8, 2);           // 8 bits a pixel...
  putLe(paletteIco, 22 + 32, 0x4000000u);     // ...of a palette of 2^26 colours
  Bytes hugeTga = tgaOf(2, 2, Bytes(12, 50));
  putLe(hugeTga, 12, 8000, 2);
  putLe(hugeTga, 14, 8000, 2);
  const std::string ppmHead = "P6\n8000 8000\n255\n";
  Bytes hugePpm(ppmHead.begin(), ppmHead.end());
  hugePpm.resize(hugePpm.size() + 300, 7);
  writeHugeTiff(folder_ / "strip.tiff", 8000, 8000, 0);
  writeHugeTiff(folder_ / "tile.tiff", 8000, 8000, 8192);
  writeJpegTiff(folder_ / "last-strip.tiff", 8000);  // 96 MB of coefficients

  struct Case {
    const char* name;
    Bytes bytes;  // empty: written above
    int read;
  };
  const Case cases[] = {
      {"screen.gif", gifOf(20, 20, 8000, 8000, 100, 100), 0},
      {"frame.gif", frameGif, 0},
      {"canvas.webp", animatedWebpOf(20000, 20000), 1},  // the first frame, drawn small
      {"wide-canvas.webp", animatedWebpOf(60000, 60000), 1},
      {"header.bmp", bmpHeader, 0},
      {"offset.bmp", bmpOffset, 0},
      {"palette.ico", paletteIco, 0},
      {"progressive.jpg", withJpegSize(progressive, 0xC2, 8000, 8000), 0},  // 384 MB of coefficients
      {"baseline.jpg", withJpegSize(baseline, 0xC0, 30000, 30000), 0},  // its data ends early
      {"strip.tiff", {}, 0},
      {"tile.tiff", {}, 0},
      {"last-strip.tiff", {}, 0},
      {"huge.tga", hugeTga, 0},
      {"huge.ppm", hugePpm, 0},
  };
  const PictureBound bound{4u << 20, 600, 600, 8u << 20};
  const long mostKb = long(2 * (bound.maxBytes + bound.workBytes) + (16u << 20)) / 1024;
  // The loaders' modules are loaded here, before any child: not counted.
  for (const char* loaded : {"small.bmp", "small.ico"}) {
    Picture picture;
    ASSERT_TRUE(readImageFile(folder_ / loaded, bound, picture));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) writeBytes(folder_ / c.name, c.bytes);
    ASSERT_LT(fs::file_size(folder_ / c.name), 40000u);
    const ChildRead run = readInChild(folder_ / c.name, bound);
    EXPECT_EQ(run.read, c.read);
    EXPECT_LT(run.grownKb, mostKb) << "address space grown, kB";
  }
}

// Only an animated GIF's first frame is printed: its loader is given no more
// than that (it keeps every frame it gets, a kilobyte each with a colour
// table of its own, and takes longer over each new one: a 2.9 MB file of
// 100000 frames took 18 s and 95 MB), while the file is still followed to
// its trailer. Read in a child whose address space may grow by 8 MB: the
// 20000 frames here took 19 MB.
TEST_F(ImageFiles, AnAnimatedGifIsReadToItsFirstFrame) {
  const Bytes first = gifOf(48, 32, 48, 32);
  Bytes animated(first.begin(), first.end() - 1);  // its trailer comes last
  for (int i = 0; i < 20000; ++i) {
    // A 1 x 1 frame at the corner, with a table of two colours: a clear code,
    // colour 0, the end.
    animated.insert(animated.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                     0x02, 0x02, 0x44, 0x01, 0x00});
  }
  animated.push_back(0x3B);
  writeBytes(folder_ / "first.gif", first);
  writeBytes(folder_ / "animated.gif", animated);
  // In the child first: what a read here frees would stay in the heap it
  // inherits, and the child's read would find its memory there.
  const ChildRead run = readInChild(folder_ / "animated.gif", PictureBound{});
  EXPECT_EQ(run.read, 1);
  EXPECT_LT(run.grownKb, 8 * 1024) << "address space grown, kB";
  Picture expected, picture;
  ASSERT_TRUE(readImage(folder_ / "first.gif", expected));
  ASSERT_TRUE(readImage(folder_ / "animated.gif", picture));
  EXPECT_EQ(pixelsOf(picture), pixelsOf(expected));
  // The frames the loader is not given still make the file whole.
  for (const std::size_t cut : {animated.size() - 1, animated.size() / 2}) {
    writeBytes(folder_ / "cut.gif", Bytes(animated.begin(), animated.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(readImage(folder_ / "cut.gif", picture)) << "cut at " << cut;
  }
}

// Photos larger than the picture's bound print into a small rectangle, read
// scaled down to it while their decoder works within its own allowance: a
// 24-megapixel progressive JPEG with full-resolution colour (144 MB of
// coefficients, more than the 128 MiB picture) and a 36-megapixel TIFF in
// one strip. Made small here: the bounds are a hundredth of QZPrintFile's,
// the photos a hundredth of those. Smaller TIFFs show the other layouts
// (tiles of 16-bit samples with alpha, a plane a sample, 16-bit strips) come
// out as their pixels.
TEST_F(ImageFiles, LargePhotosPrintIntoASmallRectangle) {
  // Left half one colour, right half another; the halves average to their own.
  const std::uint8_t left[3] = {200, 30, 40}, right[3] = {20, 30, 210};
  writeBytes(folder_ / "photo.jpg", jpegOf(600, 400, Scans::Progressive, true, [&](int, std::uint8_t* row) {
               for (int x = 0; x < 600; ++x, row += 3) std::copy_n(x < 300 ? left : right, 3, row);
             }));
  writeTiff(folder_ / "scan.tiff", 600, 600, {}, [&](std::uint32_t x, std::uint32_t, int s) {
    return x < 300 ? left[s] : right[s];
  });
  const PictureBound bound{kMinPictureBound / 100, 480, 320, kDecoderAllowance / 100};
  const auto near = [](const std::uint8_t* p, const std::uint8_t* rgb) {
    return std::abs(p[0] - rgb[0]) <= 8 && std::abs(p[1] - rgb[1]) <= 8 && std::abs(p[2] - rgb[2]) <= 8;
  };
  for (const char* name : {"photo.jpg", "scan.tiff"}) {
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(readImageFile(folder_ / name, bound, picture));
    EXPECT_EQ(picture.width, 480);  // averaged down to the rectangle
    EXPECT_EQ(picture.height, 320);
    EXPECT_TRUE(near(picture.row(160) + 100 * picture.channels, left));
    EXPECT_TRUE(near(picture.row(160) + 380 * picture.channels, right));
  }
  // JPEG in a TIFF, in strips.
  Picture picture;
  writeJpegTiff(folder_ / "jpeg.tiff", 16);
  ASSERT_TRUE(readImage(folder_ / "jpeg.tiff", picture));
  EXPECT_EQ(picture.width, 2000);
  const std::uint8_t grey[3] = {120, 120, 120};
  EXPECT_TRUE(near(picture.row(31) + 1999 * picture.channels, grey));
  // Not progressive strips: libtiff lets each have 100 scans, each over the
  // strip (a 2 MB file of 2^30 pixels would take a minute).
  writeJpegTiff(folder_ / "progressive.tiff", 16, Scans::Progressive);
  EXPECT_FALSE(readImage(folder_ / "progressive.tiff", picture));
  // What decides is the decoder's allowance: with less than the JPEG's
  // coefficients, it is refused.
  EXPECT_FALSE(readImageFile(folder_ / "photo.jpg", {kMinPictureBound / 100, 480, 320, 1000000}, picture));

  const auto value = [](std::uint32_t x, std::uint32_t y, int s) -> std::uint8_t {
    return s == 3 ? (x % 2 ? 255 : 128) : static_cast<std::uint8_t>(x * 3 + y * 5 + s * 60);
  };
  struct Layout {
    const char* name;
    TiffLayout layout;
  };
  const Layout layouts[] = {
      {"tiles16.tiff", {16, 4, 0, 16, false}},
      {"planes.tiff", {8, 4, 5, 0, true}},
      {"strips16.tiff", {16, 3, 7, 0, false}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    writeTiff(folder_ / l.name, 40, 20, l.layout, value);
    Picture picture;
    ASSERT_TRUE(readImage(folder_ / l.name, picture));
    ASSERT_EQ(picture.width, 40);
    ASSERT_EQ(picture.height, 20);
    const Bytes pixels = pixelsOf(picture);
    for (std::uint32_t y = 0; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 40; ++x) {
        const std::uint8_t* p = &pixels[(y * 40 + x) * 4];
        const int alpha = l.layout.samples == 4 ? value(x, y, 3) : 255;
        ASSERT_EQ(p[3], alpha) << x << "," << y;
        for (int s = 0; s < 3; ++s) ASSERT_NEAR(p[s], value(x, y, s), alpha == 255 ? 0 : 1) << x << "," << y << "," << s;
      }
    }
  }
}

// A JPEG whose scan is cut at half with an end marker appended (what some
// repair tools and broken transfers leave): its decoder would fill the
// missing rows with grey and only warn. Damaged: refused, and so is a TIFF
// one of whose JPEG strips is so repaired (libtiff hands on libjpeg's warning).
TEST_F(ImageFiles, AJpegRepairedWithAnEndMarkerIsRefused) {
  const auto repair = [](const Bytes& whole) {
    Bytes repaired(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    repaired.insert(repaired.end(), {0xFF, 0xD9});
    return repaired;
  };
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const Bytes whole = jpegOf(96, 64, progressive ? Scans::Progressive : Scans::Baseline, false, [](int y, std::uint8_t* row) {
      for (int x = 0; x < 96 * 3; ++x) row[x] = static_cast<std::uint8_t>((x * 37) ^ (y * 11));
    });
    writeBytes(folder_ / "whole.jpg", whole);
    writeBytes(folder_ / "repaired.jpg", repair(whole));
    Picture picture;
    EXPECT_TRUE(readImage(folder_ / "whole.jpg", picture));
    const fs::path out = folder_ / "out.qovm";
    EXPECT_EQ(QZPrintFile("Vemra", at(0, 0), at(96, 64), (folder_ / "repaired.jpg").c_str(), false, printFileOption(out)),
              QZ_JOB_IMAGE_UNREADABLE);
    EXPECT_FALSE(fs::exists(out));

    const Bytes strip = jpegOf(96, 16, progressive ? Scans::EachComponent : Scans::Baseline, true, [](int y, std::uint8_t* row) {
      for (int x = 0; x < 96 * 3; ++x) row[x] = static_cast<std::uint8_t>((x * 37) ^ (y * 11));
    });
    writeJpegStrips(folder_ / "whole.tiff", 96, {strip, strip});
    writeJpegStrips(folder_ / "repaired.tiff", 96, {strip, repair(strip)});
    EXPECT_TRUE(readImage(folder_ / "whole.tiff", picture));
    EXPECT_FALSE(readImage(folder_ / "repaired.tiff", picture));
  }
}

// A 64 x 64 grey progressive JPEG of `scans` scans, each over every block:
// the DC coefficients, then the AC ones in scans - 1 bands.
Bytes jpegOfScans(int scans) {
  std::vector<jpeg_scan_info> script(static_cast<std::size_t>(scans));
  script[0] = {1, {0}, 0, 0, 0, 0};
  for (int i = 1; i < scans; ++i) script[std::size_t(i)] = {1, {0}, 1 + (i - 1) * 63 / (scans - 1), i * 63 / (scans - 1), 0, 0};
  return compressJpeg(64, 64, 1, [&](jpeg_compress_struct& c) {
    c.scan_info = script.data();
    c.num_scans = scans;
  }, [](int y, std::uint8_t* line) {
    for (int x = 0; x < 64; ++x) line[x] = static_cast<std::uint8_t>((x * 37) ^ (y * 11));
  });
}

// The time a JPEG takes goes with the blocks its scans run over, as many
// times as it has scans over them: 20 times its blocks are taken, more are
// refused, whatever the number of scans (a 1.9 kB file of 100 scans over
// 576 megapixels took half a minute).
TEST_F(ImageFiles, AJpegsScansRunOverItsBlocksAtMost20Times) {
  Picture picture;
  writeBytes(folder_ / "twenty.jpg", jpegOfScans(20));
  EXPECT_TRUE(readImage(folder_ / "twenty.jpg", picture));
  EXPECT_EQ(picture.width, 64);
  writeBytes(folder_ / "more.jpg", jpegOfScans(21));
  EXPECT_FALSE(readImage(folder_ / "more.jpg", picture));
}

// Memory the bound allows may still not be there (an address-space limit, a
// machine that does not overcommit): a picture that cannot be allocated is
// refused, and the program that asked goes on. Run in a child whose address
// space may grow by 8 MB; the pictures take 18 MB.
TEST_F(ImageFiles, APictureTheMemoryCannotHoldIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the program instead of failing";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator ends the program instead of failing";
#endif
#endif
  const int w = 3000, h = 1500;
  // Written in a child: what the writers free would stay in this process's
  // heap, where the reading children would find room.
  ASSERT_EQ(testing::runBounded([&] {
              const Bytes rgb(std::size_t(w) * h * 3, 90);
              writeBytes(folder_ / "photo.jpg", jpegOf(w, h, Scans::Baseline, false, [](int, std::uint8_t* row) {
                           std::fill_n(row, 3000 * 3, 90);
                         }));
              writeTiff(folder_ / "scan.tiff", w, h, {}, [](std::uint32_t, std::uint32_t, int) -> std::uint8_t { return 90; });
              savePixels(folder_ / "picture.png", "png", w, h, false, rgb);
              writeBytes(folder_ / "web.webp", webpOf(w, h, rgb));
              savePixels(folder_ / "paint.bmp", "bmp", w, h, false, rgb);
              return 0;
            }, 60),
            0);
  const PictureBound bound{64u << 20, w, h};
  const char* const names[] = {"photo.jpg", "scan.tiff", "picture.png", "web.webp", "paint.bmp"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const int read = testing::runBounded([&] {
      // What earlier tests of this process freed stays in its heap: it is
      // taken first, with no room to map more, so that the read must map
      // its memory anew, within 8 MB.
      struct rlimit limit {};
      ::getrlimit(RLIMIT_AS, &limit);
      const rlim_t held = rlim_t(addressSpaceKb()) * 1024;
      limit.rlim_cur = held;
      ::setrlimit(RLIMIT_AS, &limit);
      for (std::size_t size = std::size_t(1) << 30; size >= 4096; size /= 2) {
        for (void* volatile kept = std::malloc(size); kept != nullptr;) kept = std::malloc(size);
      }
      limit.rlim_cur = held + (8u << 20);
      ::setrlimit(RLIMIT_AS, &limit);
      Picture picture;
      return readImageFile(folder_ / name, bound, picture) ? 1 : 0;
    });
    EXPECT_EQ(read, 0);  // not kStopped: the child was not ended
  }
  for (const char* name : names) {  // with the memory, each is read
    Picture picture;
    EXPECT_TRUE(readImageFile(folder_ / name, bound, picture)) << name;
  }
}

// What cameras write around a JPEG's segments is no damage: bytes after a
// scan's last block or between two segments (the decoder skips them, all its
// blocks decoded) and a JFIF revision the decoder does not know. Each prints
// as the clean file does, pixel for pixel; a scan that ends early stays
// damaged (above).
TEST_F(ImageFiles, BytesACameraLeavesBetweenJpegSegmentsAreNoDamage) {
  const Bytes clean = jpegOf(96, 64, Scans::Baseline, false, [](int y, std::uint8_t* row) {
    for (int x = 0; x < 96 * 3; ++x) row[x] = static_cast<std::uint8_t>((x * 37) ^ (y * 11));
  });
  ASSERT_EQ((Bytes{clean[2], clean[3], clean[11]}), (Bytes{0xFF, 0xE0, 1}));  // JFIF 1.x, 20 bytes to its end
  Bytes afterScan = clean;
  afterScan.insert(afterScan.end() - 2, {0x00, 0x00});
  Bytes betweenSegments = clean;
  betweenSegments.insert(betweenSegments.begin() + 20, {0x00, 0x00, 0x00});
  Bytes revision = clean;
  revision[11] = 2;
  writeBytes(folder_ / "clean.jpg", clean);
  Picture expected;
  ASSERT_TRUE(readImage(folder_ / "clean.jpg", expected));
  for (const auto& [name, bytes] : {std::pair{"after-scan.jpg", afterScan}, std::pair{"between-segments.jpg", betweenSegments},
                                    std::pair{"revision.jpg", revision}}) {
    SCOPED_TRACE(name);
    writeBytes(folder_ / name, bytes);
    Picture picture;
    EXPECT_TRUE(readImage(folder_ / name, picture));
    EXPECT_EQ(pixelsOf(picture), pixelsOf(expected));
  }
}

}  // namespace
}  // namespace vemra
