// Test helper: hand-built print files that several tests read: a file
// whose every setting has a value of its own, with three graphics.
#pragma once

#include <string_view>
#include <vector>

#include "printfile/reader_file_builder.h"

namespace vemra::printfile::testing {

// Driver settings with a value of its own in every byte the reader uses.
inline DriverSettingsFields everySetting() {
  DriverSettingsFields d;
  d.time = PrintFileBuilder::kJobTime;
  const std::pair<int, std::uint8_t> bytes[] = {
      {6, 11},  {7, 12},  {8, 7},   {9, 2},  {10, 1},  {11, 0},  {12, 3},  {13, 4},    {14, 30},   {15, 9},
      {16, 1},  {17, 0x11}, {18, 0x22}, {19, 0x33}, {20, 15}, {21, 5}, {22, 2}, {23, 0x01}, {24, 0x90},
      {25, 0xFE}, {26, 3}, {27, 0xFF}, {28, 22}, {29, 6}, {30, 3}, {31, 0xFB}};
  for (const auto& [at, v] : bytes) d.bytes[static_cast<std::size_t>(at)] = v;
  return d;
}

// Three graphics on a 2 x 3 inch platen (or another of at least 1 x 1): a
// white layer, a colour graphic of two passes (two layers on one plane set)
// and a second white layer.
inline std::vector<std::uint8_t> threeGraphics(std::string_view platenName = "16x18", int widthInches = 2,
                                               int heightInches = 3) {
  PrintFileBuilder b;
  b.startBlock(0x14, 4, 4);
  b.driverSettings(everySetting());
  b.sized(0x2C, 32, {{6, 1}, {14, 2}, {16, 1}});
  b.platen(widthInches, heightInches);
  b.platenName(platenName);
  b.record(0x2B, {1, 1, 0, 0, 0, 0, 0, 0});
  b.printCount(12);
  b.jobName("three graphics");
  b.record(0x06, {'n', 'o', 't', 'e', 0});
  b.record(0x90, {1, 0, 0, 0, 0, 0, 0, 0});
  b.record(0xB5, {5, 0, 0, 0, 0, 0, 0, 0});
  b.headMove();

  GraphicStartFields white;
  white.colour = 0;
  white.white = 1;
  white.whiteKind = '#';
  b.graphicStart(white).compression(0).line(0);
  b.raster(0x5D, 0, 0, {0xFF, 0xFF});       // slot 0: drawn
  b.raster(0x5B, 16, 0, {0xFF, 0xFF});      // slot 3: another white, not drawn
  b.raster(0x63, 32, 0, {0x0F, 0x0F});      // drawn whatever the slot
  b.graphicEnd(0);

  GraphicStartFields colour;
  colour.passes = 2;
  colour.wait = 1;
  colour.waitValue = 30;
  colour.multiPass = 2;
  colour.passValue = 1;
  colour.planeKind = 1;
  b.graphicStart(colour).compression(1).line(8);
  b.raster(0x59, 0, 0, {0x81, 0x03});  // 128 x 0x03 from the left
  b.graphicEnd(8);

  GraphicStartFields second = white;
  second.whiteKind = '<';
  second.wait = 1;
  second.waitValue = 40;
  b.graphicStart(second).compression(0).line(16).raster(0x5D, 0, 0, {0x01}).graphicEnd(16);

  b.dotCount136(33, 44);
  return b.finish().bytes;
}

}  // namespace vemra::printfile::testing
