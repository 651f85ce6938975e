// Firmware packages for the tests, written field by field at the byte offsets
// of the package layout (not through the program's reader): the format word,
// the complemented model magic, the six components' version, data offset and
// size, their images after the header, and the CRC of a range. The CRC is
// computed table-driven here, the program computes it bit by bit.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vemra::firmup::testing {

// Byte offsets of the header fields.
inline constexpr std::size_t kFormatAt = 114;
inline constexpr std::size_t kMagicAt = 116;
inline constexpr std::size_t kCrcStartAt = 284;
inline constexpr std::size_t kCrcLengthAt = 332;
inline constexpr std::size_t kCrcAt = 384;
// Per component, in the order main, actuator, message, test print, head, LCD.
inline constexpr std::array<std::size_t, 6> kVersionAt = {416, 436, 484, 528, 556, 580};
inline constexpr std::array<std::size_t, 6> kOffsetAt = {604, 672, 716, 756, 860, 916};
inline constexpr std::array<std::size_t, 6> kSizeAt = {648, 692, 736, 816, 896, 956};
inline constexpr std::array<std::uint32_t, 6> kTypes = {1, 2, 3, 5, 6, 7};
inline constexpr std::size_t kHeader = 960;

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}

inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// CRC-16/GENIBUS through a 256-entry table.
inline std::uint16_t tableCrc(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
      unsigned c = n << 8;
      for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
      t[n] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  if (size == 0) return 0;
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) crc = static_cast<std::uint16_t>((crc << 8) ^ table[(crc >> 8) ^ data[i]]);
  return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

struct PackageBuilder {
  std::array<std::uint32_t, 6> versions = {0x01020004, 0x01020004, 0x01020003, 0x01020003, 0x01020004, 0x01030000};
  // Component images of distinct sizes and contents.
  std::array<std::vector<std::uint8_t>, 6> images = [] {
    std::array<std::vector<std::uint8_t>, 6> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].resize(100 + 37 * i);
      for (std::size_t k = 0; k < out[i].size(); ++k) out[i][k] = static_cast<std::uint8_t>(0x10 * (i + 1) + k);
    }
    return out;
  }();
  // Bytes after the images that the CRC does not cover.
  std::size_t trailer = 16;

  // The package: header, images in table order, trailer; the CRC covers the
  // images (from 960 to the trailer).
  std::vector<std::uint8_t> build() const {
    std::size_t total = kHeader + trailer;
    for (const auto& image : images) total += image.size();
    // Header bytes the program does not read hold a pattern of their own.
    std::vector<std::uint8_t> b(total);
    for (std::size_t i = 0; i < kHeader; ++i) b[i] = static_cast<std::uint8_t>(0x5A ^ i);
    for (std::size_t i = total - trailer; i < total; ++i) b[i] = 0xEE;
    put16(b, kFormatAt, 0x0400);
    const char magic[] = "KQMV902";
    for (std::size_t i = 0; i < 7; ++i) b[kMagicAt + i] = static_cast<std::uint8_t>(~magic[i]);
    std::size_t at = kHeader;
    for (std::size_t c = 0; c < 6; ++c) {
      put32(b, kVersionAt[c], versions[c]);
      put32(b, kOffsetAt[c], static_cast<std::uint32_t>(at));
      put32(b, kSizeAt[c], static_cast<std::uint32_t>(images[c].size()));
      std::copy(images[c].begin(), images[c].end(), b.begin() + static_cast<std::ptrdiff_t>(at));
      at += images[c].size();
    }
    setCrcRange(b, kHeader, at - kHeader);
    return b;
  }

  // Images of a full-size package: 24 MiB of main firmware, 12 MiB for the
  // heads and 4 MiB for the panel, each of its own bytes.
  PackageBuilder& large() {
    for (const auto& [row, size] : {std::pair{0u, 24u << 20}, std::pair{4u, 12u << 20}, std::pair{5u, 4u << 20}}) {
      auto& image = images[row];
      image.resize(size);
      for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + row);
    }
    return *this;
  }

  // Points the CRC at a range and stores its CRC (upper half of the word;
  // the lower half keeps what it had). The range must leave out the fields
  // this writes.
  static void setCrcRange(std::vector<std::uint8_t>& b, std::uint32_t start, std::uint32_t length) {
    put32(b, kCrcStartAt, start);
    put32(b, kCrcLengthAt, length);
    const bool inside = std::uint64_t{start} + length <= b.size();
    put16(b, kCrcAt, inside ? tableCrc(b.data() + start, length) : 0);
  }
};

}  // namespace vemra::firmup::testing
