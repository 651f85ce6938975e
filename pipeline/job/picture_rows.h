// A picture made from the rows a decoder hands over, top to bottom: kept as
// they come when the picture is the decoder's own size, else averaged down to
// the picture's size as they come, so that no more than the picture is held.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/job/png_image.h"

namespace vemra {

// The size a picture declared as width x height is made at by a reader that
// can scale it: no larger than the rectangle it is drawn into in either
// direction (more pixels than that are not printed), and within bound as
// boundedSize makes it; {0, 0} when it cannot be made to fit.
PictureSize scaledSize(std::int64_t width, std::int64_t height, const PictureBound& bound);
// The same for a decoder that hands over every row it decodes, all of them:
// {0, 0} also when it would be read scaled down from more than
// kMaxScaledPixels, whose decoding bounds the time.
PictureSize rowReadSize(std::int64_t width, std::int64_t height, const PictureBound& bound);

class PictureRows {
 public:
  // Rows of sourceWidth pixels, sourceHeight of them, make a picture of size
  // (no larger than the source in either direction).
  PictureRows(int sourceWidth, int sourceHeight, PictureSize size);
  // The next row: sourceWidth pixels of RGBA, alpha not premultiplied. Each
  // source pixel falls into one picture pixel, whose colour is the mean of its
  // source pixels weighted by their alpha, and whose alpha is their mean.
  void add(const std::uint8_t* row);
  // Every row was added: the picture.
  RgbaImage finish();

 private:
  void emit();
  const int sourceWidth_;
  const int sourceHeight_;
  RgbaImage out_;
  std::vector<int> column_;          // the picture column of each source column
  std::vector<std::uint64_t> sums_;  // per picture column: alpha, R, G, B weighted by alpha, count
  int sourceRow_ = 0;
  int outRow_ = 0;
};

}  // namespace vemra
