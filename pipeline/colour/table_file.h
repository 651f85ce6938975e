// Reading of the driver folder's table files: the whole file into memory, the
// 116-byte "Quolte" header shared by the LUT, improve, chroma and calibration
// files, and little-endian curves of 256 values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::pipeline {

// The magic of the colour lookup tables (16 bytes, NUL-padded).
inline constexpr std::string_view kLutMagic{"Quolte LUT File\0", 16};

inline constexpr std::size_t kTableHeaderSize = 116;
using Curve256 = std::array<std::uint16_t, 256>;

// The file's bytes, at most maxBytes of them; none when it cannot be opened.
std::optional<std::vector<std::uint8_t>> readTableFile(const std::string& path, std::size_t maxBytes);

// The fields of a table header that readers check.
struct TableHeader {
  std::int32_t kind = 0;    // int32 at offset 32
  std::int32_t second = 0;  // int32 at offset 36
};
// The header when the bytes hold 116 of them and start with magic; else none.
std::optional<TableHeader> readTableHeader(std::span<const std::uint8_t> bytes, std::string_view magic);

// Curve n (256 little-endian uint16) after the header; none when the file is short.
std::optional<Curve256> readCurve(std::span<const std::uint8_t> bytes, std::size_t n);

// The driver folder with its trailing slash, followed by name.
std::string driverFile(std::string_view name);

// A zero-ended path field of the working settings, never read past its size.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

}  // namespace vemra::pipeline
