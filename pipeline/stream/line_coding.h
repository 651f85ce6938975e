// Coding of one halftoned plane line before it becomes a raster record:
// trimming of the zero bytes at both ends, PackBits and zlib line coding, the
// drop-size mask and dot counting.
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "vemra/stream_types.h"

namespace vemra::pipeline {

// The line codings of `COMPRESSION_TYPE` as the writers keep them.
inline constexpr std::int32_t kCompressionNone = QO_COMPRESSION_NONE;
inline constexpr std::int32_t kCompressionPackBits = QO_COMPRESSION_PACKBITS;
inline constexpr std::int32_t kCompressionZlib = QO_COMPRESSION_ZLIB;

// The bytes of a line between its leading and trailing zero bytes.
struct TrimmedLine {
  std::size_t firstByte;  // count of leading zero bytes (the line length when all zero)
  std::size_t endByte;    // line length minus the trailing zero bytes (0 when all zero)
  bool empty() const { return endByte <= firstByte; }
  std::size_t size() const { return empty() ? 0 : endByte - firstByte; }
};

// Trims a plane line (`AnalyzeOffset`). With two bits a pixel both counts are
// rounded down to even, so that the offsets stay on whole pixel pairs.
TrimmedLine trimLine(std::span<const std::uint8_t> line, bool twoBitPixels);

// PackBits coding into out. Returns the coded size, or nothing when the code
// would reach the length of the input (out needs input size + 1 bytes).
std::optional<std::size_t> packBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// True when a coded line of codedSize bytes is worth sending in place of
// rawSize raw bytes: smaller than rawSize x thresholdPercent / 100.
bool codingPays(std::size_t codedSize, std::size_t rawSize, int thresholdPercent);

// zlib line coding: one deflate pass per line at the default level into a
// buffer of the raw length. One z_stream is made once and reset for each line.
class ZlibLineCoder {
 public:
  ZlibLineCoder();
  ZlibLineCoder(const ZlibLineCoder&) = delete;
  ZlibLineCoder& operator=(const ZlibLineCoder&) = delete;
  ~ZlibLineCoder();

  // The coded size, or nothing when the output would not fit in out.size() bytes.
  std::optional<std::size_t> code(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

 private:
  z_stream stream_{};
};

// Clears every 2-bit pixel of value 1, 2 or 3 whose bit (value - 1) of
// dropMask is clear.
void applyDropMask(std::span<std::uint8_t> line, unsigned dropMask);

// Dot counts of one plane, by drop size: [0] large (2-bit value 3, or every
// dot of a 1-bit plane), [1] medium (value 2), [2] small (value 1).
using DotCounts = std::array<std::uint32_t, 3>;

// Adds the dots of a line to counts.
void countDots(std::span<const std::uint8_t> line, bool twoBitPixels, DotCounts& counts);

}  // namespace vemra::pipeline
