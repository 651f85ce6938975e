// PNG reading and writing with libpng, and bilinear scaling of images.
#include "printfile/png_image.h"

#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/staged_file.h"
#include "platform/stdio_file.h"
#include "printfile/edit_files.h"

namespace vemra::printfile {
namespace {

// Images larger than this are refused rather than exhausting memory.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t(1) << 31;
constexpr double kMetresPerInch = 0.0254;

using platform::FileCloser;
using File = std::unique_ptr<std::FILE, FileCloser>;

// A regular file opened for reading; a FIFO or a device is not waited on.
File openRegular(const char* path) {
  // The opening call takes a status record as well; nothing here reads it afterwards.
  struct stat info {};
  return OpenRegularStream(path, info);
}

// libpng reports its errors by a long jump back here. Everything that lives
// past the jump (the image, the row pointers) belongs to the caller, so no
// object of this frame changes between setjmp and the jump.
bool readRows(png_structp png, png_infop info, std::FILE* file, PngImage* image, std::vector<png_bytep>* rows) {
  // An error in any libpng call below resumes here with a nonzero value and ends in false. The
  // image may be partly filled by then, so the caller must throw it away on failure.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  // These requests must come before png_read_update_info, so that the width, channels, depth and
  // row size asked for afterwards describe the converted rows. A palette image, for instance, then
  // reports three or four channels of 8 bits instead of one channel of indices.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  const std::uint64_t stride = std::uint64_t(width) * channels;
  // Tested before anything is narrowed to int or allocated. PNG sizes stay below 2^31 and a pixel
  // has at most 4 channels, so the 64-bit product cannot wrap. An image of exactly kMaxImageBytes
  // still passes.
  if (width == 0 || height == 0 || depth != 8 || png_get_rowbytes(png, info) != stride ||
      stride * height > kMaxImageBytes)
    return false;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->channels = channels;
  image->bitDepth = depth;
  png_uint_32 xPerUnit = 0, yPerUnit = 0;
  int unit = 0;
  // A physical size without a metre unit gives just an aspect ratio, so hasDpi stays false for it.
  if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
    image->hasDpi = true;
    // Adding 0.5 before the cut rounds to the nearest whole dpi: 11811 pixels per metre x 0.0254
    // is 299.9994, which becomes 300 and not 299.
    image->dpiX = static_cast<int>(xPerUnit * kMetresPerInch + 0.5);
    image->dpiY = static_cast<int>(yPerUnit * kMetresPerInch + 0.5);
  }
  // Sized before the row pointers are taken, since a later resize could move the bytes and leave
  // the pointers dangling. The file's top row goes last in memory: with height 3 and stride 300 it
  // lands at offset 600.
  image->data.resize(static_cast<std::size_t>(stride * height));
  rows->resize(height);
  // Stored rows run bottom first.
  for (png_uint_32 y = 0; y < height; ++y)
    (*rows)[y] = image->data.data() + static_cast<std::size_t>(height - 1 - y) * stride;
  png_read_image(png, rows->data());
  // Reads on to the end of the file, so an error after the last pixel row still makes the load
  // fail.
  png_read_end(png, nullptr);
  return true;
}

// Counterpart of readRows with the same jump rule. The rows must already point into the image, top
// row first, and channels must be 1 to 4; savePng sees to both.
bool writeRows(png_structp png, png_infop info, std::FILE* file, const PngImage* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // The resolution has to be set before png_write_info, which writes the chunks that precede the
  // pixels. 300 dpi becomes 11811 pixels per metre, which readRows turns back into 300.
  if (image->hasDpi) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(image->dpiX / kMetresPerInch + 0.5),
                 static_cast<png_uint_32>(image->dpiY / kMetresPerInch + 0.5), PNG_RESOLUTION_METER);
  }
  // Indexed by channels - 1, so the order here must follow the channel counts 1 to 4.
  static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
               kColourTypes[image->channels - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Takes effect on the rows written after it; the samples in memory are blue first while the file
  // holds red first. Grey images are not changed by it.
  png_set_bgr(png);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool hasPngExtension(const char* path) {
  if (path == nullptr) return false;
  // The last dot of the whole path counts, directories included: "a.png/b" yields ".png/b" and
  // does not match.
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && strcasecmp(dot, ".png") == 0;
}

// The name is tested first, which also turns away a null path, so a file with another extension is
// not even opened. Four signature bytes decide here; loadPng compares all eight.
bool checkPng(const char* path) {
  if (!hasPngExtension(path)) return false;
  File file = openRegular(path);
  if (!file) return false;
  png_byte signature[4];
  return std::fread(signature, 1, sizeof signature, file.get()) == sizeof signature &&
         png_sig_cmp(signature, 0, sizeof signature) == 0;
}

bool loadPng(const char* path, PngImage& out) {
  if (path == nullptr) return false;
  File file = openRegular(path);
  if (!file) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    return false;
  // libpng has not been told that the signature was consumed, so it must find it again at the
  // start of the file.
  std::rewind(file.get());
  // With no handlers given, libpng uses its own error handling, which ends in the jump that
  // readRows catches.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Filled as a local and moved to the result at the end, so a failed load leaves the caller's
  // image as it was.
  PngImage image;
  std::vector<png_bytep> rows;
  const bool ok = readRows(png, info, file.get(), &image, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  out = std::move(image);
  return true;
}

bool savePng(const char* path, const PngImage& image, const platform::FileNames& names) {
  // These limits also keep the colour type lookup in writeRows within its four entries.
  if (path == nullptr || image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 ||
      image.bitDepth != 8)
    return false;
  const std::size_t stride = static_cast<std::size_t>(image.width) * image.channels;
  // Extra bytes after the last row are tolerated; fewer would let the row pointers run past the
  // data.
  if (image.data.size() < stride * image.height) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int k = 0; k < image.height; ++k)
    rows[static_cast<std::size_t>(k)] =
        const_cast<png_bytep>(image.data.data() + static_cast<std::size_t>(image.height - 1 - k) * stride);
  // Written as the edits write their outputs: staged and put in its place
  // when whole, never through a link at its name nor over anything but a
  // regular file or a link.
  const std::array<const char*, 1> paths = {path};
  bool ok = false;
  if (CheckOutputs({}, paths) == OutputFault::kNone) {
    platform::StagedFile staged(path, names);
    platform::StdioFile file = staged.Stream();
    if (file) {
      ok = writeRows(png, info, file.get(), &image, &rows);
      // The stream is closed even when writing failed, and before the commit, because closing
      // flushes the last buffered bytes and may itself fail. Releasing it first keeps its owner
      // from closing it twice. The commit is reached when both steps succeeded.
      ok = std::fclose(file.release()) == 0 && ok && staged.Commit();
    }
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

bool resizeImage(const PixelView& source, const PixelView& target) {
  // Since the target needs at least one channel and no more than the source, this also rules out a
  // source without channels.
  if (source.data == nullptr || target.data == nullptr || source.width <= 0 || source.height <= 0 ||
      target.width <= 0 || target.height <= 0 || target.channels <= 0 || target.channels > source.channels)
    return false;
  // Source position and weight of the next column or row for a target index.
  struct Sample {
    int index;
    double fraction;
  };
  // From 4 source columns to 3 target columns, index 1 gives 3 x 1 / 2 = 1.5: column 1 with weight
  // 0.5 for column 2. A target of size 1 would divide by zero and takes the last source position
  // instead.
  auto sample = [](int i, int targetSize, int sourceSize) {
    if (targetSize == 1) return Sample{sourceSize - 1, 0.0};
    const double at = static_cast<double>(sourceSize - 1) * i / (targetSize - 1);
    int index = static_cast<int>(at);
    // The last position carries no fraction, so the loops below do not look for a neighbour beyond
    // the edge.
    if (index >= sourceSize - 1) return Sample{sourceSize - 1, 0.0};
    return Sample{index, at - index};
  };
  const std::size_t sourceStride = static_cast<std::size_t>(source.width) * source.channels;
  const std::size_t targetStride = static_cast<std::size_t>(target.width) * target.channels;
  // The horizontal samples are the same for every row and are worked out once.
  std::vector<Sample> columns(static_cast<std::size_t>(target.width));
  for (int x = 0; x < target.width; ++x) columns[static_cast<std::size_t>(x)] = sample(x, target.width, source.width);
  for (int y = 0; y < target.height; ++y) {
    const Sample sy = sample(y, target.height, source.height);
    const std::uint8_t* row0 = source.data + static_cast<std::size_t>(sy.index) * sourceStride;
    // A fraction above 0 implies that a next row exists; otherwise the same row serves twice and
    // no pointer leaves the source.
    const std::uint8_t* row1 = sy.fraction > 0 ? row0 + sourceStride : row0;
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * targetStride;
    for (int x = 0; x < target.width; ++x) {
      const Sample sx = columns[static_cast<std::size_t>(x)];
      const std::size_t at0 = static_cast<std::size_t>(sx.index) * source.channels;
      const std::size_t at1 = sx.fraction > 0 ? at0 + source.channels : at0;
      const double w00 = (1 - sx.fraction) * (1 - sy.fraction), w10 = sx.fraction * (1 - sy.fraction);
      const double w01 = (1 - sx.fraction) * sy.fraction, w11 = sx.fraction * sy.fraction;
      // The four weights add up to 1 apart from floating-point error, which the division takes
      // out.
      const double total = w00 + w10 + w01 + w11;
      for (int c = 0; c < target.channels; ++c) {
        const double v =
            (w00 * row0[at0 + c] + w10 * row0[at1 + c] + w01 * row1[at0 + c] + w11 * row1[at1 + c]) / total;
        out[static_cast<std::size_t>(x) * target.channels + c] = static_cast<std::uint8_t>(v + 0.5);
      }
    }
  }
  return true;
}

}  // namespace vemra::printfile
