// PNG functions: what they write is read back by libpng directly (rows top
// first, RGB order, pixels per metre), what libpng writes they read, and the
// bilinear scaling's kept corners and edges.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fstream>
#include <vector>

#include "printfile/bounded_run.h"
#include "printfile/png_image.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::ScratchFile;

// Reads a PNG with plain libpng, no transforms: rows top first as stored.
struct RawPng {
  png_uint_32 width = 0, height = 0;
  int colourType = -1;
  bool hasPhys = false;
  png_uint_32 perMetreX = 0, perMetreY = 0;
  int unit = -1;
  std::vector<std::vector<std::uint8_t>> rows;
};
bool readRaw(const std::string& path, RawPng& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On an error libpng's default handler jumps back here, and the branch frees and closes what is
  // open. The file, png and info are set before setjmp and not changed after it, so their values
  // still hold after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colourType = png_get_color_type(png, info);
  out.hasPhys = png_get_pHYs(png, info, &out.perMetreX, &out.perMetreY, &out.unit) != 0;
  // The row pointers belong to info, so the bytes are copied out before png_destroy_read_struct
  // frees them.
  png_bytepp rows = png_get_rows(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  for (png_uint_32 y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Writes a 2 x 1 RGB PNG with plain libpng and a physical size in `unit`.
bool writeRaw(const std::string& path, int unit) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 11811 pixels per metre is 300 dpi (300 / 0.0254 = 11811.02). With PNG_RESOLUTION_UNKNOWN the
  // same two numbers give only a pixel aspect ratio.
  png_set_pHYs(png, info, 11811, 11811, unit);
  png_write_info(png, info);
  png_byte row[6] = {10, 20, 30, 40, 50, 60};
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

TEST(PngFiles, SavedRowsRunTopFirstInRgbOrderWithTheirResolution) {
  ScratchFile file(".png");
  PngImage image;
  image.width = 2;
  image.height = 2;
  image.channels = 3;
  image.hasDpi = true;
  image.dpiX = 150;
  image.dpiY = 300;
  // Bottom row first, blue-green-red.
  image.data = {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(savePng(file.string().c_str(), image));
  RawPng raw;
  ASSERT_TRUE(readRaw(file.string(), raw));
  EXPECT_EQ(raw.colourType, PNG_COLOR_TYPE_RGB);
  // The top row is the second half of data, 7 to 12, with blue and red exchanged in each pixel.
  // Rows are packed: six bytes each, with no padding to a multiple of four.
  EXPECT_EQ(raw.rows[0], (std::vector<std::uint8_t>{9, 8, 7, 12, 11, 10}));
  EXPECT_EQ(raw.rows[1], (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
  ASSERT_TRUE(raw.hasPhys);
  EXPECT_EQ(raw.unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(raw.perMetreX, 5906u);  // 150 / 0.0254 + 0.5
  EXPECT_EQ(raw.perMetreY, 11811u);

  PngImage back;
  ASSERT_TRUE(loadPng(file.string().c_str(), back));
  EXPECT_EQ(back.data, image.data);
  EXPECT_EQ(back.channels, 3);
  EXPECT_EQ(back.bitDepth, 8);
  EXPECT_TRUE(back.hasDpi);
  EXPECT_EQ(back.dpiX, 150);
  // Reading back rounds too: 11811 x 0.0254 = 299.9994, which would be cut to 299 without the
  // added half.
  EXPECT_EQ(back.dpiY, 300);
}

TEST(PngFiles, EveryChannelCountHasItsColourType) {
  const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  for (int channels = 1; channels <= 4; ++channels) {
    ScratchFile file(".png");
    PngImage image;
    image.width = 3;
    image.height = 2;
    image.channels = channels;
    for (int i = 0; i < 3 * 2 * channels; ++i) image.data.push_back(static_cast<std::uint8_t>(i * 7));
    ASSERT_TRUE(savePng(file.string().c_str(), image));
    RawPng raw;
    ASSERT_TRUE(readRaw(file.string(), raw));
    EXPECT_EQ(raw.colourType, types[channels - 1]);
    EXPECT_FALSE(raw.hasPhys);  // no resolution, no physical-size chunk
    PngImage back;
    ASSERT_TRUE(loadPng(file.string().c_str(), back));
    // Equal bytes here do not prove the stored channel order: an exchange missing from both save
    // and load would cancel out. The test above checks the order in the file itself.
    EXPECT_EQ(back.data, image.data) << channels;
    EXPECT_FALSE(back.hasDpi);
  }
}

TEST(PngFiles, APhysicalSizeNotInMetresGivesNoResolution) {
  ScratchFile metres(".png"), unknown(".png");
  ASSERT_TRUE(writeRaw(metres.string(), PNG_RESOLUTION_METER));
  ASSERT_TRUE(writeRaw(unknown.string(), PNG_RESOLUTION_UNKNOWN));
  PngImage image;
  ASSERT_TRUE(loadPng(metres.string().c_str(), image));
  EXPECT_TRUE(image.hasDpi);
  EXPECT_EQ(image.dpiX, 300);  // 11811 x 0.0254 + 0.5
  EXPECT_EQ(image.data, (std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40}));
  // image still has hasDpi set from the first load, so loadPng has to clear it and not merely
  // leave it alone.
  ASSERT_TRUE(loadPng(unknown.string().c_str(), image));
  EXPECT_FALSE(image.hasDpi);
}

TEST(PngFiles, CheckAndRefusals) {
  // An upper-case extension, a right extension over wrong content, and right content without an
  // extension: checkPng wants both name and content to fit, and takes either case.
  ScratchFile png(".PNG"), text(".png"), noDot("");
  ASSERT_TRUE(writeRaw(png.string(), PNG_RESOLUTION_METER));
  std::ofstream(text.path()) << "not an image";
  // copy_file without options fails on an existing target, so this relies on ScratchFile naming
  // its path without creating the file.
  std::filesystem::copy_file(png.path(), noDot.path());
  EXPECT_TRUE(checkPng(png.string().c_str()));
  EXPECT_FALSE(checkPng(text.string().c_str()));
  EXPECT_FALSE(checkPng(noDot.string().c_str()));  // a PNG, but no ".png"
  EXPECT_FALSE(checkPng("/nonexistent/file.png"));
  EXPECT_FALSE(checkPng(nullptr));
  PngImage image;
  EXPECT_FALSE(loadPng(text.string().c_str(), image));
  EXPECT_FALSE(loadPng("/nonexistent/file.png", image));
  EXPECT_TRUE(loadPng(noDot.string().c_str(), image));  // loading looks at the content only
  // image now holds the 2 x 1 RGB picture just loaded, valid but for the field changed here. The
  // depth is put back afterwards, so the last refusal can only come from the size: 1 byte where 2
  // x 1 x 3 = 6 are needed.
  image.bitDepth = 16;
  EXPECT_FALSE(savePng(png.string().c_str(), image));
  image.bitDepth = 8;
  image.data.resize(1);
  EXPECT_FALSE(savePng(png.string().c_str(), image));  // fewer bytes than the size says
}

TEST(PngFiles, OnlyRegularFilesAreReadAndOnlyAFileOrALinkIsReplaced) {
  const auto folder = std::filesystem::temp_directory_path() / ("vemra-png-kinds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto fifo = (folder / "fifo.png").string(), dir = (folder / "folder.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::filesystem::create_directory(dir);
  PngImage image;
  image.width = image.height = 2;
  image.channels = 3;
  image.data.assign(12, 0x40);
  // Opening a FIFO for reading normally waits until a writer appears, and /dev/zero has no end, so
  // a reader that ignored the file kind could hang. Hence runBounded around each call; 0 is the
  // callback's answer for a refusal.
  for (const std::string& path : {fifo, dir, std::string("/dev/zero")}) {
    EXPECT_EQ(vemra::testing::runBounded([&] { return checkPng(path.c_str()) ? 1 : 0; }), 0) << path;
    EXPECT_EQ(vemra::testing::runBounded([&] {
                PngImage read;
                return loadPng(path.c_str(), read) ? 1 : 0;
              }),
              0)
        << path;
  }
  for (const std::string& path : {fifo, dir}) {
    EXPECT_EQ(vemra::testing::runBounded([&] { return savePng(path.c_str(), image) ? 1 : 0; }), 0) << path;
  }
  // A refused save leaves the target alone: had savePng replaced the FIFO or left a file in the
  // folder, these checks would fail.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(folder);
}

// The view borrows data's storage, so it is good only until the vector is next resized; each call
// below makes a new one.
PixelView view(std::vector<std::uint8_t>& data, int width, int height, int channels) {
  data.resize(static_cast<std::size_t>(width) * height * channels);
  return {width, height, channels, data.data()};
}

TEST(Resize, KeepsTheCornersAndMixesBetween) {
  std::vector<std::uint8_t> src = {0, 100, 200}, dst;
  ASSERT_TRUE(resizeImage({3, 1, 1, src.data()}, view(dst, 5, 1, 1)));
  // Target pixel i reads source position i x (3 - 1) / (5 - 1): 0, 0.5, 1, 1.5, 2. The ends fall
  // exactly on the source's ends.
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 50, 100, 150, 200}));

  std::vector<std::uint8_t> square = {0, 100, 200, 255};
  ASSERT_TRUE(resizeImage({2, 2, 1, square.data()}, view(dst, 3, 3, 1)));
  // The middle mixes all four pixels: 555 / 4 = 138.75 gives 139. The halves 177.5 and 227.5 round
  // up to 178 and 228.
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 50, 100, 100, 139, 178, 200, 228, 255}));
  // One pixel takes the source's last pixel; one column its last column.
  ASSERT_TRUE(resizeImage({2, 2, 1, square.data()}, view(dst, 1, 1, 1)));
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{255}));
  ASSERT_TRUE(resizeImage({2, 2, 1, square.data()}, view(dst, 1, 3, 1)));
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{100, 178, 255}));
  // Half-way between 0 and 1 rounds up.
  std::vector<std::uint8_t> step = {0, 1};
  ASSERT_TRUE(resizeImage({2, 1, 1, step.data()}, view(dst, 3, 1, 1)));
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 1, 1}));
}

TEST(Resize, TheTargetsChannelsAreTakenFromTheSourcesStride) {
  std::vector<std::uint8_t> bgra = {1, 2, 3, 4, 11, 12, 13, 14}, dst;
  ASSERT_TRUE(resizeImage({2, 1, 4, bgra.data()}, view(dst, 2, 1, 3)));
  // Pixels are 4 bytes apart in the source, so the second starts at 11; a step of the target's 3
  // would give 4, 11, 12.
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 2, 3, 11, 12, 13}));
  EXPECT_FALSE(resizeImage({2, 1, 3, bgra.data()}, view(dst, 2, 1, 4)));  // more than the source has
  EXPECT_FALSE(resizeImage({0, 1, 4, bgra.data()}, view(dst, 2, 1, 4)));
  // Built by hand, as view() would shrink dst to nothing; dst keeps its eight bytes, and the zero
  // width is the only ground for refusal.
  EXPECT_FALSE(resizeImage({2, 1, 4, bgra.data()}, PixelView{0, 1, 4, dst.data()}));
}

}  // namespace
}  // namespace vemra::printfile
