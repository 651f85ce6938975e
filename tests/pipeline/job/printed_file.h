// Test helper: what QZPrintFile left in a print file (its line numbers and
// white raster records, as the stream walker reads them), and the packing of
// its corner arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline/stream_walker.h"

namespace vemra::testing {

// Line numbers of the line-number records of every layer, and the count of
// white raster records.
struct Printed {
  std::vector<unsigned> lines;
  std::size_t whiteRasters = 0;
  std::string error;
};

inline Printed printed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto walked = walkStream(bytes);
  Printed p{{}, 0, walked.error};
  for (const auto& layer : walked.layers) {
    for (const auto& r : layer.records) {
      if (r.code == 0x56) p.lines.push_back(r.body[0] << 8 | r.body[1]);
      if (isRaster(r.code) && r.code >= 0x5B) ++p.whiteRasters;
    }
  }
  return p;
}

// A point on the page as QZPrintFile takes it: x low, y high.
constexpr std::uint64_t at(std::uint32_t x, std::uint32_t y) { return std::uint64_t(y) << 32 | x; }

}  // namespace vemra::testing
