// The reader's raster decoding: dot values, PackBits as this format codes it,
// drawing into the planes (clipped to them), the expansion of the lower
// resolutions, the white pass and scaling, and the ink estimates of the three
// dot-count forms.
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

#include "printfile/reader_file_builder.h"
#include "printfile/raster_decoding.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::GraphicStartFields;
using testing::loadBytes;
using testing::PrintFileBuilder;

// A full byte is 2048 in both tables: one-bit gives 256 for each of eight dots, two-bit 512 for
// each of four pixels, with thirds below that. The fraction is cut once for the whole byte: 0x55
// holds four pixels of one third, 4 x 170.67 = 682, where four values cut singly would give 680.
TEST(DotValues, TablesGiveTheInkOfEachByte) {
  struct Row {
    std::uint8_t byte;
    std::uint16_t oneBit, twoBit;
  };
  for (const Row r : {Row{0x00, 0, 0}, Row{0x01, 256, 170}, Row{0x02, 256, 341}, Row{0x03, 512, 512},
                      Row{0x55, 1024, 682}, Row{0x80, 256, 341}, Row{0xFF, 2048, 2048}}) {
    EXPECT_EQ(DOT2_TABLE[r.byte], r.oneBit) << int(r.byte);
    EXPECT_EQ(DOT4_TABLE[r.byte], r.twoBit) << int(r.byte);
  }
  EXPECT_EQ(*std::max_element(DOT2_TABLE.begin(), DOT2_TABLE.end()), 2048);
  EXPECT_EQ(*std::max_element(DOT4_TABLE.begin(), DOT4_TABLE.end()), 2048);
}

// Decodes PackBits data into a line of `size` bytes, as the reader does.
std::vector<std::uint8_t> unpack(const std::vector<std::uint8_t>& data, int left, int size, const ReaderFault** fault,
                                 int* end) {
  std::vector<LineRun> runs;
  const LineDecode d = ExtractTiffCompression(data, data.size(), left, size, runs);
  *fault = d.fault;
  *end = d.end;
  // Bytes that no run covers stay 0, so the tests can tell the left offset and the tail from
  // decoded data.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(size), 0);
  // A run with a null bytes pointer repeats its value; otherwise it is a literal. The copy does no
  // bounds check of its own, so the decoder must give only runs that lie within the line, also
  // when it reports a fault.
  for (const auto& r : runs) {
    for (int i = 0; i < r.length; ++i)
      line[static_cast<std::size_t>(r.position + i)] = r.bytes ? r.bytes[i] : r.value;
  }
  return line;
}

// A control n from 0x80 up repeats the next byte 257 - n times (0x80: 129, 0xFF: 2); the literal
// control 0x01 is followed by n + 1 = 2 bytes.
TEST(PackBits, RunsLiteralsAndTheTrailingRepeatControl) {
  const ReaderFault* fault = nullptr;
  int end = 0;
  // 0x80 repeats 129 times, 0xFF twice; a literal of 2; a repeat control as
  // the last data byte ends the line.
  auto line = unpack({0x80, 7, 0xFF, 9, 0x01, 1, 2, 0xFE}, 3, 300, &fault, &end);
  EXPECT_EQ(fault, nullptr);
  // The end is a position in the line, so it includes the left offset of 3. The closing 0xFE has
  // no byte to repeat and adds nothing: 136.
  EXPECT_EQ(end, 3 + 129 + 2 + 2);
  EXPECT_EQ(line[2], 0);
  EXPECT_EQ(line[3], 7);
  EXPECT_EQ(line[131], 7);
  EXPECT_EQ(line[132], 9);
  EXPECT_EQ(line[133], 9);
  EXPECT_EQ(line[134], 1);
  EXPECT_EQ(line[135], 2);
  EXPECT_EQ(line[136], 0);
  // No data bytes: the line ends at its left offset.
  unpack({}, 17, 300, &fault, &end);
  EXPECT_EQ(fault, nullptr);
  EXPECT_EQ(end, 17);
  // Exactly to the end of the line, and one byte past it.
  unpack({0x80, 1}, 300 - 129, 300, &fault, &end);
  EXPECT_EQ(fault, nullptr);
  // The call above starts at 171 and ends at 171 + 129 = 300, the size itself; this one starts at
  // 172 and would end at 301.
  unpack({0x80, 1}, 300 - 128, 300, &fault, &end);
  // Faults are compared by address, so each must be a single object. The local variable fault does
  // not hide the namespace here, because a name before :: is never looked up as a variable.
  EXPECT_EQ(fault, &fault::kOverflowRepeat);
}

TEST(PackBits, RawDataMustFitWithItsMargins) {
  std::vector<LineRun> runs;
  const std::vector<std::uint8_t> data(100, 1);
  // The margins count towards the line: 150 + 100 + 50 = 300 just fits, and one more byte of
  // margin makes 301.
  EXPECT_EQ(ExtractNotCompression(data, 100, 150, 50, 300, runs).fault, nullptr);
  EXPECT_EQ(ExtractNotCompression(data, 100, 150, 51, 300, runs).fault, &fault::kOverflowRaw);
  // The length asked for is 100 but only 99 bytes are there, which is a fault of its own, distinct
  // from a line that is too long.
  EXPECT_EQ(ExtractNotCompression(std::span(data).first(99), 100, 0, 0, 300, runs).fault, &fault::kIncompleteRaw);
}

TEST(Drawing, ClipsToThePlaneAndSaturates) {
  std::vector<std::uint16_t> row(4 * 4, 0);
  row[2 * 4 + 1] = 0xFF00;
  const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The runs overlap and their ink adds up. The first covers columns 1 to 6, cut to 1 to 3, with
  // 2048 each; the second covers 0 to 9, cut to 0 to 3, with 256 each. Column 1 therefore gets
  // 2304, column 0 only 256.
  const LineRun runs[] = {{1, 6, bytes, 0}, {0, 10, nullptr, 0x01}};
  drawRuns(runs, DOT2_TABLE, row.data(), 4, 4, 1);
  EXPECT_EQ(row[0 * 4 + 1], 256);
  EXPECT_EQ(row[1 * 4 + 1], 2048 + 256);
  EXPECT_EQ(row[2 * 4 + 1], 0xFFFF);  // stops at the top instead of wrapping
  EXPECT_EQ(row[3 * 4 + 1], 2048 + 256);
  // Four channels are interleaved and only channel 1 is drawn, so taking its four entries from the
  // sum must leave nothing.
  EXPECT_EQ(std::accumulate(row.begin(), row.end(), 0) - row[1] - row[5] - row[9] - row[13], 0);
}

// A one-channel plane whose row r holds the value `rows[r]` in every pixel.
InkPlane planeOfRows(const std::vector<std::uint16_t>& rows, int width = 3) {
  InkPlane p;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return a plane.
  EXPECT_TRUE(p.make(width, static_cast<int>(rows.size()), 1));
  for (int r = 0; r < p.height; ++r) {
    for (int x = 0; x < width; ++x) p.row(r)[x] = rows[static_cast<std::size_t>(r)];
    // Storing through row() does not touch inkedRows, so the flag is set by hand to match the
    // contents.
    if (rows[static_cast<std::size_t>(r)] != 0) p.markInked(r);
  }
  return p;
}

std::vector<std::uint16_t> firstColumn(const InkPlane& p) {
  std::vector<std::uint16_t> out;
  for (int r = 0; r < p.height; ++r) out.push_back(p.row(r)[0]);
  return out;
}

// Row 0 is the bottom of the picture, and lower resolutions arrive packed into the high-numbered
// rows. Each target row takes its data from a row at or above its own number, so an in-place copy
// has to run from row 0 upwards or it would overwrite rows still to be read.
TEST(Expansion, RowsOfTheLowerResolutionsFillThePicture) {
  auto half = planeOfRows({0, 0, 0, 3, 4, 5});
  expandPlane(half, 1200, 600);
  EXPECT_EQ(firstColumn(half), (std::vector<std::uint16_t>{3, 3, 4, 4, 5, 5}));
  EXPECT_EQ(half.inkedRows, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1}));
  auto gap = planeOfRows({7, 7, 7, 0, 4, 0});  // a bare source row clears what it is copied over
  expandPlane(gap, 1200, 600);
  EXPECT_EQ(firstColumn(gap), (std::vector<std::uint16_t>{0, 0, 4, 4, 0, 0}));
  EXPECT_EQ(gap.inkedRows, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0}));
  // Five rows hold two source rows, 3 and 4, which fill rows 1 to 4. Row 0 has no pair and keeps
  // its 9.
  auto odd = planeOfRows({9, 0, 0, 3, 4});
  expandPlane(odd, 1200, 600);
  EXPECT_EQ(firstColumn(odd), (std::vector<std::uint16_t>{9, 3, 3, 4, 4}));
  // Six source rows fill eight: of every three, the last is doubled, so 2, 3, 4 becomes 2, 3, 4,
  // 4.
  auto threeQuarters = planeOfRows({0, 0, 2, 3, 4, 5, 6, 7});
  expandPlane(threeQuarters, 1200, 900);
  EXPECT_EQ(firstColumn(threeQuarters), (std::vector<std::uint16_t>{2, 3, 4, 4, 5, 6, 7, 7}));
  auto same = planeOfRows({1, 2, 3});
  expandPlane(same, 1200, 1200);
  EXPECT_EQ(firstColumn(same), (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(Expansion, At600EveryValueFillsATwoByTwoBlock) {
  InkPlane p;
  ASSERT_TRUE(p.make(4, 4, 2));
  // The data lie in the upper rows (2, 3) and the left columns (0, 1).
  for (int r = 2; r < 4; ++r) {
    p.markInked(r);
    for (int c = 0; c < 2; ++c)
      for (int ch = 0; ch < 2; ++ch) p.row(r)[c * 2 + ch] = static_cast<std::uint16_t>(100 * r + 10 * c + ch);
  }
  // Column c spreads to 2c and 2c + 1, so within a row an in-place copy has to start from the
  // right. Row 3, column 2, channel 1 ends as 100 x 3 + 10 + 1 = 311, taken from column 1 of that
  // row.
  expandPlane(p, 600, 600);
  EXPECT_EQ(p.inkedRows, (std::vector<std::uint8_t>{1, 1, 1, 1}));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(p.row(r)[c * 2 + ch], 100 * (2 + r / 2) + 10 * (c / 2) + ch) << r << "," << c;
}

TEST(WhiteTreatment, PassesCapAndDoubleAndOneBitWhiteIsStretched) {
  auto doubled = planeOfRows({0x3000, 0x1000, 0});
  // Pass 2 doubles and then caps at 0x4000: 0x3000 would become 0x6000. Pass 3 below caps without
  // doubling.
  treatWhitePass(doubled, 2, 0, 0);
  EXPECT_EQ(firstColumn(doubled), (std::vector<std::uint16_t>{0x4000, 0x2000, 0}));
  auto capped = planeOfRows({0x5000, 0x1000, 0xFFFF});
  treatWhitePass(capped, 3, 0, 0);
  EXPECT_EQ(firstColumn(capped), (std::vector<std::uint16_t>{0x4000, 0x1000, 0x4000}));
  InkPlane stretched;
  ASSERT_TRUE(stretched.make(5, 1, 1));
  for (int x = 0; x < 5; ++x) stretched.row(0)[x] = static_cast<std::uint16_t>(x + 1);
  stretched.markInked(0);
  // Pixel x takes the value of pixel x / 2, so the right part of the row (4 and 5) drops out.
  treatWhitePass(stretched, 1, 1, 0);
  EXPECT_EQ(std::vector<std::uint16_t>(stretched.row(0), stretched.row(0) + 5),
            (std::vector<std::uint16_t>{1, 1, 2, 2, 3}));
  auto scaled = planeOfRows({16000, 2048, 0});
  scaleWhite(scaled, kWhiteFactor);
  // The factor adds about 5 percent, 2048 to 2155; 16000 would pass 16384 (0x4000) and stops
  // there.
  EXPECT_EQ(firstColumn(scaled), (std::vector<std::uint16_t>{16384, 2155, 0}));
}

// Colour densities start at 0, white ones at 1, and both end at 13. A setting outside gives no
// value instead of a default, so callers must test the result before using it.
TEST(WhiteTreatment, DensityTablesAndWhenTheHighlightCounts) {
  EXPECT_EQ(colourDensity(0), 1.0);
  EXPECT_EQ(colourDensity(8), 1.25);
  EXPECT_EQ(colourDensity(10), 1.75);
  EXPECT_EQ(colourDensity(12), 1.5);
  EXPECT_EQ(colourDensity(13), 1.75);  // the job options allow 13
  EXPECT_FALSE(colourDensity(14));
  EXPECT_EQ(whiteDensity(1), 1.0);
  EXPECT_EQ(whiteDensity(8), 2.0);
  EXPECT_EQ(whiteDensity(13), 1.75);
  EXPECT_FALSE(whiteDensity(0));
  EXPECT_FALSE(whiteDensity(14));
  EXPECT_TRUE(highlightScalesWhite(11));
  for (const int kind : {0, int{'#'}, int{';'}, int{'<'}}) EXPECT_FALSE(highlightScalesWhite(kind)) << kind;
}

// Builds eight entries of eight bytes: a little-endian kind, two zero bytes and a big-endian
// count. At most eight entries fit; unused ones read as kind 0 with count 0.
std::vector<std::uint8_t> dotCounts64(std::initializer_list<std::pair<int, std::uint32_t>> entries) {
  std::vector<std::uint8_t> b(64, 0);
  std::size_t i = 0;
  for (const auto& [kind, count] : entries) {
    b[i] = static_cast<std::uint8_t>(kind);  // little-endian kind
    b[i + 1] = static_cast<std::uint8_t>(kind >> 8);
    for (std::size_t k = 0; k < 4; ++k) b[i + 4 + k] = static_cast<std::uint8_t>(count >> (24 - 8 * k));
    i += 8;
  }
  return b;
}

// Builds eight entries of 16 bytes: the kind in the first byte, then three big-endian counts from
// byte 4 on. White sits in entry 0 as kind 0, colour in entry 4 as kind 5.
std::vector<std::uint8_t> dotCounts128(std::array<std::uint32_t, 3> white, std::array<std::uint32_t, 3> colour,
                                       std::uint8_t otherKind = 1) {
  std::vector<std::uint8_t> b(128, 0);
  // Every entry gets the other kind first; put then overwrites entries 0 and 4, so otherKind stays
  // in the remaining six.
  for (std::size_t e = 0; e < 8; ++e) b[16 * e] = otherKind;
  auto put = [&](std::size_t e, std::uint8_t kind, const std::array<std::uint32_t, 3>& counts) {
    b[16 * e] = kind;
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t k = 0; k < 4; ++k) b[16 * e + 4 + 4 * c + k] = static_cast<std::uint8_t>(counts[c] >> (24 - 8 * k));
  };
  put(0, 0, white);
  put(4, 5, colour);
  return b;
}

// The length of the data picks the form: 136, 64 or 128 bytes. In the first, the estimates are
// stored ready-made; the others are computed from counts, where adding 5 before dividing by 10
// rounds to the nearest.
TEST(InkEstimates, TheThreeDotCountForms) {
  std::vector<std::uint8_t> b136(136, 0);
  b136[131] = 77;
  b136[135] = 88;
  InkEstimate e = estimateInk(b136, {});
  EXPECT_EQ(e.white, 77);
  EXPECT_EQ(e.colour, 88);

  // Kinds 0 and 256 count towards white, 4 and 260 towards colour. The counts of 256 and 260 enter
  // the sum unchanged (30 and 40), those of 0 and 4 through a conversion that depends on the
  // resolution.
  const auto b64 = dotCounts64({{0, 100000}, {4, 200000}, {256, 30}, {260, 40}});
  e = estimateInk(b64, {.dpiY = 1200});
  EXPECT_EQ(e.white, (30 + 202 + 5) / 10);
  EXPECT_EQ(e.colour, (40 + 63 + 5) / 10);
  e = estimateInk(b64, {.dpiY = 600});
  EXPECT_EQ(e.white, (30 + 203 + 5) / 10);
  EXPECT_EQ(e.colour, (40 + 67 + 5) / 10);
  EXPECT_EQ(estimateInk(dotCounts64({{8, 1}}), {}).fault, &fault::kUndefineDotCountMode);

  const auto b128 = dotCounts128({1000000, 2000000, 3000000}, {4000000, 5000000, 6000000});
  InkSettings twoBit{.dpiY = 1200, .colourDotMode = 1, .whiteDotMode = 1};
  e = estimateInk(b128, twoBit);
  EXPECT_EQ(e.white, (252 + 5) / 10);  // 20 + 20 + 12 + 200
  EXPECT_EQ(e.colour, (183 + 5) / 10);  // 64 + 40 + 19.2 + 60
  e = estimateInk(b128, {.dpiY = 1200});
  // With one-bit modes, 220 is 20 + 200 and 124 is 64 + 60: the first and last terms of the
  // two-bit sums above.
  EXPECT_EQ(e.white, (220 + 5) / 10);
  EXPECT_EQ(e.colour, (124 + 5) / 10);
  twoBit.dpiY = 600;
  e = estimateInk(b128, twoBit);
  EXPECT_EQ(e.white, (307 + 5) / 10);  // 38 + 40 + 29.76 + 200
  EXPECT_EQ(e.colour, (371 + 5) / 10);  // 152 + 100 + 59.52 + 60
  // The highlight's density (1.5 for 9) and the white maximum scale white.
  e = estimateInk(b128, {.dpiY = 1200, .highlight = 9, .whiteKind = 11});
  // 20 x 1.5 + 200 = 230; the fixed 200 is not scaled.
  EXPECT_EQ(e.white, (230 + 5) / 10);
  e = estimateInk(b128, {.dpiY = 1200, .whiteDensity = 2, .whiteMax = 800});
  EXPECT_EQ(e.white, (240 + 5) / 10);
  // Highlight 14 has no density, and white kind 11 is one for which the highlight counts.
  EXPECT_EQ(estimateInk(b128, {.highlight = 14, .whiteKind = 11}).fault, &fault::kIllegalHighlight);
  EXPECT_EQ(estimateInk(dotCounts128({}, {}, 8), {}).fault, &fault::kUndefineDotCountMode);
}

TEST(InkEstimates, CountsPastAnIntGiveTheLargestEstimate) {
  constexpr int kLargest = std::numeric_limits<int>::max();
  const InkEstimate given = estimateInk(std::vector<std::uint8_t>(136, 0xFF), {});
  EXPECT_EQ(given.white, kLargest);
  EXPECT_EQ(given.colour, kLargest);
  constexpr std::uint32_t kMost = 0xFFFFFFFF;
  // Each kind appears twice because four full counts would give only 1717986918, which fits an
  // int. Eight give 3435973836, and their sum needs more than 32 bits before the division.
  const auto white = dotCounts64({{256, kMost}, {257, kMost}, {258, kMost}, {259, kMost},
                                  {256, kMost}, {257, kMost}, {258, kMost}, {259, kMost}});
  const auto colour = dotCounts64({{260, kMost}, {261, kMost}, {262, kMost}, {263, kMost},
                                   {260, kMost}, {261, kMost}, {262, kMost}, {263, kMost}});
  EXPECT_EQ(estimateInk(white, {.dpiY = 1200}).white, kLargest);
  EXPECT_EQ(estimateInk(colour, {.dpiY = 1200}).colour, kLargest);
}

// A one-graphic file on a 1-inch platen (a 300-byte line, 150 rows).
PrintFileBuilder oneGraphic(const GraphicStartFields& g, std::uint8_t coding = 0) {
  // The graphic is left open: callers add their lines and must then call graphicEnd and finish.
  auto b = PrintFileBuilder().header(g.white != 0 ? 0x14 : 0x10, 1, 1);
  b.graphicStart(g).compression(coding);
  return b;
}

TEST(RasterFiles, HalfTheLinesAt1200x600FillEveryRow) {
  GraphicStartFields g;
  g.dpiY = 600;
  auto b = oneGraphic(g);
  // Line numbers advance by 8 per row, so these are 75 lines for 150 rows. Sub-head 0x57 draws
  // into channel 3, the entry read below.
  for (int line = 0; line < 75 * 8; line += 8) b.line(static_cast<std::uint16_t>(line)).raster(0x57, 0, 0, {0xFF});
  const auto loaded = loadBytes(b.graphicEnd().finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const auto& plane = loaded.file->mColorPlanes[0];
  ASSERT_EQ(plane.height, 150);
  for (int r = 0; r < plane.height; ++r) EXPECT_EQ(plane.row(r)[3], 2048) << r;
}

TEST(RasterFiles, DirectionOtherCodingsAndRowsOutsideThePicture) {
  GraphicStartFields g;
  g.direction = 1;  // line 0 in the bottom row
  auto b = oneGraphic(g);
  b.line(0).raster(0x58, 0, 0, {0x01});
  b.line(5000).raster(0x58, 0, 0, {0xFF});  // below the picture: read, not drawn
  b.compression(2).line(8).raster(0x58, 0, 0, {0x78, 0x9C, 0x03, 0x00});  // zlib: passed over
  const auto loaded = loadBytes(b.graphicEnd().finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const auto& plane = loaded.file->mColorPlanes[0];
  EXPECT_EQ(plane.row(0)[2], 256);
  EXPECT_EQ(plane.row(1)[2], 0);
  for (int r = 2; r < plane.height; ++r) ASSERT_EQ(plane.row(r)[2], 0) << r;
}

TEST(RasterFiles, TwoBitSubHeadsAreDoubledAndLinesClippedToThePlane) {
  GraphicStartFields g;
  g.dotModes = 1;  // two-bit colour: offsets in pixels of 4 a byte
  auto b = oneGraphic(g);
  b.line(0).raster(0x5A, 16, 0, {0x03});  // 16 pixels = 4 bytes: (16 >> 3) x 2
  auto twoBit = loadBytes(b.graphicEnd().finish().bytes);
  ASSERT_EQ(twoBit.code, 0) << twoBit.message;
  EXPECT_EQ(twoBit.file->mWidth, 300);
  EXPECT_EQ(twoBit.file->mColorPlanes[0].row(149)[4 * 4 + 1], 512);

  // One-bit: the plane is 152 wide, a full 300-byte line is drawn up to it.
  auto one = oneGraphic({});
  one.line(0).raster(0x57, 0, 0, std::vector<std::uint8_t>(300, 0xFF));
  auto oneBit = loadBytes(one.graphicEnd().finish().bytes);
  ASSERT_EQ(oneBit.code, 0) << oneBit.message;
  EXPECT_EQ(oneBit.file->mWidth, 152);
  // Column 151 is the last of the plane; the remaining 148 bytes of the line are cut off.
  EXPECT_EQ(oneBit.file->mColorPlanes[0].row(149)[151 * 4 + 3], 2048);
}

TEST(RasterFiles, GraphicsOfDifferentWidthsAddIntoOneTotal) {
  auto b = PrintFileBuilder().header(0x10, 1, 1, 2);
  b.graphicStart({}).compression(0).line(0).raster(0x57, 0, 0, std::vector<std::uint8_t>(152, 0x01)).graphicEnd();
  GraphicStartFields wide;
  wide.dotModes = 1;
  b.graphicStart(wide).compression(0).line(0).raster(0x57, 0, 0, std::vector<std::uint8_t>(300, 0x01)).graphicEnd();
  const auto loaded = loadBytes(b.finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const CQopFile& f = *loaded.file;
  EXPECT_EQ(f.mColorPlanes[0].width, 152);
  EXPECT_EQ(f.mColorPlanes[1].width, 300);
  const auto& total = f.mColorPlanes[2];
  EXPECT_EQ(total.width, 300);
  // Column 0 is covered by both graphics: 256 from the one-bit table plus 170 from the two-bit one
  // for the same byte 0x01. Column 200 lies beyond the narrow graphic's 152 and holds the wide
  // one's ink alone.
  EXPECT_EQ(total.row(149)[0 * 4 + 3], 256 + 170);
  EXPECT_EQ(total.row(149)[200 * 4 + 3], 170);
  ASSERT_TRUE(loaded.file->ReShow(0, false, 0));
  ASSERT_TRUE(loaded.file->ReShow(2, false, 0));
}

TEST(RasterFiles, OnlyTheChosenWhiteSlotIsDrawn) {
  GraphicStartFields g;
  g.colour = 0;
  g.white = 1;
  auto b = oneGraphic(g);
  // Offsets are in dots, eight to a byte, so the five sub-heads land in byte columns 0 to 4.
  // Column order is not code order: 0x5E is in column 2 and 0x5D in column 3.
  b.line(0).raster(0x5B, 0, 0, {0xFF}).raster(0x5C, 8, 0, {0xFF}).raster(0x5E, 16, 0, {0xFF});
  b.raster(0x5D, 24, 0, {0xFF}).raster(0x64, 32, 0, {0x01});
  const auto bytes = b.graphicEnd().finish().bytes;
  // Slots 0 to 3 select 0x5D, 0x5E, 0x5C and 0x5B in turn; 0x64 in column 4 is drawn whichever
  // slot is chosen.
  const std::vector<std::vector<int>> drawn = {{3, 4}, {2, 4}, {1, 4}, {0, 4}};  // byte columns by slot 0..3
  for (int slot = 0; slot < 4; ++slot) {
    // The slot takes effect while the file is read, so the same bytes are loaded anew for each
    // one.
    const auto loaded = loadBytes(bytes, {.whiteSelect = slot});
    ASSERT_EQ(loaded.code, 0) << loaded.message;
    const auto& white = loaded.file->mWhitePlanes[0];
    for (int column = 0; column < 5; ++column) {
      const bool expected = std::count(drawn[static_cast<std::size_t>(slot)].begin(),
                                       drawn[static_cast<std::size_t>(slot)].end(), column) != 0;
      EXPECT_EQ(white.row(149)[column] != 0, expected) << "slot " << slot << " column " << column;
    }
  }
}

}  // namespace
}  // namespace vemra::printfile
