// Rows made into a picture of its bounded size, copied or averaged down.
#include "pipeline/job/picture_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vemra {

// Picks the size a large image is made at and builds it from rows that arrive one at a time. A
// caller passes the size from one of the two size functions to PictureRows, calls add for the
// source rows from the top down, then finish once. When the sizes differ, add gathers sums for a
// single picture row, and emit writes them out as soon as a source row belongs to the next one.
PictureSize scaledSize(std::int64_t width, std::int64_t height, const PictureBound& bound) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return {};
  if (bound.fitWidth > 0 && bound.fitHeight > 0) {
    return boundedSize(std::min(width, bound.fitWidth), std::min(height, bound.fitHeight), bound, true);
  }
  return boundedSize(width, height, bound, true);
}

PictureSize rowReadSize(std::int64_t width, std::int64_t height, const PictureBound& bound) {
  const PictureSize size = scaledSize(width, height, bound);
  const bool whole = size.width == width && size.height == height;
  // Both sides are within INT32_MAX once size is not zero, so the product fits 64 bits.
  if (size.width == 0 || (!whole && std::uint64_t(width) * std::uint64_t(height) > kMaxScaledPixels)) return {};
  return size;
}

PictureRows::PictureRows(int sourceWidth, int sourceHeight, PictureSize size)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
  out_.width = size.width;
  out_.height = size.height;
  out_.pixels.resize(std::size_t(size.width) * std::size_t(size.height) * 4);
  if (size.width == sourceWidth && size.height == sourceHeight) return;
  column_.resize(static_cast<std::size_t>(sourceWidth));
  for (int x = 0; x < sourceWidth; ++x) {
    // Ten source columns made into four map to 0 0 0 1 1 2 2 2 3 3.
    column_[static_cast<std::size_t>(x)] = static_cast<int>(std::int64_t(x) * size.width / sourceWidth);
  }
  sums_.resize(static_cast<std::size_t>(size.width) * 5);
}

void PictureRows::add(const std::uint8_t* row) {
  if (sourceRow_ >= sourceHeight_) return;
  if (column_.empty()) {
    std::memcpy(out_.pixels.data() + std::size_t(sourceRow_) * std::size_t(sourceWidth_) * 4, row,
                std::size_t(sourceWidth_) * 4);
    ++sourceRow_;
    return;
  }
  const int target = static_cast<int>(std::int64_t(sourceRow_) * out_.height / sourceHeight_);
  // Emit writes to outRow_, so it must run before outRow_ moves on.
  if (target != outRow_) emit();
  outRow_ = target;
  for (std::size_t x = 0; x < column_.size(); ++x, row += 4) {
    std::uint64_t* s = &sums_[static_cast<std::size_t>(column_[x]) * 5];
    const std::uint64_t a = row[3];
    s[0] += a;
    s[1] += a * row[0];
    s[2] += a * row[1];
    s[3] += a * row[2];
    s[4] += 1;
  }
  ++sourceRow_;
}

RgbaImage PictureRows::finish() {
  if (!column_.empty()) emit();
  return std::move(out_);
}

void PictureRows::emit() {
  std::uint8_t* out = out_.pixels.data() + std::size_t(outRow_) * std::size_t(out_.width) * 4;
  for (std::size_t x = 0; x < sums_.size(); x += 5, out += 4) {
    std::uint64_t* s = &sums_[x];
    if (s[4] == 0) continue;
    const std::uint64_t alpha = s[0];
    // Adding half the divisor rounds to nearest: an opaque red 200 beside a fully transparent
    // pixel gives red 200, alpha 128.
    for (int c = 0; c < 3; ++c) out[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((s[c + 1] + alpha / 2) / alpha);
    out[3] = static_cast<std::uint8_t>((alpha + s[4] / 2) / s[4]);
    std::fill_n(s, 5, 0);
  }
}

}  // namespace vemra
