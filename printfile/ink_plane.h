// One ink plane of the print-file reader: width x height pixels of
// `channels` interleaved 16-bit amounts (colour: cyan, magenta, yellow,
// black; white: one), row 0 at the bottom of the picture. An absent plane
// has no values. Rows never drawn are known as such, so that passes over the
// plane leave them (and their memory) alone: most of a garment's platen is
// often bare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printfile/zeroed_array.h"

namespace vemra::printfile {

struct InkPlane {
  int width = 0;
  int height = 0;
  int channels = 0;
  ZeroedArray<std::uint16_t> values;
  std::vector<std::uint8_t> inkedRows;  // 1: the row may hold ink

  bool present() const { return static_cast<bool>(values); }
  // Makes the plane zeroed; false when its memory cannot be had.
  bool make(int w, int h, int c);
  std::size_t rowValues() const { return static_cast<std::size_t>(width) * channels; }
  std::uint16_t* row(int r) const { return values.get() + static_cast<std::size_t>(r) * rowValues(); }
  bool inked(int r) const { return inkedRows[static_cast<std::size_t>(r)] != 0; }
  void markInked(int r) { inkedRows[static_cast<std::size_t>(r)] = 1; }
};

}  // namespace vemra::printfile
