// The print-data stream's envelope and record bodies: the start and end blocks,
// the record codes and templates, and the body of every record the writer
// makes, built from plain values so that each can be checked byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vemra/job_options.h"
#include "vemra/layer_info.h"
#include "vemra/print_info.h"

namespace vemra::pipeline {

// Record codes of the print-data stream.
enum RecordCode : std::uint16_t {
  kRecordJobFlags = 0x6F,
  kRecordEnvironment = 0x70,
  kRecordEnvironmentDetail = 0x71,
  kRecordSpecialSettings = 0x33,
  kRecordPrintSettings = 0x2D,
  kRecordPassSettings = 0x2C,
  kRecordPageGeometry = 0x04,
  kRecordPlatenName = 0x34,
  kRecordWithRoll = 0x2B,
  kRecordPlatenHeight = 0xB5,
  kRecordCopies = 0x05,
  kRecordJobName = 0x22,
  kRecordFastMode = 0x90,
  kRecordHeadFastMove = 0x08,
  kRecordGraphicStart = 0x50,
  kRecordCompression = 0x0B,
  kRecordLineNumber = 0x56,
  kRecordGraphicEnd = 0x51,
  kRecordJobLayout = 0x54,
  kRecordDotCounts = 0x53,
  kRecordPreview = 0x65,
  kRecordChecksum = 0x31,
  kRecordJobChecksum = 0x32,
  kRecordFileName = 0x21,
  kRecordComputer = 0x75,
  kRecordOption = 0x8D,
};

inline constexpr std::size_t kLeadingZeros = 2432;
inline constexpr std::size_t kStartBlockSize = 32;
inline constexpr std::size_t kEndBlockSize = 16;
inline constexpr std::size_t kRecordHeadSize = 8;
inline constexpr std::size_t kRasterHeadSize = 12;
inline constexpr std::size_t kFillBlock = 2048;
// A raster record's length field holds 16 bits: data plus its 4-byte sub-head.
inline constexpr std::size_t kMaxRasterData = 65531;
// The trailer that the end block announces: layout head and dot-count record.
inline constexpr std::uint32_t kTrailerBase = 152;
// One layout entry a layer.
inline constexpr std::uint32_t kLayoutEntrySize = 32;
// The start block holds the layer count in one byte.
inline constexpr int kMaxStreamLayers = 255;
constexpr bool layerCountFits(std::int64_t layers) { return layers >= 0 && layers <= kMaxStreamLayers; }

// Raster record codes of a colour layer's planes 0-5 (K, Y, C, M, two extra).
inline constexpr std::array<std::uint16_t, 6> kColourPlaneCodes = {0x57, 0x58, 0x59, 0x5A, 0x63, 0x64};
// Raster record codes of a white layer's planes 0-3 (W1-W4).
inline constexpr std::array<std::uint16_t, 4> kWhitePlaneCodes = {0x5B, 0x5C, 0x5D, 0x5E};
// Graphic-start head mode by white level 0-4 (white pass value 4).
inline constexpr std::array<std::uint8_t, 5> kModeCodesA = {0x00, 0x0B, 0x08, 0x0C, 0x09};
// Graphic-start pass value by white level 0-4 (white pass value 3), doubled.
inline constexpr std::array<std::uint8_t, 5> kModeCodesB = {0x00, 0x05, 0x02, 0x03, 0x04};
// Wait before a double print by double-print count 0-3.
inline constexpr std::array<std::uint8_t, 4> kDoublePrintWaits = {0, 20, 45, 70};

// Dots per inch of an OUTPUT_INFO resolution code.
constexpr std::uint16_t dotsPerInch(std::int32_t resolutionCode) {
  return resolutionCode == 3 ? 1200 : resolutionCode == 4 ? 900 : 600;
}

// Environment data as the records carry it.
struct StreamEnvironment {
  std::uint8_t kind = 0;
  std::array<std::int32_t, 3> versions{};
  std::array<std::uint8_t, 4> osVersion{};  // 1, major, minor, patch
  std::array<char, 48> processor{};
  std::uint16_t physicalMiB = 0, freeMiB = 0, usedAndFreeMiB = 0;
};

// Everything the header and graphic-start records read from the job settings.
struct StreamSettings {
  std::uint8_t ink = VEMRA_INK_COLOR_ONLY;
  bool overrideFlag = false;
  bool dtg = true;  // print method DTG
  std::string platenName;
  std::int32_t pageWidth = 0, pageHeight = 0, xOffset = 0, yOffset = 0;  // 600-dpi pixels
  bool platenHeightGiven = false;
  std::uint8_t platenHeightIndex = 0;
  std::int32_t copies = 1;
  std::string jobName;
  std::int32_t headFastMove = 1;
  std::uint8_t unidirectional = 0;
  std::uint8_t writerFlag = 0;
  std::uint32_t whiteWanted = 1;  // record 0x2D carries it plus one
  std::uint8_t materialBlack = 0;
  std::uint8_t multiplePass = 0;
  std::uint32_t doublePrint = 0;
  std::int32_t compression = 1;  // the job's line coding
  std::int32_t horizontalCode = 0, verticalCode = 0;
  bool hq12 = false;
  std::uint8_t headMode = 0;
  std::int32_t outputKind = 2;  // 0 side file, 1 print file, 2 printer
  std::int32_t whitePass = 2;
  std::uint8_t saturation = 0, contrast = 0, brightness = 0;
  std::uint8_t inkVolume = 10;
  std::uint8_t auxiliaryFlag = 0;
  std::uint8_t mask = 1;
  std::int32_t printTime = 0;
  std::uint8_t highlight = 1;
  std::uint8_t transparentOn = 0;
  std::uint32_t transparentColour = 0xFFFFFF;
  std::uint8_t tolerance = 0;
  std::uint8_t choke = 0;
  std::uint16_t whiteness = 0;
  std::int32_t cyanBalance = 0, magentaBalance = 0, yellowBalance = 0, blackBalance = 0;
  std::uint8_t minimumWhite = 0;
  std::uint8_t eco = 0;
  std::uint8_t pause = 0, pauseSpan = 0, divide = 0, divideSpan = 0;
  std::int32_t halftoning = 6;  // `BINARIZATION_TYPE`
  std::int32_t setupMode = 0;   // the model's setup mode bits
  StreamEnvironment environment;

  bool usesWhite() const { return ink == VEMRA_INK_WHITE_ONLY || ink == VEMRA_INK_WHITE_COLOR; }
};

// The record settings of a job's PRINT_INFO and OUTPUT_INFO; setupMode is the
// model's setup mode (its bit 2 picks the 12HQ head mode). The only place the
// working settings become record values: most fields are copied (cut to a
// byte where the record holds one); the conversions are the ink volume (the
// records carry 10 - OUTPUT_INFO's step), the tolerance (OUTPUT_INFO's minus
// one), the print method (DTG when its code is 0) and the choke (the
// horizontal white radius).
StreamSettings streamSettingsFrom(const PRINT_INFO& print, const OUTPUT_INFO& output, std::int32_t setupMode);

using Body = std::vector<std::uint8_t>;

// Start block: the job id, header kind, layers, plane count and output kind.
std::array<std::uint8_t, kStartBlockSize> startBlock(const StreamSettings& s, std::uint32_t jobId, std::uint8_t layers,
                                                     std::uint8_t planes);
// End block with the job id and the trailer's byte size.
std::array<std::uint8_t, kEndBlockSize> endBlock(std::uint32_t jobId, std::uint32_t trailerSize);

// Header record bodies, in the order the header writes them.
Body jobFlagsBody(const StreamSettings& s);
Body environmentBody(const StreamEnvironment& e);
Body environmentDetailBody(const StreamEnvironment& e);
Body specialSettingsBody(const StreamSettings& s);
Body printSettingsBody(const StreamSettings& s, std::uint32_t now);
Body passSettingsBody(const StreamSettings& s);
Body pageGeometryBody(const StreamSettings& s);
Body withRollBody();
Body platenHeightBody(const StreamSettings& s);
Body copiesBody(const StreamSettings& s);
// The job name, at most 127 bytes, and its terminating zero (empty: no record).
Body jobNameBody(const StreamSettings& s);
// 0x90 body, or empty when the ink set writes none.
Body fastModeBody(const StreamSettings& s);
Body headFastMoveBody(bool on);

// Graphic start of a layer; firstDataLayer tells the job's first layer writer.
std::array<std::uint8_t, 16> graphicStartBody(const StreamSettings& s, const LAYER_INFO& layer, bool firstDataLayer);
Body compressionBody(std::int32_t coding);
Body lineNumberBody(std::int32_t line);
Body graphicEndBody(std::int32_t firstLine);
// One 32-byte entry of the job layout.
Body layoutEntryBody(std::span<const std::uint8_t, 16> graphicStart, std::uint64_t layerSize, std::int32_t firstLine,
                     std::uint32_t lineRecords);
// Dot counts: six groups of three counts (K, Y, C, M, two white) and the ink
// sums k, y, c, m, w1, w2; whitePlanes when the layers' planes 0-3 are W1-W4.
Body dotCountBody(std::span<const std::int32_t, 18> dots, std::span<const float, 6> inkSums, bool whitePlanes);
// Whether every ink sum is an amount of ink whose estimate fits its field.
bool inkSumsFit(std::span<const float, 6> inkSums);
// White and colour ink estimates in hundredths of a cubic centimetre.
std::uint32_t whiteInkEstimate(float w1, float w2);
std::uint32_t colourInkEstimate(float k, float y, float c, float m);

// Sum of the bytes taken as big-endian 32-bit words, fed piece by piece.
class RecordChecksum {
 public:
  void add(std::span<const std::uint8_t> bytes);
  std::uint32_t value() const { return sum_ + (position_ ? partial_ : 0); }
  std::uint32_t byteSum() const { return byteSum_; }

 private:
  std::uint32_t sum_ = 0, partial_ = 0, byteSum_ = 0;
  unsigned position_ = 0;  // bytes of the current word taken
};

}  // namespace vemra::pipeline
