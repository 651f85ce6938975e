// Test helper: print files built byte by byte from the format's tables (the
// job envelope, "##" records with their fill, header, layer and footer
// records), independent of the pipeline's writer, so that a test can make any
// file, sound or broken, that a reader may meet.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::printfile::testing {

// Body of a graphic-start record (0x50), field by field.
struct GraphicStartFields {
  std::uint8_t colour = 1;      // 0 colour flag
  std::uint8_t white = 0;       // 1 white pass kind (0 none)
  std::uint8_t whiteKind = 0;   // 2
  std::uint8_t passes = 1;      // 3 layers this graphic stands for
  std::uint8_t packBits = 1;    // 4
  std::uint8_t direction = 0;   // 5
  std::uint16_t dpiX = 1200;    // 6-7
  std::uint16_t dpiY = 1200;    // 8-9
  std::uint8_t multiPass = 0;   // 10
  std::uint8_t wait = 0;        // 11
  std::uint8_t waitValue = 0;   // 12
  std::uint8_t dotModes = 0;    // 13: bits 0-1 colour, 2-3 white
  std::uint8_t passValue = 0;   // 14
  std::uint8_t planeKind = 0;   // 15

  std::vector<std::uint8_t> body() const {
    return {colour, white, whiteKind, passes, packBits, direction, static_cast<std::uint8_t>(dpiX >> 8),
            static_cast<std::uint8_t>(dpiX), static_cast<std::uint8_t>(dpiY >> 8), static_cast<std::uint8_t>(dpiY),
            multiPass, wait, waitValue, dotModes, passValue, planeKind};
  }
};

// Body of the driver-settings record (0x2D): 32 bytes by offset.
struct DriverSettingsFields {
  std::uint32_t time = 0;  // bytes 2-5, little-endian seconds since 1970
  std::array<std::uint8_t, 32> bytes{};  // every other byte as it stands

  std::vector<std::uint8_t> body() const {
    std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(time >> (8 * i));
    return b;
  }
};

class PrintFileBuilder {
 public:
  std::vector<std::uint8_t> bytes;

  PrintFileBuilder& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  PrintFileBuilder& raw(std::initializer_list<std::uint8_t> data) {
    bytes.insert(bytes.end(), data);
    return *this;
  }
  PrintFileBuilder& raw(std::span<const std::uint8_t> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }

  // The 2432 leading zeros and the 32-byte start block: ESC "|10@", type 12,
  // kind 'P', zero, job time (little-endian), layer flags, layer count, pass
  // sum, preview placement, zeros.
  PrintFileBuilder& startBlock(std::uint8_t layerFlags = 0x10, std::uint8_t layers = 1, std::uint8_t passes = 1,
                               std::uint8_t type = 12, std::uint8_t kind = 'P') {
    zeros(2432);
    raw({0x1B, '|', '1', '0', '@', type, kind, 0});
    le32(kJobTime);
    raw({layerFlags, layers, passes, 0});
    return zeros(16);
  }

  // A "##" record: head, body, zero fill to a multiple of 4 (uncounted).
  PrintFileBuilder& record(std::uint16_t opcode, std::span<const std::uint8_t> body) {
    return recordWithLength(opcode, static_cast<std::uint32_t>(body.size()), body);
  }
  PrintFileBuilder& record(std::uint16_t opcode, std::initializer_list<std::uint8_t> body) {
    return record(opcode, std::span<const std::uint8_t>(body.begin(), body.size()));
  }
  // A record whose length field says `length`, whatever body follows.
  PrintFileBuilder& recordWithLength(std::uint16_t opcode, std::uint32_t length, std::span<const std::uint8_t> body) {
    recordHead(opcode, length);
    raw(body);
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    return *this;
  }
  // A record head alone: what follows is up to the test (a file cut short).
  PrintFileBuilder& recordHead(std::uint16_t opcode, std::uint32_t length) {
    raw({'#', '#', static_cast<std::uint8_t>(opcode >> 8), static_cast<std::uint8_t>(opcode)});
    be32(length);
    return *this;
  }
  // A record of n bytes, all zero except those given.
  PrintFileBuilder& sized(std::uint16_t opcode, std::size_t n, std::initializer_list<std::pair<int, std::uint8_t>> set = {}) {
    std::vector<std::uint8_t> body(n, 0);
    for (const auto& [at, value] : set) body[static_cast<std::size_t>(at)] = value;
    return record(opcode, body);
  }

  // Platen size record (0x04): 600-dpi pixels of whole inches.
  PrintFileBuilder& platen(int widthInches, int heightInches) {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 1;
    put16(b, 2, static_cast<std::uint16_t>(widthInches * 600));
    put16(b, 4, static_cast<std::uint16_t>(heightInches * 600));
    return record(0x04, b);
  }
  PrintFileBuilder& driverSettings(const DriverSettingsFields& d) { return record(0x2D, d.body()); }
  PrintFileBuilder& printCount(std::uint16_t n) {
    return record(0x05, {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0, 0});
  }
  // Job name (0x22): the text and its terminating zero, counted in the length.
  PrintFileBuilder& jobName(std::string_view name) {
    std::vector<std::uint8_t> b(name.begin(), name.end());
    b.push_back(0);
    return record(0x22, b);
  }
  // Platen name (0x34): the text without a terminating zero.
  PrintFileBuilder& platenName(std::string_view name) {
    return record(0x34, std::vector<std::uint8_t>(name.begin(), name.end()));
  }
  PrintFileBuilder& headMove(std::uint8_t mode = 1) { return record(0x08, {mode, 0, 0, 0, 0, 0, 0, 0}); }

  PrintFileBuilder& graphicStart(const GraphicStartFields& g) { return record(0x50, g.body()); }
  PrintFileBuilder& compression(std::uint8_t coding) { return record(0x0B, {coding, 0, 0, 0, 0, 0, 0, 0}); }
  PrintFileBuilder& line(std::uint16_t n) {
    return record(0x56, {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0, 0});
  }
  // Raster record: the 4-byte sub-head of left offset and right margin in
  // pixels (bytes x 8, or x 4 in two-bit dot modes), then the line data.
  PrintFileBuilder& raster(std::uint16_t opcode, std::uint16_t leftPixels, std::uint16_t rightPixels,
                           std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> b;
    b.push_back(static_cast<std::uint8_t>(leftPixels >> 8));
    b.push_back(static_cast<std::uint8_t>(leftPixels));
    b.push_back(static_cast<std::uint8_t>(rightPixels >> 8));
    b.push_back(static_cast<std::uint8_t>(rightPixels));
    b.insert(b.end(), data.begin(), data.end());
    return record(opcode, b);
  }
  PrintFileBuilder& raster(std::uint16_t opcode, std::uint16_t leftPixels, std::uint16_t rightPixels,
                           std::initializer_list<std::uint8_t> data) {
    return raster(opcode, leftPixels, rightPixels, std::span<const std::uint8_t>(data.begin(), data.size()));
  }
  PrintFileBuilder& graphicEnd(std::uint32_t firstLine = 0) {
    std::vector<std::uint8_t> b(16, 0);
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(firstLine >> (24 - 8 * i));
    return record(0x51, b);
  }
  // Dot counts in the pipeline's 136-byte form with its two ink volumes.
  PrintFileBuilder& dotCount136(std::uint32_t white, std::uint32_t colour) {
    std::vector<std::uint8_t> b(136, 0);
    for (std::size_t i = 0; i < 8; ++i) b[16 * i] = static_cast<std::uint8_t>(i);
    put32(b, 128, white);
    put32(b, 132, colour);
    return record(0x53, b);
  }

  // The 16-byte end block: ESC "|10$", zeros, job time, footer byte count.
  PrintFileBuilder& endBlock(std::uint32_t footerBytes = 0) {
    raw({0x1B, '|', '1', '0', '$', 0, 0, 0});
    le32(kJobTime);
    be32(footerBytes);
    return *this;
  }
  // Zero fill to a multiple of 2048, then one more 2048-byte block.
  PrintFileBuilder& fill() {
    zeros((2048 - bytes.size() % 2048) % 2048);
    return zeros(2048);
  }

  // A sound header: start block, driver settings, platen, count, name, head move.
  PrintFileBuilder& header(std::uint8_t layerFlags = 0x10, int widthInches = 1, int heightInches = 1,
                           std::uint8_t layers = 1) {
    startBlock(layerFlags, layers, layers);
    DriverSettingsFields d;
    d.bytes[11] = 1;  // material black off: the plain preview
    driverSettings(d);
    platen(widthInches, heightInches);
    printCount(1);
    jobName("test");
    return headMove();
  }
  // End of a job: job end block and fill.
  PrintFileBuilder& finish() { return endBlock().fill(); }

  std::filesystem::path write(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static constexpr std::uint32_t kJobTime = 1700000000;  // 14/11/2023 22:13:20 UTC

 private:
  void le32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void be32(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  static void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
  }
  static void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
};

}  // namespace vemra::printfile::testing
