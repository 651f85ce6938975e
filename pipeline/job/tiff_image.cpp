// TIFF files decoded with libtiff, its first image only: libtiff makes every
// photometric kind and depth RGBA (TIFFRGBAImage), strips are read row by row
// and tiles a row of tiles at a time, and the rows are averaged down to the
// picture's bounded size as they come. Half the allowance goes to what libtiff
// allocates on its own (each allocation held to it by
// TIFFOpenOptionsSetMaxSingleMemAlloc: a compressed strip, a decoder's state),
// half to the rows in hand here.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "pipeline/job/image_decoders.h"
#include "pipeline/job/picture_rows.h"

namespace vemra {
namespace {

// The compressions cameras and editors write, whose decoders need no more
// than a strip or a tile. Others (LZMA, JBIG, LERC, ... whose decoders
// allocate what the stream declares, and the old JPEG form) are refused.
bool compressionTaken(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
      return true;
    default:
      return false;
  }
}

struct Stream {
  ImageSource file;
  std::uint64_t offset = 0;
};

tmsize_t readStream(thandle_t handle, void* data, tmsize_t size) {
  auto& s = *static_cast<Stream*>(handle);
  if (size <= 0 || s.offset >= s.file.size) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(size), s.file.size - s.offset));
  const long got = readAt(s.file.fd, static_cast<std::uint8_t*>(data), wanted, s.offset);
  if (got < 0) return -1;
  s.offset += static_cast<std::uint64_t>(got);
  return got;
}
tmsize_t writeStream(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekStream(thandle_t handle, toff_t offset, int whence) {
  auto& s = *static_cast<Stream*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? s.offset : whence == SEEK_END ? s.file.size : 0;
  s.offset = base + offset;
  return s.offset;
}
int closeStream(thandle_t) { return 0; }
toff_t streamSize(thandle_t handle) { return static_cast<Stream*>(handle)->file.size; }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages would go to standard error; a file it cannot read is
// reported by the result alone.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Its warnings are not shown either, but libjpeg's, which libtiff hands on
// while it decodes a JPEG strip or tile, say the strip is damaged: corrupt
// data, or a scan that ends early, whose rows libjpeg fills with grey.
int onWarning(TIFF*, void* damaged, const char* module, const char*, va_list) {
  if (module != nullptr && std::strcmp(module, "JPEGLib") == 0) *static_cast<bool*>(damaged) = true;
  return 1;
}

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// A row of libtiff's RGBA (alpha premultiplied, packed in 32-bit words) made
// bytes of RGBA with straight alpha.
void unpack(const std::uint32_t* in, std::uint8_t* out, std::size_t pixels, bool alpha) {
  for (std::size_t x = 0; x < pixels; ++x, out += 4) {
    const std::uint32_t p = in[x];
    const unsigned a = TIFFGetA(p);
    const unsigned rgb[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
    for (int c = 0; c < 3; ++c) {
      out[c] = !alpha || a == 255 ? static_cast<std::uint8_t>(rgb[c])
               : a == 0           ? 0
                                  : static_cast<std::uint8_t>(std::min(255u, (rgb[c] * 255 + a / 2) / a));
    }
    out[3] = static_cast<std::uint8_t>(a);
  }
}

// libtiff hands each JPEG strip or tile to libjpeg, which holds a multi-scan
// stream's coefficients (2 bytes a sample) by the stream's own frame, past
// any limit of libtiff's, and runs over them once for each scan: a
// progressive stream may have up to 100 scans (libtiff's cap), each over the
// whole strip. A progressive strip or tile is refused (cameras, scanners and
// editors write sequential JPEG into TIFF, whose scans run over each block
// once), and no frame may be taller than its strip or tile: libtiff holds a
// frame to it, but for the last strip of each plane. False when a frame could
// make the coefficients pass `most` bytes, or is progressive, or unreadable.
bool jpegFramesBounded(TIFF* tiff, const ImageSource& file, std::uint64_t most) {
  std::uint32_t width = 0, rows = 0;
  std::uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  const bool tiled = TIFFIsTiled(tiff);
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    rows = std::min(rows, height);
  }
  const std::uint64_t perSample = planar == PLANARCONFIG_CONTIG ? samples : 1;
  if (std::uint64_t(width) * rows * perSample * 2 > most) return false;
  const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
    const std::uint64_t end = offset + std::min(TIFFGetStrileByteCount(tiff, i), file.size);
    JpegFrame frame;
    if (!readJpegFrame({file.fd, std::min(end, file.size)}, offset, frame) || frame.progressive || frame.height > rows) {
      return false;
    }
  }
  return true;
}

// Turns the picture as its orientation says its rows and columns were stored
// (libtiff's flips: transposed orientations are read as their flips).
void orient(RgbaImage& image, std::uint16_t orientation) {
  const bool mirrored = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                        orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
  const bool upsideDown = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                          orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
  const std::size_t stride = std::size_t(image.width) * 4;
  auto* pixels = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (mirrored) {
    for (int y = 0; y < image.height; ++y) std::reverse(pixels + y * std::size_t(image.width), pixels + (y + 1) * std::size_t(image.width));
  }
  if (upsideDown) {
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * stride),
                       image.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                       image.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * stride));
    }
  }
}

// Reads every row of the image into rows, as libtiff's RGBA interface makes
// them; false on any failure or when the rows in hand would pass `most` bytes.
bool readRows(TIFF* tiff, TIFFRGBAImage& rgba, std::uint64_t most, PictureRows& rows) {
  const std::uint32_t width = rgba.width, height = rgba.height;
  const bool alpha = rgba.alpha != 0;
  std::vector<std::uint8_t> bytes(std::size_t(width) * 4);
  std::uint16_t planar = PLANARCONFIG_CONTIG, subH = 1, subV = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (rgba.photometric == PHOTOMETRIC_YCBCR) TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &subH, &subV);
  if (!TIFFIsTiled(tiff) && planar == PLANARCONFIG_CONTIG && subH == 1 && subV == 1) {
    // Strips of interleaved samples, row by row: a strip of any height costs
    // a row here.
    const std::uint64_t line = std::uint64_t(TIFFScanlineSize64(tiff));
    if (line == 0 || line + std::uint64_t(width) * 8 > most) return false;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(line));
    std::vector<std::uint32_t> packed(width);
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff, samples.data(), y, 0) < 0) return false;
      rgba.put.contig(&rgba, packed.data(), 0, y, width, 1, 0, 0, samples.data());
      unpack(packed.data(), bytes.data(), width, alpha);
      rows.add(bytes.data());
    }
    return true;
  }
  // Tiles, planes apart, or subsampled colour: a strip or a row of tiles at
  // a time, each read once.
  std::uint32_t band = 0;
  std::uint64_t piece = 0;
  if (TIFFIsTiled(tiff)) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    piece = std::uint64_t(TIFFTileSize64(tiff));
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    piece = std::uint64_t(TIFFStripSize64(tiff));
  }
  band = std::min(band, height);
  if (band == 0 || piece == 0) return false;
  const std::uint64_t inHand = std::uint64_t(width) * band * 4 + piece * std::max<std::uint16_t>(rgba.samplesperpixel, 1);
  if (inHand / band / 4 < width || inHand > most) return false;
  std::vector<std::uint32_t> packed(std::size_t(width) * band);
  for (std::uint32_t y = 0; y < height; y += band) {
    const std::uint32_t count = std::min(band, height - y);
    rgba.row_offset = static_cast<int>(y);
    rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba, packed.data(), width, count)) return false;
    for (std::uint32_t r = 0; r < count; ++r) {
      unpack(packed.data() + std::size_t(r) * width, bytes.data(), width, alpha);
      rows.add(bytes.data());
    }
  }
  return true;
}

}  // namespace

bool readTiff(const ImageSource& file, const PictureBound& bound, RgbaImage& image) {
  const std::uint64_t half = bound.workBytes / 2;
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(half, INT64_MAX)));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  bool damaged = false;
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &damaged);
  Stream stream{file};
  // "m": no mapping; the file is read through the stream alone.
  const std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("image", "rm", &stream, readStream, writeStream,
                                                                 seekStream, closeStream, streamSize, noMap, noUnmap,
                                                                 options.get()));
  if (!tiff) return false;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  char message[1024];
  if (!compressionTaken(compression) || !TIFFRGBAImageOK(tiff.get(), message)) return false;
  if (compression == COMPRESSION_JPEG && !jpegFramesBounded(tiff.get(), file, half)) return false;
  TIFFRGBAImage rgba;
  if (!TIFFRGBAImageBegin(&rgba, tiff.get(), 1, message)) return false;
  const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> ended(&rgba, TIFFRGBAImageEnd);
  // Rows as they are stored: the picture is turned at the end.
  rgba.req_orientation = rgba.orientation;
  const PictureSize size = rowReadSize(rgba.width, rgba.height, bound);
  // A row in hand costs 12 bytes a pixel besides what readRows counts: its
  // picture column, its RGBA bytes and libtiff's packed RGBA.
  if (size.width == 0 || std::uint64_t(rgba.width) * 12 > half) return false;
  PictureRows rows(static_cast<int>(rgba.width), static_cast<int>(rgba.height), size);
  if (!readRows(tiff.get(), rgba, half, rows) || damaged) return false;
  RgbaImage decoded = rows.finish();
  orient(decoded, rgba.orientation);
  image = std::move(decoded);
  return true;
}

}  // namespace vemra
