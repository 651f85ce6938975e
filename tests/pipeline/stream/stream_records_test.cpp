// Record bodies of the print-data stream against bytes written by hand from
// the record tables, with the clock and environment fixed.
#include "pipeline/stream/stream_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares the start and end blocks and the record bodies with byte arrays written out by hand,
// then checks the ink estimates and the checksum. One shared job supplies the settings; tests copy
// it and change a few fields to reach a particular branch. A constant time is passed in place of
// the clock, so time bytes are predictable. Small helpers join literal bytes, text and zero runs
// into the expected bodies.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The terminating null is left out, so an expected body that needs one must add it.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A white-plus-colour DTG job at 1200 x 1200 dpi with most settings set.
StreamSettings whiteColourJob() {
  StreamSettings s;
  s.ink = VEMRA_INK_WHITE_COLOR;
  s.dtg = true;
  s.platenName = "14x16";
  // Sizes above 255 fill two bytes, which makes the byte order visible: 8400 is 0x20D0 and 9600 is
  // 0x2580.
  s.pageWidth = 8400;
  s.pageHeight = 9600;
  // A negative offset checks two's complement in 16 bits: 65536 - 600 = 64936, written as 0xFD,
  // 0xA8.
  s.xOffset = -600;
  s.yOffset = 1200;
  s.platenHeightGiven = true;
  s.platenHeightIndex = 3;
  // Above the limit of 999 on purpose, so that the copies record shows the cap.
  s.copies = 1200;
  s.jobName = "shirt";
  s.headFastMove = 1;
  s.unidirectional = 1;
  s.materialBlack = 1;
  s.compression = 1;
  // Codes stand for resolutions in the bodies: 3 is written as 1200 (0x04B0), and cases further
  // down use 0 for 600 (0x0258) and 4 for 900 (0x0384).
  s.horizontalCode = 3;
  s.verticalCode = 3;
  s.outputKind = 2;
  s.whitePass = 4;
  s.saturation = 20;
  s.contrast = 21;
  s.brightness = 22;
  s.inkVolume = 10;
  s.mask = 3;
  // Wider than the single byte the print settings give it: only the low byte, 0x34, appears there,
  // at index 14.
  s.printTime = 0x1234;
  s.highlight = 5;
  s.transparentOn = 1;
  s.transparentColour = 0xABCDEF;
  s.tolerance = 7;
  s.choke = 4;
  s.whiteness = 400;
  s.cyanBalance = -2;
  s.magentaBalance = 3;
  s.yellowBalance = -5;
  s.blackBalance = 1;
  s.minimumWhite = 2;
  s.eco = 1;
  s.divide = 1;
  s.divideSpan = 30;
  s.halftoning = 6;
  s.environment.kind = 4;
  s.environment.versions = {0x01020304, 7, 0x0A0B0C0D};
  s.environment.osVersion = {1, 6, 1, 0};
  std::memcpy(s.environment.processor.data(), "Test CPU", 8);
  s.environment.physicalMiB = 16000;
  s.environment.freeMiB = 8000;
  s.environment.usedAndFreeMiB = 12000;
  return s;
}

// Four different bytes, so a wrong byte order would be seen; the time is expected least
// significant byte first, as 00 10 5E 5F.
constexpr std::uint32_t kRecordsNow = 0x5F5E1000;

TEST(StreamBlocks, StartAndEndBlocks) {
  const auto s = whiteColourJob();
  // The arguments 2 and 3 become bytes 13 and 14, after kind 20 for white plus colour and before
  // the output kind.
  const auto start = startBlock(s, kRecordsNow, 2, 3);
  EXPECT_EQ(Bytes(start.begin(), start.end()),
            cat({{0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x50, 0x00, 0x00, 0x10, 0x5E, 0x5F, 20, 2, 3, 2}, zeros(16)}));
  // Header kind: 4 white only (and with the override flag), 16 colour-only and black-only.
  auto other = s;
  for (const auto& [ink, kind] : {std::pair{VEMRA_INK_WHITE_ONLY, 4}, {VEMRA_INK_COLOR_ONLY, 16}, {VEMRA_INK_BLACK_ONLY, 16}}) {
    other.ink = ink;
    EXPECT_EQ(startBlock(other, kRecordsNow, 1, 1)[12], kind);
  }
  // The override flag wins over the ink: colour only, 16 in the loop above, now gives 4.
  other.ink = VEMRA_INK_COLOR_ONLY;
  other.overrideFlag = true;
  EXPECT_EQ(startBlock(other, kRecordsNow, 1, 1)[12], 4);
  // The size is 316, or 0x013C, and is written most significant byte first, unlike the time just
  // before it.
  const auto end = endBlock(kRecordsNow, 152 + 64 + 100);
  EXPECT_EQ(Bytes(end.begin(), end.end()),
            (Bytes{0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 0x00, 0x10, 0x5E, 0x5F, 0x00, 0x00, 0x01, 0x3C}));
}

TEST(HeaderRecords, BodiesOfAWhiteColourJob) {
  const auto s = whiteColourJob();
  EXPECT_EQ(jobFlagsBody(s), (Bytes{0, 0, 0, 0}));
  auto viewer = s;
  viewer.outputKind = 1;
  EXPECT_EQ(jobFlagsBody(viewer), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(environmentBody(s.environment),
            (Bytes{4, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 7, 0x0A, 0x0B, 0x0C, 0x0D}));
  // The processor name fills a 48-byte field, 8 characters and 40 zeros. The three memory sizes
  // follow as 16-bit big-endian numbers: 16000 is 0x3E80, 8000 is 0x1F40 and 12000 is 0x2EE0.
  EXPECT_EQ(environmentDetailBody(s.environment),
            cat({{1, 6, 1, 0}, text("Test CPU"), zeros(40), {0x3E, 0x80, 0x1F, 0x40, 0x2E, 0xE0, 1}, zeros(5)}));
  EXPECT_EQ(specialSettingsBody(s), cat({{1, 0, 1}, zeros(29)}));
  // Byte orders are mixed within this body: time and transparent colour go low byte first, while
  // whiteness 400 goes high byte first as 0x01, 0x90. Negative balances are single two's
  // complement bytes, so -2 is 0xFE and -5 is 0xFB.
  EXPECT_EQ(printSettingsBody(s, kRecordsNow),
            (Bytes{0x00, 0x07, 0x00, 0x10, 0x5E, 0x5F, 20, 21, 10, 0, 1, 0, 0, 3, 0x34, 5,
                   1, 0xEF, 0xCD, 0xAB, 7, 4, 2, 0x01, 0x90, 0xFE, 0x03, 0xFB, 22, 2, 3, 1}));
  EXPECT_EQ(passSettingsBody(s), cat({{1, 30, 0, 0, 0, 0xFE, 1, 0xFE, 0xFE, 0, 0x04, 0xB0, 0x04, 0xB0, 0},
                                      Bytes(17, 0xFE)}));
  EXPECT_EQ(pageGeometryBody(s), cat({{1, 0, 0x20, 0xD0, 0x25, 0x80, 0xFD, 0xA8, 0x04, 0xB0}, zeros(22)}));
  EXPECT_EQ(platenHeightBody(s), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(copiesBody(s), (Bytes{0x03, 0xE7, 0, 0, 0, 0, 0, 0}));  // 1200 copies written as 999
  EXPECT_EQ(jobNameBody(s), (Bytes{'s', 'h', 'i', 'r', 't', 0}));
  EXPECT_EQ(fastModeBody(s), zeros(8));
  EXPECT_EQ(headFastMoveBody(true), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(headFastMoveBody(false), zeros(8));
  EXPECT_EQ(withRollBody(), (Bytes{1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(HeaderRecords, SettingsThatDependOnInkAndMethod) {
  // One settings object is changed step by step, so each expectation depends on the assignments
  // above it and the order matters.
  auto s = whiteColourJob();
  s.dtg = false;
  s.hq12 = true;
  s.materialBlack = 0;
  s.auxiliaryFlag = 1;
  s.eco = 0;
  const auto pass = passSettingsBody(s);
  EXPECT_EQ(pass[5], 0);     // not DTG
  EXPECT_EQ(pass[6], 0xFE);  // 12HQ leaves byte 6 alone
  EXPECT_EQ(pass[14], 2);
  EXPECT_EQ(fastModeBody(s), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  auto print = printSettingsBody(s, kRecordsNow);
  EXPECT_EQ(print[11], 1);  // material black off
  EXPECT_EQ(print[12], 1);  // auxiliary flag
  EXPECT_EQ(print[30], 1);  // no eco mode
  s.ink = VEMRA_INK_BLACK_ONLY;
  // The auxiliary flag is still set, yet black-only ink turns byte 12 from 1 into 3.
  EXPECT_EQ(printSettingsBody(s, kRecordsNow)[12], 3);
  // Black-only jobs get an empty body, which differs from the eight zero bytes expected for the
  // DTG job above.
  EXPECT_TRUE(fastModeBody(s).empty());
  s.ink = VEMRA_INK_WHITE_ONLY;
  EXPECT_EQ(fastModeBody(s)[0], 1);
}

TEST(HeaderRecords, JobNameIsCutTo127BytesAndEmptyNamesWriteNothing) {
  StreamSettings s;
  // One character over the limit: 127 are kept and the null makes 128 bytes.
  s.jobName = std::string(128, 'n');
  const auto body = jobNameBody(s);
  ASSERT_EQ(body.size(), 128u);
  EXPECT_EQ(body[126], 'n');
  EXPECT_EQ(body[127], 0);
  s.jobName.clear();
  EXPECT_TRUE(jobNameBody(s).empty());
}

// Settings are held by value, so a block can go on changing its copy after a case has been added
// without altering that case. The text names the failing case in the test output.
struct GraphicStartCase {
  const char* what;
  StreamSettings settings;
  LAYER_INFO layer;
  bool firstDataLayer;
  std::array<std::uint8_t, 16> expected;
};

TEST(GraphicStart, BodiesFromTheLayerAndTheSettings) {
  std::vector<GraphicStartCase> cases;
  {
    auto s = whiteColourJob();
    cases.push_back({"DTG white and colour layer, white pass 4, level 2", s, {1, 4, -1, 0, 1, 2}, true,
                     {1, 1, 0x08, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 1, 0, 0, 0, 0, 0}});
  }
  {
    auto s = whiteColourJob();
    s.dtg = false;
    s.hq12 = true;
    s.multiplePass = 1;
    s.whitePass = 3;
    s.halftoning = 5;
    // Pause and span appear as 1 and 10 in bytes 11 and 12 of the first case. The two white-layer
    // cases below keep these settings but expect zeros there.
    s.pause = 1;
    s.pauseSpan = 10;
    cases.push_back({"cut sheet, two white channels, white pass 3, pause", s, {1, 4, 5, 2, 1, 1}, true,
                     {1, 3, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 3, 1, 10, 1, 10, 0}});
    // Multiple pass on a white layer of white and colour: not a multiple-pass
    // layer, and 12HQ scans 2 only without multiple pass.
    cases.push_back({"cut sheet 12HQ with multiple pass, white layer", s, {0, 4, -1, 0, 1, 0}, true,
                     {0, 1, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 0, 0, 0, 1, 0, 0}});
    s.multiplePass = 0;
    cases.push_back({"cut sheet 12HQ without multiple pass, white layer", s, {0, 4, -1, 0, 1, 0}, true,
                     {0, 1, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 2, 0, 0, 1, 0, 0}});
  }
  {
    auto s = whiteColourJob();
    s.ink = VEMRA_INK_COLOR_ONLY;
    s.horizontalCode = 0;
    s.verticalCode = 0;
    s.halftoning = 3;
    s.compression = 2;
    // Double print shows in byte 13 as 5, binary 0101. The stream walker reads the low two bits as
    // the colour dot mode and the next two as the white one, so both are set.
    s.doublePrint = 2;
    s.divide = 0;
    cases.push_back({"colour only with double print", s, {1, -1, -1, 0, 1, 0}, true,
                     {1, 0, 0, 1, 0, 0, 0x02, 0x58, 0x02, 0x58, 1, 1, 45, 5, 1, 0}});
  }
  {
    auto s = whiteColourJob();
    s.hq12 = true;
    // The value 4 is bit 2 alone. Between this case and the next only byte 2 changes, from 59 with
    // the bit to 60 without it. Neither is a first data layer, so the divide setting and its span
    // of 30 appear in bytes 11 and 12.
    s.setupMode = 4;
    s.verticalCode = 4;
    cases.push_back({"white layer after the first, 12HQ level 0, setup bit 2", s, {0, 4, -1, 0, 2, 0}, false,
                     {0, 1, 59, 2, 1, 0, 0x04, 0xB0, 0x03, 0x84, 2, 1, 30, 0, 0, 0}});
    s.setupMode = 0;
    cases.push_back({"the same without setup bit 2", s, {0, 4, -1, 0, 2, 0}, false,
                     {0, 1, 60, 2, 1, 0, 0x04, 0xB0, 0x03, 0x84, 2, 1, 30, 0, 0, 0}});
  }
  {
    auto s = whiteColourJob();
    // Byte 1 follows the white pass when the layer's fourth value is 2: pass 2 gives 2 here, and
    // pass 3 gives 3 in the cut-sheet case above. Layers with 0 there get 0 or 1 whatever the
    // pass.
    s.whitePass = 2;
    cases.push_back({"white mode names a second pass", s, {1, 4, -1, 2, 1, 3}, false,
                     {1, 2, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 1, 1, 30, 0, 0, 0}});
  }
  {
    auto s = whiteColourJob();
    // The layer's first value is 1, but the flag makes byte 0 come out as 0; the same layer in the
    // colour-only cases keeps its 1.
    s.overrideFlag = true;
    cases.push_back({"override flag", s, {1, -1, -1, 0, 1, 0}, true,
                     {0, 1, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 1, 0, 0, 0, 0, 0}});
  }
  {
    auto s = whiteColourJob();
    s.dtg = false;
    s.ink = VEMRA_INK_COLOR_ONLY;
    s.divide = 0;
    cases.push_back({"cut sheet without multiple pass", s, {1, -1, -1, 0, 1, 0}, true,
                     {1, 0, 59, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 0, 0, 0, 0, 0, 0}});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(graphicStartBody(c.settings, c.layer, c.firstDataLayer), c.expected) << c.what;
  }
}

TEST(LayerRecords, CompressionLineNumberGraphicEndAndLayout) {
  EXPECT_EQ(compressionBody(2), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lineNumberBody(0x1234), (Bytes{0x12, 0x34, 0, 0, 0, 0, 0, 0}));
  // The 16-bit line number is widened to four big-endian bytes, the form in which the stream
  // walker compares it with the layer's first line-number record.
  EXPECT_EQ(graphicEndBody(0x0102), cat({{0, 0, 0x01, 0x02}, zeros(12)}));
  const std::array<std::uint8_t, 16> start = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The entry repeats the 16 graphic start bytes, then holds size, first line and line-record
  // count as four-byte big-endian numbers and ends in four zeros, 32 bytes in all.
  EXPECT_EQ(layoutEntryBody(start, 0x00ABCDEF, 0x0203, 17),
            cat({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                 {0x00, 0xAB, 0xCD, 0xEF, 0, 0, 0x02, 0x03, 0, 0, 0, 17, 0, 0, 0, 0}}));
}

TEST(DotCounts, EntriesInChannelOrderAndIntegerInkEstimates) {
  // Six channels of three counts each: black, yellow, cyan, magenta, then two white ones. The
  // white pair is added together, so 100 + 1 gives the 101 in the white entries.
  const std::array<std::int32_t, 18> dots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 200, 300, 1, 1, 1};
  const std::array<float, 6> sums = {1000, 2000, 3000, 4000, 50.5f, 49.5f};
  // Writes just the low 16 bits of each count, which is enough because the counts here stay below
  // 65536.
  auto entry = [](std::uint8_t i, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return Bytes{i, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a), 0, 0,
                 static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b), 0, 0,
                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  };
  // White entries 0-3 carry the white total; 4-7 black, magenta, cyan, yellow.
  // White (100 x 4 + 200 + 5) / 10 = 60; colour (10000 + 60 + 5) / 10 = 1006.
  EXPECT_EQ(dotCountBody(dots, sums, false),
            cat({entry(0, 101, 201, 301), entry(1, 101, 201, 301), entry(2, 101, 201, 301), entry(3, 101, 201, 301),
                 entry(4, 1, 2, 3), entry(5, 10, 11, 12), entry(6, 7, 8, 9), entry(7, 4, 5, 6),
                 {0, 0, 0, 60, 0, 0, 0x03, 0xEE}}));
  // All-zero sums are expected to give zero estimates, not the 20 and 6 that the constant terms
  // alone would produce. The colour entries now come first and the remaining four are empty.
  const std::array<float, 6> none{};
  EXPECT_EQ(dotCountBody(dots, none, true),
            cat({entry(0, 1, 2, 3), entry(1, 10, 11, 12), entry(2, 7, 8, 9), entry(3, 4, 5, 6), entry(4, 0, 0, 0),
                 entry(5, 0, 0, 0), entry(6, 0, 0, 0), entry(7, 0, 0, 0), zeros(8)}));
  EXPECT_EQ(whiteInkEstimate(0.4f, 0), 20u);  // (201.6 -> 201 + 5) / 10
  EXPECT_EQ(whiteInkEstimate(1.5f, 0), 21u);  // (206 + 5) / 10
  EXPECT_EQ(colourInkEstimate(1, 0, 0, 0), 6u);  // (61 + 5) / 10
}

TEST(RecordChecksum, SumsBigEndianWordsAcrossPieces) {
  // Three bytes do not fill a word; the missing low byte counts as zero.
  RecordChecksum abc;
  abc.add(text("abc"));
  EXPECT_EQ(abc.value(), 0x61626300u);
  RecordChecksum split;
  // The nine bytes are added as pieces of 3, 4 and 2, so both cuts fall inside a word and the
  // checksum must carry its position between calls. The word sum wraps at 32 bits: 1 + 0xFFFFFFFF
  // is 0, leaving 0x80000000. The byte sum is 1 + 1020 + 128 = 1149.
  const Bytes all = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
  split.add(std::span(all).first(3));
  split.add(std::span(all).subspan(3, 4));
  split.add(std::span(all).subspan(7));
  EXPECT_EQ(split.value(), 0x00000001u + 0xFFFFFFFFu + 0x80000000u);
  EXPECT_EQ(split.byteSum(), 1u + 4 * 255 + 0x80);
}

}  // namespace
}  // namespace vemra::pipeline
