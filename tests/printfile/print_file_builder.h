// Test helper: stored print files written by hand from the print-data
// stream's layout (envelope, header records, layers of raster bands, footer
// with layout and dot counts, end block, zero fill), so that the editors can
// be driven with files of any shape, sound or broken.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vemra::testing {

using Bytes = std::vector<std::uint8_t>;

// One raster record of a band: its line, plane opcode, compression and data
// (the 4-byte sub-head is added).
struct BandSpec {
  std::uint16_t line = 0;
  int opcode = 0x57;
  int compression = 1;
  Bytes data;
};

// A record as it stands: its opcode and body.
struct RecordSpec {
  int opcode = 0;
  Bytes body;
};

struct LayerSpec {
  std::array<std::uint8_t, 16> start{};
  std::vector<BandSpec> bands;
  // When set, the layer's records between its graphic start and graphic end
  // just as they stand, in place of bands (no compression or line-number
  // record is added).
  std::optional<std::vector<RecordSpec>> records;
  std::vector<RecordSpec> before;  // records ahead of the graphic start
};

// Graphic-start bodies: colour flag, white flag, white kind, passes,
// PackBits flag, direction, resolution, double, wait flag and value, dot
// modes, pass value, plane kind.
inline std::array<std::uint8_t, 16> graphicStart(bool colour, bool white, std::uint16_t dpi = 1200) {
  std::array<std::uint8_t, 16> s{};
  s[0] = colour;
  s[1] = white ? 1 : 0;
  s[3] = 1;
  s[4] = 1;
  s[6] = 0x02;  // 600 across
  s[7] = 0x58;
  s[8] = static_cast<std::uint8_t>(dpi >> 8);
  s[9] = static_cast<std::uint8_t>(dpi);
  return s;
}

struct FileSpec {
  std::uint8_t layerFlags = 0x10;
  std::optional<std::uint8_t> layerCount;  // the start block's; the layers' number when unset
  std::uint32_t jobTime = 0x5F000000;
  std::uint16_t platenWidth = 8400, platenHeight = 9600;
  std::uint8_t pause = 0;            // 0x2C byte 2
  std::uint8_t reversalFlag = 0;     // 0x2C byte 14
  std::uint8_t passTime = 4;         // 0x2D byte 14
  std::uint8_t driverDouble = 0;     // 0x2D byte 10
  std::uint8_t driverLevel = 5;      // 0x2D byte 15
  std::uint16_t whiteness = 100;     // 0x2D word at 23
  bool fastMode = false;             // a 0x90 record
  std::vector<LayerSpec> layers;
  std::uint8_t previewPlacement = 0;  // 0 none, 1 after the header, 2 in the footer
  Bytes preview = Bytes(100, 0x89);
  Bytes dotCounts;                    // 0x53 body; 136 bytes of entry heads when empty
  std::optional<Bytes> specialDotCounts;  // a 0xA6 body
};

namespace builder_detail {

inline void be16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void be32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void record(Bytes& out, int code, const Bytes& body) {
  out.push_back('#');
  out.push_back('#');
  be16(out, static_cast<std::uint32_t>(code));
  be32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  while (out.size() % 4 != 0) out.push_back(0);
}
inline Bytes filled(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
inline bool isRasterOpcode(int code) {
  return (code >= 0x57 && code <= 0x64) || (code >= 0x93 && code <= 0x96) || (code >= 0xAB && code <= 0xAE);
}

}  // namespace builder_detail

// A 136-byte dot-count body: channel i's three counts, then the white and
// colour ink volumes.
inline Bytes dotCountBody(const std::array<std::array<std::uint32_t, 3>, 8>& counts, std::uint32_t whiteVolume,
                          std::uint32_t colourVolume) {
  Bytes b;
  for (std::uint8_t i = 0; i < 8; ++i) {
    b.push_back(i);
    b.insert(b.end(), 3, 0);
    for (const auto c : counts[i]) builder_detail::be32(b, c);
  }
  builder_detail::be32(b, whiteVolume);
  builder_detail::be32(b, colourVolume);
  return b;
}

// A 40-byte special-ink body: two entries (channel, three counts), two volumes.
inline Bytes specialDotCountBody(std::uint8_t channelA, std::array<std::uint32_t, 3> a, std::uint8_t channelB,
                                 std::array<std::uint32_t, 3> b, std::uint32_t volume1, std::uint32_t volume2) {
  Bytes out;
  for (const auto& [channel, counts] : {std::pair{channelA, a}, std::pair{channelB, b}}) {
    out.push_back(channel);
    out.insert(out.end(), 3, 0);
    for (const auto c : counts) builder_detail::be32(out, c);
  }
  builder_detail::be32(out, volume1);
  builder_detail::be32(out, volume2);
  return out;
}

inline Bytes buildPrintFile(const FileSpec& spec) {
  using namespace builder_detail;
  Bytes out(2432, 0);
  // Start block: ESC "|10@", type 12, 'P', job time (little-endian), flags,
  // layers in bytes 8 and 9, preview placement.
  const std::uint8_t layers = spec.layerCount.value_or(static_cast<std::uint8_t>(spec.layers.size()));
  Bytes start = {0x1B, '|', '1', '0', '@', 12, 'P', 0};
  for (int s = 0; s < 32; s += 8) start.push_back(static_cast<std::uint8_t>(spec.jobTime >> s));
  start.insert(start.end(), {spec.layerFlags, layers, layers, spec.previewPlacement});
  start.resize(32, 0);
  out.insert(out.end(), start.begin(), start.end());

  record(out, 0x6F, {1, 0, 0, 0});
  record(out, 0x70, filled(16, 0));
  record(out, 0x71, filled(64, 0));
  record(out, 0x33, filled(32, 0));
  Bytes settings(32, 0);
  settings[1] = 7;
  settings[10] = spec.driverDouble;
  settings[14] = spec.passTime;
  settings[15] = spec.driverLevel;
  settings[23] = static_cast<std::uint8_t>(spec.whiteness >> 8);
  settings[24] = static_cast<std::uint8_t>(spec.whiteness);
  record(out, 0x2D, settings);
  Bytes passes(32, 0xFE);
  passes[0] = passes[1] = passes[3] = 0;
  passes[2] = spec.pause;
  passes[14] = spec.reversalFlag;
  record(out, 0x2C, passes);
  Bytes platen(32, 0);
  platen[0] = 1;
  platen[2] = static_cast<std::uint8_t>(spec.platenWidth >> 8);
  platen[3] = static_cast<std::uint8_t>(spec.platenWidth);
  platen[4] = static_cast<std::uint8_t>(spec.platenHeight >> 8);
  platen[5] = static_cast<std::uint8_t>(spec.platenHeight);
  record(out, 0x04, platen);
  record(out, 0x05, {0, 1, 0, 0, 0, 0, 0, 0});
  record(out, 0x22, {'j', 'o', 'b', 0});
  if (spec.fastMode) record(out, 0x90, {1, 0, 0, 0, 0, 0, 0, 0});
  record(out, 0x08, {1, 0, 0, 0, 0, 0, 0, 0});
  if (spec.previewPlacement == 1) record(out, 0x65, spec.preview);

  Bytes layout;
  std::size_t lastLayerEnd = out.size();
  for (const auto& layer : spec.layers) {
    for (const auto& r : layer.before) record(out, r.opcode, r.body);
    const std::size_t begin = out.size();
    record(out, 0x50, Bytes(layer.start.begin(), layer.start.end()));
    int compression = -1;
    std::optional<std::uint16_t> line, firstLine;
    std::uint32_t lineRecords = 0;
    if (layer.records) {
      for (const auto& r : *layer.records) {
        record(out, r.opcode, r.body);
        if (r.opcode == 0x56) {
          line = static_cast<std::uint16_t>(r.body.at(0) << 8 | r.body.at(1));
          ++lineRecords;
        } else if (isRasterOpcode(r.opcode) && !firstLine) {
          firstLine = line;
        }
      }
    } else if (layer.bands.empty()) {
      record(out, 0x0B, {1, 0, 0, 0, 0, 0, 0, 0});
    }
    for (const auto& band : layer.records ? std::vector<BandSpec>{} : layer.bands) {
      if (band.compression != compression) {
        compression = band.compression;
        record(out, 0x0B, {static_cast<std::uint8_t>(compression), 0, 0, 0, 0, 0, 0, 0});
      }
      if (band.line != line) {
        line = band.line;
        ++lineRecords;
        record(out, 0x56, {static_cast<std::uint8_t>(band.line >> 8), static_cast<std::uint8_t>(band.line), 0, 0, 0, 0, 0, 0});
      }
      if (!firstLine) firstLine = band.line;
      Bytes raster = {0, 0, 0, 0};
      raster.insert(raster.end(), band.data.begin(), band.data.end());
      record(out, band.opcode, raster);
    }
    Bytes end(16, 0);
    end[2] = static_cast<std::uint8_t>(firstLine.value_or(0) >> 8);
    end[3] = static_cast<std::uint8_t>(firstLine.value_or(0));
    record(out, 0x51, end);
    lastLayerEnd = out.size();
    layout.insert(layout.end(), layer.start.begin(), layer.start.end());
    be32(layout, static_cast<std::uint32_t>(out.size() - begin));
    be32(layout, firstLine.value_or(0));
    be32(layout, lineRecords);
    be32(layout, 0);
  }
  record(out, 0x54, layout);
  Bytes dots = spec.dotCounts;
  if (dots.empty()) dots = dotCountBody({}, 0, 0);
  record(out, 0x53, dots);
  if (spec.specialDotCounts) record(out, 0xA6, *spec.specialDotCounts);
  if (spec.previewPlacement == 2) record(out, 0x65, spec.preview);

  Bytes endBlock = {0x1B, '|', '1', '0', '$', 0, 0, 0};
  for (int s = 0; s < 32; s += 8) endBlock.push_back(static_cast<std::uint8_t>(spec.jobTime >> s));
  be32(endBlock, static_cast<std::uint32_t>(out.size() - lastLayerEnd));
  out.insert(out.end(), endBlock.begin(), endBlock.end());
  out.resize((out.size() + 2047) / 2048 * 2048 + 2048, 0);
  return out;
}

// Bands of one plane from line first, a line apart, each with its own data.
inline std::vector<BandSpec> bands(int opcode, std::uint16_t first, int count, int compression = 1,
                                   std::uint8_t seed = 1) {
  std::vector<BandSpec> out;
  for (int i = 0; i < count; ++i) {
    BandSpec band;
    band.line = static_cast<std::uint16_t>(first + i);
    band.opcode = opcode;
    band.compression = compression;
    for (int k = 0; k < 6 + i % 5; ++k) band.data.push_back(static_cast<std::uint8_t>(seed * 31 + i * 7 + k));
    out.push_back(band);
  }
  return out;
}

// Records of a layer as they stand (LayerSpec::records): a compression
// record, a line-number record, and a raster record of one plane whose data
// names its plane and line.
inline RecordSpec coding(std::uint8_t type) { return {0x0B, {type, 0, 0, 0, 0, 0, 0, 0}}; }
inline RecordSpec lineAt(std::uint8_t line) { return {0x56, {0, line, 0, 0, 0, 0, 0, 0}}; }
inline RecordSpec plane(int opcode, std::uint8_t line) {
  return {opcode, {0, 0, 0, 0, static_cast<std::uint8_t>(opcode), line, 0x11, 0x22, 0x33}};
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vemra::testing
