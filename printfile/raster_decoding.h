// The pieces of the reader's raster decoding that stand alone: dot values,
// raw and PackBits line decoding, the plane table of the raster records, the
// row and column expansion of the lower resolutions, the white treatment at a
// graphic's end and the ink estimates of the dot-count record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "printfile/print_file_reader.h"
#include "printfile/reader_faults.h"

namespace vemra::printfile {

// Ink value of a decoded raster byte, 0..2048: dot mode 0 counts eight
// one-bit dots (set bits x 256), any other mode four two-bit dots
// (floor(sum x 512 / 3)).
extern const std::array<std::uint16_t, 256> DOT2_TABLE;
extern const std::array<std::uint16_t, 256> DOT4_TABLE;

// Where a raster record draws and how its faults are told apart.
struct RasterPlane {
  std::uint16_t opcode;
  bool white;
  int channel;      // colour channel 0 cyan .. 3 black, or white slot 0..3; -1 always drawn
  int codeOffset;   // added to a raster fault's code
  std::string_view suffix;
};
// The plane of a raster opcode (0x57..0x64).
const RasterPlane& rasterPlane(int opcode);
// Reports a raster fault on the record's plane: the fault's code plus the
// plane's offset, its text followed by the plane's name.
int ErrMsg_MakeRaster(char* message, const ReaderFault& f, int opcode);

// One piece of a decoded raster line: `length` bytes from line position
// `position`, copied from `bytes`, or (bytes null) `value` repeated.
struct LineRun {
  int position;
  int length;
  const std::uint8_t* bytes;
  std::uint8_t value;
};

struct LineDecode {
  const ReaderFault* fault = nullptr;  // none: decoded
  int end = 0;                        // line position after the last decoded byte
};

// Raw data: `available` of the record's `declared` data bytes were in the
// file; the line holds lineSize bytes from leftOffset with rightMargin after.
LineDecode ExtractNotCompression(std::span<const std::uint8_t> available, std::size_t declared, int leftOffset,
                                 int rightMargin, int lineSize, std::vector<LineRun>& runs);
// PackBits data decoded over exactly the record's data bytes.
LineDecode ExtractTiffCompression(std::span<const std::uint8_t> available, std::size_t declared, int leftOffset,
                                  int lineSize, std::vector<LineRun>& runs);

// Adds the dot values of the runs to one row of a plane (channels
// interleaved), up to the plane's width; sums stop at 0xFFFF.
void drawRuns(std::span<const LineRun> runs, const std::array<std::uint16_t, 256>& dots, std::uint16_t* row,
              int width, int channels, int channel);

// Row expansion of 1200 x 600 and 1200 x 900 graphics and the 2 x 2 expansion
// of 600 x 600 ones (the data fill the picture's upper part, or its upper
// left quarter, as drawn).
void expandRows1200x600(InkPlane& plane);
void expandRows1200x900(InkPlane& plane);
void expand600x600(InkPlane& plane);
void expandPlane(InkPlane& plane, int dpiX, int dpiY);

// White pass treatment at a graphic's end: pass 3 caps at 0x4000, pass 2
// doubles and caps; any pass stretches one-bit white under two-bit colour.
void treatWhitePass(InkPlane& white, int whitePass, int colourDotMode, int whiteDotMode);
// Each white value becomes min(16384, v x factor).
void scaleWhite(InkPlane& white, double factor);

// The density tables of the white scaling; nothing for an index outside them.
std::optional<double> colourDensity(int highlight);
std::optional<double> whiteDensity(int density);
// The highlight scales white when the white kind is positive and is none of
// "#", ";" and "<".
bool highlightScalesWhite(int whiteKind);
constexpr double kWhiteFactor = 1.0526315789473684;

// What the ink estimates read of the reader's state.
struct InkSettings {
  int dpiY = 1200;
  int colourDotMode = 0, whiteDotMode = 0;
  int highlight = 0, whiteKind = 0, whiteDensity = 0, whiteMax = 0;
};
struct InkEstimate {
  const ReaderFault* fault = nullptr;
  int white = 0, colour = 0;  // hundredths of a cubic centimetre
};
// The dot-count record's body (64, 128 or 136 bytes).
InkEstimate estimateInk(std::span<const std::uint8_t> body, const InkSettings& settings);

}  // namespace vemra::printfile
