// Test helper: the dots of a stored print file counted from its raster planes
// (raw or PackBits lines decoded here, from the format's rules), beside the
// counts its dot-count records (0x53, 0xA6) carry, so that a test can hold
// the two against each other.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printfile/print_file_checker.h"

namespace vemra::testing {

// Three counts a channel: large, medium, small drops (a one-bit plane has
// large drops only).
using DropCounts = std::array<std::uint64_t, 3>;

struct PlaneDots {
  std::string error;  // a raster record that does not decode
  DropCounts white{};                   // every white plane together
  std::map<int, DropCounts> channels;   // dot-count channel: 4 K, 5 M, 6 C, 7 Y, 11 to 14 special inks
};

namespace plane_dots_detail {

// The dot-count channel of a plane that is no white plane; -1 for none.
inline int channelOf(int opcode) {
  switch (opcode) {
    case 0x57: case 0x93: return 4;  // black
    case 0x5A: case 0x96: return 5;  // magenta
    case 0x59: case 0x95: return 6;  // cyan
    case 0x58: case 0x94: return 7;  // yellow
    case 0xAB: return 11;
    case 0xAC: return 12;
    case 0xAD: return 13;
    case 0xAE: return 14;
    default: return -1;
  }
}

// A raster body's line data (after its 4-byte sub-head) as the bytes they
// stand for; none when a control byte asks for bytes the record lacks.
inline std::optional<std::vector<std::uint8_t>> decodeLine(std::span<const std::uint8_t> data, int compression) {
  if (compression == 0) return std::vector<std::uint8_t>(data.begin(), data.end());
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < data.size();) {
    const int c = data[i++];
    if (c < 128) {
      const std::size_t n = static_cast<std::size_t>(c) + 1;
      if (i + n > data.size()) return std::nullopt;
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else {
      if (i == data.size()) break;  // a repeat control as the last byte ends the line
      out.insert(out.end(), static_cast<std::size_t>(257 - c), data[i++]);
    }
  }
  return out;
}

// Dots of one byte by drop size: eight one-bit dots (all large), or four
// two-bit ones (3 large, 2 medium, 1 small). Plain arrays: the test programs
// are built without optimisation, and this runs for every raster byte.
struct ByteDots {
  std::uint8_t oneBit[256][3] = {};
  std::uint8_t twoBit[256][3] = {};
  ByteDots() {
    for (int b = 0; b < 256; ++b) {
      oneBit[b][0] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(b)));
      for (int shift = 0; shift < 8; shift += 2) {
        const int v = (b >> shift) & 3;
        if (v != 0) ++twoBit[b][3 - v];
      }
    }
  }
};

inline void countLine(const std::vector<std::uint8_t>& line, bool twoBit, DropCounts& counts, std::uint64_t times) {
  static const ByteDots table;
  const std::uint8_t(*dots)[3] = twoBit ? table.twoBit : table.oneBit;
  std::uint64_t large = 0, medium = 0, small = 0;
  const std::uint8_t* p = line.data();
  for (const std::uint8_t* end = p + line.size(); p != end; ++p) {
    const std::uint8_t* d = dots[*p];
    large += d[0];
    medium += d[1];
    small += d[2];
  }
  counts[0] += large * times;
  counts[1] += medium * times;
  counts[2] += small * times;
}

}  // namespace plane_dots_detail

// Dots of every layer's planes, each layer counted as often as its graphic
// start's pass count says. Colour, alternative and special-ink planes take
// the colour dot mode (graphic start byte 13 bits 0-1), white planes the
// white one (bits 2-3); a mode other than 0 packs four two-bit dots a byte.
inline PlaneDots planeDots(const CheckedFile& file) {
  using namespace plane_dots_detail;
  PlaneDots out;
  for (std::size_t l = 0; l < file.layers.size(); ++l) {
    const auto& layer = file.layers[l];
    const std::uint64_t times = std::max<std::uint64_t>(layer.start[3], 1);
    const bool colourTwoBit = (layer.start[13] & 3) != 0, whiteTwoBit = ((layer.start[13] >> 2) & 3) != 0;
    int compression = 1;
    for (const auto& r : layer.records) {
      if (r.code == 0x0B) {
        compression = r.body.empty() ? 0 : r.body[0];
        continue;
      }
      if (!checker_detail::isRaster(r.code)) continue;
      const bool white = r.code >= 0x5B && r.code <= 0x64;
      if (compression > 1) {
        out.error = "layer " + std::to_string(l) + ": a coding this count does not decode";
        return out;
      }
      const auto line = decodeLine(std::span(r.body).subspan(4), compression);
      if (!line) {
        out.error = "layer " + std::to_string(l) + ": a PackBits record runs short";
        return out;
      }
      countLine(*line, white ? whiteTwoBit : colourTwoBit, white ? out.white : out.channels[channelOf(r.code)], times);
    }
  }
  for (auto it = out.channels.begin(); it != out.channels.end();) {
    it = it->second == DropCounts{} ? out.channels.erase(it) : std::next(it);
  }
  return out;
}

// What the dot-count records of a file say.
struct RecordDots {
  std::array<DropCounts, 8> entries{};  // 0x53: 0 to 3 white, 4 K, 5 M, 6 C, 7 Y
  std::map<int, DropCounts> special;    // 0xA6: channel to its counts
  bool hasSpecialRecord = false;
};

inline RecordDots recordDots(const CheckedFile& file) {
  RecordDots out;
  for (const auto& r : file.footer) {
    if (r.code == 0x53 && r.body.size() >= 128) {
      for (std::size_t e = 0; e < 8; ++e) {
        for (std::size_t k = 0; k < 3; ++k) out.entries[e][k] = checker_detail::be(r.body, 16 * e + 4 + 4 * k, 4);
      }
    } else if (r.code == 0xA6 && r.body.size() == 40) {
      out.hasSpecialRecord = true;
      for (std::size_t e = 0; e < 2; ++e) {
        DropCounts counts{};
        for (std::size_t k = 0; k < 3; ++k) counts[k] = checker_detail::be(r.body, 16 * e + 4 + 4 * k, 4);
        if (counts != DropCounts{}) out.special[r.body[16 * e]] = counts;
      }
    }
  }
  return out;
}

// Where the records and the planes disagree, in words; empty when they agree:
// each white entry carries every white plane's dots (unless whiteCounted is
// false), each colour entry its plane's, and the special-ink record each
// special plane's.
inline std::string dotsDisagree(const CheckedFile& file, bool whiteCounted = true) {
  const PlaneDots planes = planeDots(file);
  if (!planes.error.empty()) return planes.error;
  const RecordDots records = recordDots(file);
  auto text = [](const DropCounts& c) {
    return "(" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + ")";
  };
  std::string out;
  for (int e = whiteCounted ? 0 : 4; e < 8; ++e) {
    const DropCounts want = e < 4 ? planes.white
                                  : (planes.channels.count(e) != 0 ? planes.channels.at(e) : DropCounts{});
    if (records.entries[static_cast<std::size_t>(e)] != want) {
      out += "0x53 entry " + std::to_string(e) + " " + text(records.entries[static_cast<std::size_t>(e)]) +
             ", planes " + text(want) + "; ";
    }
  }
  std::map<int, DropCounts> special;
  for (const auto& [channel, counts] : planes.channels) {
    if (channel >= 8) special[channel] = counts;
  }
  if (records.special != special) {
    out += "0xA6 holds " + std::to_string(records.special.size()) + " channels";
    for (const auto& [channel, counts] : records.special) out += " " + std::to_string(channel) + text(counts);
    out += ", planes " + std::to_string(special.size());
    for (const auto& [channel, counts] : special) out += " " + std::to_string(channel) + text(counts);
    out += "; ";
  }
  return out;
}

}  // namespace vemra::testing
