// Record bodies of the print-data stream. Every multi-byte field is big-endian
// except the job id and the time in 0x2D, which the printer reads little-endian.
#include "pipeline/stream/stream_records.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace vemra::pipeline {
namespace {

// Lays out the bytes of the stream's blocks and records from one flat StreamSettings.
// streamSettingsFrom gathers the print and output options first, and the body builders then read
// that copy, together with layer data or counts passed in. The builders keep no state and send
// nothing; they return the bytes, or an empty body where a setting gives nothing to say.
// RecordChecksum is the exception, as it carries its sums from one call to the next. Positions and
// fill bytes are the format itself, so a field added in the middle moves everything behind it.
constexpr std::uint8_t kStartMark[] = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x50};
constexpr std::uint8_t kEndMark[] = {0x1B, 0x7C, 0x31, 0x30, 0x24};

// The override flag wins over the ink choice. The mixed value 20 is the sum of the white value 4
// and the colour value 16.
std::uint8_t startKind(const StreamSettings& s) {
  if (s.overrideFlag || s.ink == VEMRA_INK_WHITE_ONLY) return 4;
  return s.ink == VEMRA_INK_WHITE_COLOR ? 20 : 16;
}

// An index outside the table, negative ones included, gives 0 instead of reading past it, so
// levels from the settings can be passed unchecked.
template <typename Table>
std::uint8_t entry(const Table& table, std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[static_cast<std::size_t>(index)] : 0;
}

// An ink estimate: the sum scaled to hundredths, rounded as the readers do.
std::uint32_t estimate(double value) {
  // The fraction is cut before the rounding: 254.9 becomes 254 and then 25, while 255 gives 26.
  // The cast is defined only for finite values within 64 bits, which is what inkSumsFit
  // establishes for the sums beforehand.
  const auto whole = static_cast<std::int64_t>(value);
  const std::int64_t rounded = (whole + 5) / 10;
  return rounded < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(rounded, 0xFFFFFFFF));
}

// Takes a fixed field that may be full and then has no terminating zero; the scan stops at the
// array's end.
template <std::size_t N>
std::string boundedText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// Keeps the low eight bits without clamping, so -1 becomes 255. Range checks have to happen before
// the settings get here.
std::uint8_t byteOf(std::int32_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace

// Copies and narrows without checking ranges. Texts become strings of their own, so the result
// does not depend on the lifetime of either source.
StreamSettings streamSettingsFrom(const PRINT_INFO& print, const OUTPUT_INFO& output, std::int32_t setupMode) {
  StreamSettings s;
  s.ink = byteOf(print.ink);
  s.overrideFlag = print.overrideFlag != 0;
  s.dtg = print.printMethodCode == 0;  // print method code 0 is DTG
  s.platenName = boundedText(print.platen.name);
  s.pageWidth = print.platen.width;
  s.pageHeight = print.platen.height;
  s.xOffset = print.platen.xOffset;
  s.yOffset = print.platen.yOffset;
  s.platenHeightGiven = print.platenHeightGiven != 0;
  s.platenHeightIndex = static_cast<std::uint8_t>(print.platenHeightIndex);
  s.copies = print.copies;
  s.jobName = boundedText(print.jobName);
  s.headFastMove = print.headFastMove;
  s.unidirectional = print.unidirectional;
  s.writerFlag = print.writerFlag;
  s.whiteWanted = print.whiteWanted;
  s.materialBlack = print.materialBlack;
  s.multiplePass = print.multiplePass;
  s.doublePrint = print.doublePrint;
  s.compression = print.compressionType;
  s.horizontalCode = output.resolution.horizontal;
  s.verticalCode = output.resolution.vertical;
  s.hq12 = output.is12HQ != 0;
  s.headMode = output.headMode;
  s.outputKind = output.outputKind;
  s.whitePass = output.whitePass;
  s.saturation = byteOf(output.saturation);
  s.contrast = byteOf(output.contrast);
  s.brightness = byteOf(output.brightness);
  // The subtraction turns the step round: a step of 0 is sent as 10, a step of 3 as 7.
  s.inkVolume = byteOf(10 - output.inkVolumeStep);  // OUTPUT_INFO keeps the step down from 10
  s.auxiliaryFlag = output.auxiliary;
  s.mask = byteOf(output.mask);
  s.printTime = output.printTime;
  s.highlight = byteOf(output.highlight);
  s.transparentOn = output.transparentColorOn;
  s.transparentColour = static_cast<std::uint32_t>(output.transparentColor);
  // A stored 31 goes out as 30. A stored 0 would wrap to 255, so the stored value has to be at
  // least 1.
  s.tolerance = byteOf(output.tolerance - 1);  // OUTPUT_INFO keeps the option's tolerance plus one
  s.choke = byteOf(output.white.xRadius);  // the choke is the horizontal white radius
  s.whiteness = static_cast<std::uint16_t>(output.whiteness);
  s.cyanBalance = output.cyanBalance;
  s.magentaBalance = output.magentaBalance;
  s.yellowBalance = output.yellowBalance;
  s.blackBalance = output.blackBalance;
  s.minimumWhite = byteOf(output.minimumWhite);
  s.eco = output.ecoMode;
  s.pause = output.pause;
  s.pauseSpan = byteOf(output.pauseSpan);
  s.divide = output.divide;
  s.divideSpan = byteOf(output.divideSpan);
  s.halftoning = output.binarizationType;
  s.setupMode = setupMode;
  const auto& e = output.environmentData;
  s.environment.kind = e.kind;
  for (std::size_t i = 0; i < 3; ++i) s.environment.versions[i] = e.versions[i];
  for (std::size_t i = 0; i < 4; ++i) s.environment.osVersion[i] = e.osVersion[i];
  for (std::size_t i = 0; i < 48; ++i) s.environment.processor[i] = e.processorName[i];
  s.environment.physicalMiB = e.physicalMemory;
  s.environment.freeMiB = e.freeMemory;
  s.environment.usedAndFreeMiB = e.usedPlusFreeMemory;
  return s;
}

// The fields add up to 32 bytes: 7 of mark, 1 zero, 4 of job id, 4 single bytes and 16 zeros. They
// are gathered in a vector and copied without a size check, so kStartBlockSize must not be smaller
// than what is written here.
std::array<std::uint8_t, kStartBlockSize> startBlock(const StreamSettings& s, std::uint32_t jobId, std::uint8_t layers,
                                                     std::uint8_t planes) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.bytes(kStartMark);
  w.u8(0);
  w.le32(jobId);
  w.u8(startKind(s));
  w.u8(layers);
  w.u8(planes);
  w.u8(static_cast<std::uint8_t>(s.outputKind));
  w.zeros(16);
  std::array<std::uint8_t, kStartBlockSize> block{};
  std::copy(out.begin(), out.end(), block.begin());
  return block;
}

// Adds up to 16 bytes: 5 of mark, 3 zeros, the job id and the trailer size. The job id sits at
// bytes 8-11, as in the start block.
std::array<std::uint8_t, kEndBlockSize> endBlock(std::uint32_t jobId, std::uint32_t trailerSize) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.bytes(kEndMark);
  w.zeros(3);
  w.le32(jobId);
  // The readers take bytes 12-15 as one big-endian count; bytes 12-13 stay
  // zero for any trailer below 64 KiB.
  w.be32(trailerSize);
  std::array<std::uint8_t, kEndBlockSize> block{};
  std::copy(out.begin(), out.end(), block.begin());
  return block;
}

Body jobFlagsBody(const StreamSettings& s) {
  Body b(4, 0);
  b[0] = s.outputKind == 1 ? 1 : 0;
  return b;
}

Body environmentBody(const StreamEnvironment& e) {
  Body b;
  ByteWriter w(b);
  w.u8(e.kind);
  w.zeros(3);
  for (auto v : e.versions) w.be32(static_cast<std::uint32_t>(v));
  return b;
}

Body environmentDetailBody(const StreamEnvironment& e) {
  Body b;
  ByteWriter w(b);
  w.bytes(e.osVersion);
  w.text(std::string_view(e.processor.data(), e.processor.size()), 48);
  w.be16(e.physicalMiB);
  w.be16(e.freeMiB);
  w.be16(e.usedAndFreeMiB);
  w.u8(1);
  w.zeros(5);
  return b;
}

Body specialSettingsBody(const StreamSettings& s) {
  Body b(32, 0);
  b[0] = s.unidirectional ? 1 : 0;
  b[1] = s.writerFlag;
  b[2] = 1;
  return b;
}

// Makes 32 bytes in a fixed order; there are no offsets to check against, so inserting or dropping
// a write shifts every later field. The time comes in as a parameter, which makes the result
// depend on the arguments alone.
Body printSettingsBody(const StreamSettings& s, std::uint32_t now) {
  Body b;
  ByteWriter w(b);
  w.u8(0);
  w.u8(7);
  w.le32(now);
  w.u8(s.saturation);
  w.u8(s.contrast);
  w.u8(s.inkVolume);
  w.u8(s.headMode);
  w.u8(s.unidirectional);
  // Inverted on the wire: black material is 0 and anything else 1.
  w.u8(s.materialBlack ? 0 : 1);
  // Two flags share the byte, 2 for black ink only and 1 for the auxiliary flag, so both together
  // give 3.
  w.u8(static_cast<std::uint8_t>((s.ink == VEMRA_INK_BLACK_ONLY ? 2 : 0) + (s.auxiliaryFlag ? 1 : 0)));
  w.u8(s.mask);
  w.u8(static_cast<std::uint8_t>(s.printTime));
  w.u8(s.highlight);
  w.u8(s.transparentOn);
  // The colour goes out lowest byte first and its top byte is dropped: 0x00112233 is written as
  // 33, 22, 11 in hex.
  w.u8(static_cast<std::uint8_t>(s.transparentColour));
  w.u8(static_cast<std::uint8_t>(s.transparentColour >> 8));
  w.u8(static_cast<std::uint8_t>(s.transparentColour >> 16));
  w.u8(s.tolerance);
  w.u8(s.choke);
  w.u8(static_cast<std::uint8_t>(s.whiteWanted + 1));
  w.be16(s.whiteness);
  // The balances keep their low eight bits, so a negative one travels in two's complement: -5 is
  // written as 251.
  w.u8(static_cast<std::uint8_t>(s.cyanBalance));
  w.u8(static_cast<std::uint8_t>(s.magentaBalance));
  w.u8(static_cast<std::uint8_t>(s.yellowBalance));
  w.u8(s.brightness);
  w.u8(s.minimumWhite);
  w.u8(s.eco ? 3 : 1);
  w.u8(static_cast<std::uint8_t>(s.blackBalance));
  return b;
}

// Bytes that are not assigned below keep the fill value 0xFE instead of 0, among them byte 5 of a
// DTG job.
Body passSettingsBody(const StreamSettings& s) {
  Body b(32, 0xFE);
  b[0] = s.divide;
  b[1] = s.divideSpan;
  b[2] = s.pause;
  b[3] = s.pauseSpan;
  b[4] = s.multiplePass;
  if (!s.dtg) b[5] = 0;
  b[6] = s.hq12 ? 0xFE : 1;
  b[9] = static_cast<std::uint8_t>(s.doublePrint);
  // Resolutions are split by hand, high byte first: 1200 is 0x04B0 and becomes 4 and 176.
  const std::uint16_t h = dotsPerInch(s.horizontalCode), v = dotsPerInch(s.verticalCode);
  b[10] = static_cast<std::uint8_t>(h >> 8);
  b[11] = static_cast<std::uint8_t>(h);
  b[12] = static_cast<std::uint8_t>(v >> 8);
  b[13] = static_cast<std::uint8_t>(v);
  b[14] = s.dtg ? 0 : 2;
  return b;
}

// Makes 32 bytes. Sizes and offsets keep their low 16 bits, so an offset of -10 is written as
// 0xFFF6.
Body pageGeometryBody(const StreamSettings& s) {
  Body b;
  ByteWriter w(b);
  w.u8(1);
  w.u8(0);
  w.be16(static_cast<std::uint16_t>(s.pageWidth));
  w.be16(static_cast<std::uint16_t>(s.pageHeight));
  w.be16(static_cast<std::uint16_t>(s.xOffset));
  w.be16(static_cast<std::uint16_t>(s.yOffset));
  w.zeros(22);
  return b;
}

Body withRollBody() { return Body{1, 1, 0, 0, 0, 0, 0, 0}; }

// Writes the index whether or not platenHeightGiven is set; that test is the caller's.
Body platenHeightBody(const StreamSettings& s) {
  Body b(8, 0);
  b[0] = s.platenHeightIndex;
  return b;
}

Body copiesBody(const StreamSettings& s) {
  Body b;
  ByteWriter w(b);
  // Clamped before narrowing, so 1500 copies are sent as 999 and a negative count as 0 instead of
  // wrapping.
  w.be16(static_cast<std::uint16_t>(std::clamp(s.copies, 0, 999)));
  w.zeros(6);
  return b;
}

// Ends the name at its first zero or after 127 bytes, whichever comes first, so that with the
// closing zero the body is at most 128 bytes. The cut counts bytes, not characters. An empty name
// gives an empty body without the zero.
Body jobNameBody(const StreamSettings& s) {
  const auto end = s.jobName.find('\0');
  const std::string_view name(s.jobName.data(), std::min(end == std::string::npos ? s.jobName.size() : end,
                                                         std::size_t{127}));
  if (name.empty()) return {};
  Body b(name.begin(), name.end());
  b.push_back(0);
  return b;
}

// Inks other than the two with white give an empty body, which differs from a body that says 0.
Body fastModeBody(const StreamSettings& s) {
  if (s.ink == VEMRA_INK_WHITE_ONLY) return Body{1, 0, 0, 0, 0, 0, 0, 0};
  if (s.ink == VEMRA_INK_WHITE_COLOR) return Body{static_cast<std::uint8_t>(s.dtg ? 0 : 1), 0, 0, 0, 0, 0, 0, 0};
  return {};
}

Body headFastMoveBody(bool on) { return Body{static_cast<std::uint8_t>(on ? 1 : 0), 0, 0, 0, 0, 0, 0, 0}; }

// The steps build on each other: the white code is settled first, because the head mode, the
// divide wait and the pass byte test it. Bytes 5 and 15 stay zero. The 16 bytes are the size
// layoutEntryBody takes as its first part.
std::array<std::uint8_t, 16> graphicStartBody(const StreamSettings& s, const LAYER_INFO& layer, bool firstDataLayer) {
  std::array<std::uint8_t, 16> b{};
  const bool colour = !s.overrideFlag && layer.colorLayer != 0;
  b[0] = colour ? 1 : 0;
  std::uint8_t white = 0;
  if (s.overrideFlag) {
    white = 1;
  } else if (s.usesWhite() && layer.firstWhiteChannel >= 0) {
    // A second white channel gives 3 whatever the white mode is; with one channel, the mode
    // decides between 2 and 1.
    white = layer.secondWhiteChannel >= 0 ? 3 : layer.whiteMode != 0 ? 2 : 1;
  }
  b[1] = white;
  std::uint8_t headMode = 0;
  // DTG jobs set a head mode only for white layers with white pass 4, taken from the table by
  // white level. Level 0 at hq12 replaces the table's value by 59 or 60, depending on the bit of
  // value 4 in setupMode.
  if (s.dtg) {
    if (white != 0 && s.whitePass == 4) {
      headMode = entry(kModeCodesA, layer.whiteLevel);
      if (layer.whiteLevel == 0 && s.hq12) headMode = (s.setupMode & 4) ? 59 : 60;
    }
  } else if (!s.multiplePass && !s.hq12) {
    headMode = 59;
  }
  b[2] = headMode;
  b[3] = static_cast<std::uint8_t>(layer.repeatCount);
  b[4] = s.compression == 1 ? 1 : 0;
  const std::uint16_t h = dotsPerInch(s.horizontalCode), v = dotsPerInch(s.verticalCode);
  b[6] = static_cast<std::uint8_t>(h >> 8);
  b[7] = static_cast<std::uint8_t>(h);
  b[8] = static_cast<std::uint8_t>(v >> 8);
  b[9] = static_cast<std::uint8_t>(v);
  // In a job that mixes white and colour, a layer without colour does not count as multi-pass; it
  // does when white is the only ink. QOAddFlushing makes the same distinction.
  const bool multiPassLayer = s.multiplePass && (layer.colorLayer != 0 || s.ink == VEMRA_INK_WHITE_ONLY);
  if (s.dtg) {
    b[10] = multiPassLayer ? 2 : static_cast<std::uint8_t>(layer.repeatCount);
  } else {
    b[10] = multiPassLayer ? 3 : (s.hq12 && !s.multiplePass) ? 2 : 0;
  }
  const bool colourInks = s.ink == VEMRA_INK_COLOR_ONLY || s.ink == VEMRA_INK_BLACK_ONLY;
  // One pair of bytes serves three kinds of wait, so the order is a priority: pause on a colour
  // layer, then divide, then double print. Divide needs a layer before it and is passed over on
  // the first data layer.
  if (s.pause && layer.colorLayer != 0) {
    b[11] = 1;
    b[12] = s.pauseSpan;
  } else if (s.divide && white != 0 && !firstDataLayer) {
    b[11] = 1;
    b[12] = s.divideSpan;
  } else if (colourInks && s.doublePrint > 0) {
    b[11] = 1;
    b[12] = entry(kDoublePrintWaits, s.doublePrint);
  }
  b[13] = s.halftoning == 5 ? 1 : (s.halftoning == 3 || s.halftoning == 4) ? 5 : 0;
  std::uint8_t pass = colourInks && s.doublePrint > 0 ? 1 : 0;
  // White pass 3 replaces the double-print value instead of adding to it, and a white level
  // outside the table makes it 0.
  if (white != 0 && s.whitePass == 3) pass = static_cast<std::uint8_t>(2 * entry(kModeCodesB, layer.whiteLevel));
  b[14] = pass;
  return b;
}

Body compressionBody(std::int32_t coding) {
  Body b(8, 0);
  b[0] = static_cast<std::uint8_t>(coding);
  return b;
}

Body lineNumberBody(std::int32_t line) {
  Body b;
  ByteWriter w(b);
  w.be16(static_cast<std::uint16_t>(line));
  w.zeros(6);
  return b;
}

Body graphicEndBody(std::int32_t firstLine) {
  Body b;
  ByteWriter w(b);
  w.be32(static_cast<std::uint32_t>(firstLine));
  w.zeros(12);
  return b;
}

// Repeats the layer's graphic start and adds its size, first line and record count, 32 bytes in
// all. A size beyond 32 bits is held at the largest value, where a plain cast would wrap to a
// small, believable one.
Body layoutEntryBody(std::span<const std::uint8_t, 16> graphicStart, std::uint64_t layerSize, std::int32_t firstLine,
                     std::uint32_t lineRecords) {
  Body b;
  ByteWriter w(b);
  w.bytes(graphicStart);
  w.be32(static_cast<std::uint32_t>(std::min<std::uint64_t>(layerSize, 0xFFFFFFFF)));
  w.be32(static_cast<std::uint32_t>(firstLine));
  w.be32(lineRecords);
  w.zeros(4);
  return b;
}

bool inkSumsFit(std::span<const float, 6> inkSums) {
  // Each estimate is at most (4 x the sum of two + 205) / 10; sums below
  // 1e8 keep every estimate well inside 32 bits.
  constexpr double kLargestSum = 1e8;
  // NaN, infinity and negative sums fail here, because estimate could not convert them
  // meaningfully; a sum of exactly 0 passes.
  return std::all_of(inkSums.begin(), inkSums.end(),
                     [](float v) { return std::isfinite(v) && v >= 0 && v < kLargestSum; });
}

// The fixed 200 is added only when there is any white ink, so an unused ink reports 0 and not 20.
// Sums of 100 and 50 give 800 before the rounding and 80 after it.
std::uint32_t whiteInkEstimate(float w1, float w2) {
  const double sum = static_cast<double>(w1) + static_cast<double>(w2);
  return sum == 0 ? 0 : estimate(sum * 4 + 200);
}

// Same scheme with an offset of 60 and no factor: sums totalling 100 give 160 and then 16, while
// no ink at all stays 0.
std::uint32_t colourInkEstimate(float k, float y, float c, float m) {
  const double sum = static_cast<double>(c) + m + y + k;
  return sum == 0 ? 0 : estimate(sum + 60);
}

// The 18 counts are six groups of three drop sizes. The body is 136 bytes: eight entries of 16
// bytes, then the white and the colour estimate.
Body dotCountBody(std::span<const std::int32_t, 18> dots, std::span<const float, 6> inkSums, bool whitePlanes) {
  // Entries 4-7 (or 0-3 for white planes) carry K, M, C, Y: groups 0, 3, 2, 1.
  constexpr std::array<int, 4> kGroupOrder = {0, 3, 2, 1};
  std::array<std::array<std::uint32_t, 3>, 8> entries{};
  auto group = [&](int g) {
    return std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(dots[g * 3]), static_cast<std::uint32_t>(dots[g * 3 + 1]),
                                        static_cast<std::uint32_t>(dots[g * 3 + 2])};
  };
  if (whitePlanes) {
    // Groups 0-3 then fill the first four entries, and entries 4-7 keep their zeros.
    for (int i = 0; i < 4; ++i) entries[i] = group(kGroupOrder[i]);
  } else {
    const auto w1 = group(4), w2 = group(5);
    for (int i = 0; i < 4; ++i) {
      // Both white groups are added per drop size and the same sum is written to each of the first
      // four entries: {10, 20, 30} and {1, 2, 3} give {11, 22, 33} four times.
      for (int k = 0; k < 3; ++k) entries[i][k] = w1[k] + w2[k];
      entries[4 + i] = group(kGroupOrder[i]);
    }
  }
  Body b;
  ByteWriter w(b);
  for (std::uint8_t i = 0; i < 8; ++i) {
    w.u8(i);
    w.zeros(3);
    for (auto count : entries[i]) w.be32(count);
  }
  w.be32(whiteInkEstimate(inkSums[4], inkSums[5]));
  w.be32(colourInkEstimate(inkSums[0], inkSums[1], inkSums[2], inkSums[3]));
  return b;
}

// Keeps a sum of bytes and a sum of big-endian 32-bit words. An unfinished word waits in partial_
// for the next call, so cutting the data differently gives the same sums: after 01 02 03 04 05,
// sum_ has grown by 0x01020304 and partial_ holds 0x05000000.
void RecordChecksum::add(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  auto addByte = [this](std::uint8_t v) {
    byteSum_ += v;
    partial_ |= static_cast<std::uint32_t>(v) << (24 - 8 * position_);
    if (++position_ == 4) {
      sum_ += partial_;
      partial_ = 0;
      position_ = 0;
    }
  };
  while (position_ != 0 && i < bytes.size()) addByte(bytes[i++]);
  // Whole words: raster data pass here once per record.
  for (; i + 4 <= bytes.size(); i += 4) {
    // Widened to unsigned 32 bits first, since a plain byte would be promoted to int, where
    // shifting a value of 0x80 or more by 24 runs into the sign bit.
    const std::uint32_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2], b3 = bytes[i + 3];
    sum_ += (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
    byteSum_ += b0 + b1 + b2 + b3;
  }
  while (i < bytes.size()) addByte(bytes[i++]);
}

}  // namespace vemra::pipeline
