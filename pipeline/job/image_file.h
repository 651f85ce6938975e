// The image files that QZPrintFile prints, told apart by their first bytes:
// PNG read with libpng, and the other raster formats through the desktop's
// image loader (GdkPixbuf): JPEG, TIFF, GIF, BMP, PNM, TGA, ICO, and WebP
// where its loader is installed. Nothing else (no vector or icon-theme
// formats): a picture must be read whole and within its bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pipeline/job/png_image.h"

namespace vemra {

// Reads an image file into a picture within bound (see PictureBound): PNG
// and JPEG (and WebP) are read scaled down where the picture is larger, the
// other formats are refused then, before their pixels are made. The loader's
// own pixels are the picture: one copy is held. A file its loader keeps whole
// while reading it (TIFF, GIF, ICO, WebP) may be no larger than the bound
// either, and neither may the coefficients a progressive JPEG's decoder
// holds; other files are read piece by piece, of any size. False for a file
// that is no whole image of a format taken here (a cut one: some of its rows
// are missing), or that does not fit; picture is then left as it was.
bool readImageFile(const std::string& path, const PictureBound& bound, Picture& picture);

// Follows a JPEG's markers as its bytes come: segments by their lengths, scan
// data up to the next marker, to the end-of-image marker that closes the
// image (what follows it, such as data cameras append, is not the image's).
class JpegWalk {
 public:
  // Takes the next bytes; returns how many of them are the image's (all of
  // them, or those up to and including its end marker).
  std::size_t take(std::span<const std::uint8_t> bytes);
  // The end-of-image marker has come, after a frame and a scan.
  bool ended() const { return state_ == State::Ended; }
  // The bytes are not a JPEG's structure.
  bool failed() const { return state_ == State::Failed; }
  // RGBA bytes of the coefficients the decoder holds for the whole image
  // (progressive and multi-scan images; 0 for one interleaved scan), known
  // once the first scan's header has come.
  std::uint64_t wholeImageCoefficientBytes() const { return coefficientBytes_; }

 private:
  enum class State { Start, StartCode, Marker, Code, Length, Segment, Scan, ScanCode, Ended, Failed };
  void code(std::uint8_t c);
  void segmentEnded();
  State state_ = State::Start;
  std::uint8_t marker_ = 0;
  std::uint32_t left_ = 0;        // segment bytes still to come
  int lengthBytes_ = 0;
  std::uint8_t head_[32] = {};    // the first bytes of a frame or scan header
  std::uint32_t headBytes_ = 0;
  bool frame_ = false, progressive_ = false, scanned_ = false;
  std::uint8_t frameHead_[32] = {};
  std::uint64_t coefficientBytes_ = 0;
};

// True when a JPEG's scan data run up to its end-of-image marker. The loader
// fills the lines of a cut file with grey and reports no error.
bool jpegIsWhole(std::span<const std::uint8_t> bytes);

}  // namespace vemra
