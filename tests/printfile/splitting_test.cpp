// Splitting a white-and-colour file into a white and a colour file: layers
// parted by kind, bands regrouped with their own line numbers, dot counts
// divided, and the split undoing a merge.
#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

using Splitting = EditFolder;

TEST_F(Splitting, AWhiteLayerAndAColourLayerBecomeOneLayerEach) {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(false, true, 0, 4, 1), layerOf(true, false, 2, 5, 2)};
  std::array<std::array<std::uint32_t, 3>, 8> counts{};
  for (std::uint32_t i = 0; i < 8; ++i) counts[i] = {i + 1, i + 2, i + 3};
  spec.dotCounts = dotCountBody(counts, 50, 60);
  spec.specialDotCounts = specialDotCountBody(11, {1, 2, 3}, 0, {}, 0, 4);
  spec.fastMode = true;
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  const auto in = checked("in"), white = checked("white"), colour = checked("colour");
  ASSERT_EQ(white.layers.size(), 1u);
  ASSERT_EQ(colour.layers.size(), 1u);
  EXPECT_EQ(white.start[7], 0x04);
  EXPECT_EQ(colour.start[7], 0x10);
  EXPECT_EQ(rastersOf(white), rastersOf(in.layers[0]));
  EXPECT_EQ(rastersOf(colour), rastersOf(in.layers[1]));
  EXPECT_EQ(white.find(0x90)->body[0], 1);
  // Colour counts only in the colour file, white counts only in the white one.
  const auto& whiteDots = white.find(0x53)->body;
  const auto& colourDots = colour.find(0x53)->body;
  EXPECT_EQ(checker_detail::be(whiteDots, 4, 4), 1u);
  EXPECT_EQ(checker_detail::be(whiteDots, 16 * 5 + 4, 4), 0u);
  EXPECT_EQ(checker_detail::be(whiteDots, 132, 4), 0u);
  EXPECT_EQ(checker_detail::be(colourDots, 4, 4), 0u);
  EXPECT_EQ(checker_detail::be(colourDots, 16 * 5 + 4, 4), 6u);
  EXPECT_EQ(checker_detail::be(colourDots, 128, 4), 0u);
  EXPECT_EQ(white.find(0xA6), nullptr);
  ASSERT_NE(colour.find(0xA6), nullptr);
}

TEST_F(Splitting, AMergedLayerIsPartedWithOneLineNumberPerLineInEach) {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(true, true, 7, 6, 3)};
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  const auto in = checked("in"), white = checked("white"), colour = checked("colour");
  ASSERT_EQ(white.layers.size(), 1u);
  ASSERT_EQ(colour.layers.size(), 1u);
  EXPECT_EQ(rastersOf(white), only(rastersOf(in), isWhitePlane));
  EXPECT_EQ(rastersOf(colour), only(rastersOf(in), isColourPlane));
  EXPECT_EQ(white.layers[0].lineRecords, 6u);
  EXPECT_EQ(colour.layers[0].lineRecords, 6u);
  EXPECT_EQ(white.layers[0].start[0], 0);
  EXPECT_EQ(colour.layers[0].start[1], 0);
}

TEST_F(Splitting, EveryLayerOfAnOutputStartsWithItsOwnLineNumber) {
  // The second white layer begins on the line where the first ended.
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(false, true, 0, 5, 1), layerOf(false, true, 4, 3, 2), layerOf(true, false, 0, 3, 3)};
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  const auto white = checked("white");
  ASSERT_EQ(white.layers.size(), 2u);
  EXPECT_EQ(white.start[8], 2);
  EXPECT_EQ(white.layers[1].firstLine, 4u);
  EXPECT_EQ(checked("colour").start[8], 1);
}

TEST_F(Splitting, SplittingAMergeGivesBackBothFilesRasterRecords) {
  FileSpec white;
  white.layerFlags = 0x04;
  white.layers = {layerOf(false, true, 0, 4, 5), layerOf(false, true, 3, 7, 6)};
  FileSpec colour;
  colour.layers = {layerOf(true, false, 1, 9, 7)};
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("merged").c_str()), 0);
  ASSERT_EQ(pf::SplitData(path("merged").c_str(), path("white").c_str(), path("colour").c_str()), 0);
  EXPECT_EQ(rastersOf(checked("white")), rastersOf(checked("w")));
  EXPECT_EQ(rastersOf(checked("colour")), rastersOf(checked("c")));
  EXPECT_EQ(checked("white").layers.size(), 2u);
}

TEST_F(Splitting, TheSettingsRecordIsDividedBetweenTheOutputs) {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.passTime = 40;
  spec.whiteness = 700;
  auto colourLayer = layerOf(true, false, 0, 2, 2);
  colourLayer.start[10] = 1;  // double print: shift 3
  spec.layers = {layerOf(false, true, 0, 2, 1), layerOf(true, true, 0, 2, 3), colourLayer};
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  // A = 1 layer of both, B = 1 colour layer, Cd = 1, R = 0.
  const auto white = checked("white"), colour = checked("colour");
  const auto& colourSettings = colour.find(0x2D)->body;
  const auto& whiteSettings = white.find(0x2D)->body;
  EXPECT_EQ(colourSettings[14], (1 + 1) << 3);
  EXPECT_EQ(checker_detail::be(colourSettings, 23, 2), 0u);
  EXPECT_EQ(whiteSettings[14], 40 - (1 << 3) - 4);
  EXPECT_EQ(checker_detail::be(whiteSettings, 23, 2), 700u);
  EXPECT_EQ(white.layers.size(), 2u);
  EXPECT_EQ(colour.layers.size(), 2u);
}

TEST_F(Splitting, ThePrintTimeOfTheWhiteFileStopsAtZero) {
  // One layer of both with double printing: the white file's value loses
  // four for it, from a value of 2.
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.passTime = 2;
  spec.layers = {layerOf(true, true, 0, 2, 3)};
  spec.layers[0].start[10] = 1;
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  EXPECT_EQ(checked("white").find(0x2D)->body[14], 0);
  EXPECT_EQ(checked("colour").find(0x2D)->body[14], 1 << 3);
}

TEST_F(Splitting, EachOutputKeepsTheDotModeOfItsPlanes) {
  // Two-bit colour and two-bit white (dot modes 1 and 1: byte 13 = 5).
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(true, true, 0, 3, 3)};
  spec.layers[0].start[13] = 5;
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  EXPECT_EQ(checked("white").layers[0].start[13], 4);
  EXPECT_EQ(checked("colour").layers[0].start[13], 1);
}

TEST_F(Splitting, AFileWithoutWhiteAndColourIsRefused) {
  FileSpec colourOnly;
  colourOnly.layers = {layerOf(true, false, 0, 2)};
  EXPECT_EQ(pf::SplitData(write("in", colourOnly).c_str(), path("white").c_str(), path("colour").c_str()), -2905);
  EXPECT_FALSE(exists("white"));
  EXPECT_FALSE(exists("colour"));
}

// The ink-flag records (0x73) of a layer, as (opcode, body) pairs.
std::vector<Raster> inkFlagsOf(const FileLayer& layer) {
  std::vector<Raster> out;
  for (const auto& r : layer.records) {
    if (r.code == 0x73) out.emplace_back(r.code, r.body);
  }
  return out;
}

// A layer's ink-flag record, standing on its first line before its planes.
LayerSpec withInkFlags(LayerSpec layer, std::uint8_t seed) {
  BandSpec flags = bands(0x73, layer.bands.front().line, 1, layer.bands.front().compression, seed)[0];
  layer.bands.insert(layer.bands.begin(), flags);
  return layer;
}

TEST_F(Splitting, InkFlagRecordsGoToEveryOutputThatKeepsTheirLayersPlanes) {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {withInkFlags(layerOf(false, true, 0, 3, 1), 51), withInkFlags(layerOf(true, true, 0, 3, 2), 52),
                 withInkFlags(layerOf(true, false, 0, 3, 3), 53)};
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  const auto in = checked("in"), white = checked("white"), colour = checked("colour");
  ASSERT_EQ(white.layers.size(), 2u);
  ASSERT_EQ(colour.layers.size(), 2u);
  // White only: to the white file; white and colour: to both; colour only:
  // to the colour file.
  EXPECT_EQ(inkFlagsOf(white.layers[0]), inkFlagsOf(in.layers[0]));
  EXPECT_EQ(inkFlagsOf(white.layers[1]), inkFlagsOf(in.layers[1]));
  EXPECT_EQ(inkFlagsOf(colour.layers[0]), inkFlagsOf(in.layers[1]));
  EXPECT_EQ(inkFlagsOf(colour.layers[1]), inkFlagsOf(in.layers[2]));
  EXPECT_EQ(inkFlagsOf(in.layers[1]).size(), 1u);
}

TEST_F(Splitting, ASplitThenMergeGivesBackTheLayersInkFlagsOnce) {
  // A merged layer with one record of its own, and one with a record of
  // each file (a merge of files made apart).
  FileSpec merged;
  merged.layerFlags = 0x14;
  merged.layers = {withInkFlags(layerOf(true, true, 0, 4, 2), 61)};
  FileSpec white, colour;
  white.layerFlags = 0x04;
  white.layers = {withInkFlags(layerOf(false, true, 0, 4, 3), 62)};
  colour.layers = {withInkFlags(layerOf(true, false, 1, 4, 4), 63)};
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("two").c_str()), 0);
  write("one", merged);
  for (const char* name : {"one", "two"}) {
    const auto original = inkFlagsOf(checked(name).layers[0]);
    ASSERT_EQ(pf::SplitData(path(name).c_str(), path("white").c_str(), path("colour").c_str()), 0) << name;
    ASSERT_EQ(pf::MergeData(path("white").c_str(), path("colour").c_str(), path("again").c_str()), 0) << name;
    EXPECT_EQ(inkFlagsOf(checked("again").layers[0]), original) << name;
  }
}

// Records of a merged layer written by hand, in the order the merge writes
// them: the compression record right after the graphic start, each line's
// number, then its colour planes and its white planes, a compression record
// before a plane whose coding differs from the one before.
// Ink flags: colour bytes 0 and 1, special-ink bytes 4 and 5.
const RecordSpec kInkA{0x73, {1, 1, 0, 0, 0, 0, 0, 0}};
const RecordSpec kInkB{0x73, {1, 0, 0, 0, 0, 1, 0, 0}};

// Lines 3 to 5; line 4 codes its black plane raw and its white plane raw.
std::vector<RecordSpec> mergedLines() {
  return {coding(1),
          lineAt(3), plane(0x57, 3), plane(0x59, 3), plane(0x5B, 3),
          lineAt(4), coding(0), plane(0x57, 4), coding(1), plane(0x59, 4), coding(0), plane(0x5B, 4),
          lineAt(5), coding(1), plane(0x57, 5), plane(0x59, 5), plane(0x5B, 5)};
}

// The bytes of a file's first layer: the ink flags ahead of it, its graphic
// start through its graphic end.
std::vector<std::uint8_t> firstLayerBytes(const std::vector<std::uint8_t>& file, const FileLayer& layer) {
  const FileRecord& from = layer.before.empty() ? layer.records.front() : layer.before.front();
  const FileRecord& to = layer.records.back();
  return {file.begin() + static_cast<std::ptrdiff_t>(from.offset),
          file.begin() + static_cast<std::ptrdiff_t>(to.offset + to.size)};
}

TEST_F(Splitting, ASplitThenMergeGivesBackALayersInkFlagsWhereTheyStood) {
  auto inserted = [](std::vector<std::pair<std::size_t, RecordSpec>> at) {
    auto records = mergedLines();
    // Each index names a place in the unchanged lines; records at one place
    // stand in the order given. Inserted from the back, so that the places
    // ahead stay where they were.
    std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
      records.insert(records.begin() + static_cast<std::ptrdiff_t>(it->first), it->second);
    }
    return records;
  };
  struct Case {
    const char* what;
    std::vector<RecordSpec> records;
    std::vector<RecordSpec> before = {};
  };
  const Case cases[] = {
      {"at its head, behind its compression record", inserted({{1, kInkA}})},
      {"before its first compression record", inserted({{0, kInkA}})},
      {"after a white plane and the compression record before it", inserted({{12, kInkA}})},
      {"between the colour planes of a line", inserted({{8, kInkA}})},
      {"between a line's colour and white planes", inserted({{4, kInkA}})},
      {"right after a line's number", inserted({{6, kInkA}})},
      {"at the end of a line, after its white plane", inserted({{5, kInkA}})},
      {"after the last white plane", inserted({{17, kInkA}})},
      {"A, B, A on three lines", inserted({{3, kInkA}, {12, kInkB}, {16, kInkA}})},
      {"A, B, A on one line", inserted({{2, kInkA}, {3, kInkB}, {4, kInkA}})},
      {"A and B before the compression record, A again behind it", inserted({{0, kInkA}, {0, kInkB}, {1, kInkA}})},
      {"ahead of the graphic start", mergedLines(), {kInkA, kInkB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec spec;
    spec.layerFlags = 0x14;
    LayerSpec layer;
    layer.start = graphicStart(true, true);
    layer.records = c.records;
    layer.before = c.before;
    spec.layers = {layer};
    write("in", spec);
    ASSERT_EQ(pf::SplitData(path("in").c_str(), path("white").c_str(), path("colour").c_str()), 0);
    checked("white");
    checked("colour");
    ASSERT_EQ(pf::MergeData(path("white").c_str(), path("colour").c_str(), path("again").c_str()), 0);
    const auto in = checked("in"), again = checked("again");
    ASSERT_EQ(again.layers.size(), 1u);
    EXPECT_EQ(firstLayerBytes(readFile(path("again")), again.layers[0]),
              firstLayerBytes(readFile(path("in")), in.layers[0]));
  }
}

TEST_F(Splitting, InkFlagsAheadOfALayerStayAheadOfItInBothOutputsAndGoNowhereElse) {
  // A white layer; a layer of neither kind, which neither output keeps; a
  // layer of both with flags A, B ahead of its graphic start; a white layer
  // with flags of its own ahead of it.
  const RecordSpec kInkC{0x73, {0, 1, 0, 0, 0, 0, 0, 0}};
  const RecordSpec kInkD{0x73, {0, 0, 0, 0, 1, 1, 0, 0}};
  FileSpec spec;
  spec.layerFlags = 0x14;
  LayerSpec neither;
  neither.start = graphicStart(false, false);
  neither.before = {kInkC};
  neither.records = std::vector<RecordSpec>{coding(1), kInkC};
  LayerSpec both;
  both.start = graphicStart(true, true);
  both.before = {kInkA, kInkB};
  both.records = mergedLines();
  LayerSpec white = layerOf(false, true, 6, 2, 7);
  white.before = {kInkD};
  spec.layers = {layerOf(false, true, 0, 2, 5), neither, both, white};
  ASSERT_EQ(pf::SplitData(write("in", spec).c_str(), path("white").c_str(), path("colour").c_str()), 0);
  const auto w = checked("white"), k = checked("colour");
  auto records = [](std::vector<RecordSpec> list) {
    std::vector<Raster> out;
    for (const auto& r : list) out.emplace_back(r.opcode, r.body);
    return out;
  };
  auto before = [](const FileLayer& layer) {
    std::vector<Raster> out;
    for (const auto& r : layer.before) out.emplace_back(r.code, r.body);
    return out;
  };
  ASSERT_EQ(w.layers.size(), 3u);
  ASSERT_EQ(k.layers.size(), 1u);
  // The colour output owns the flags of the layer of both; the white one is
  // given the latest, ahead of its graphic start as it stood. Nothing of the
  // layer of neither kind is in either output, and no flags are behind a
  // graphic start.
  EXPECT_EQ(before(w.layers[0]), records({}));
  EXPECT_EQ(before(w.layers[1]), records({kInkB}));
  EXPECT_EQ(before(w.layers[2]), records({kInkD}));
  EXPECT_EQ(before(k.layers[0]), records({kInkA, kInkB}));
  for (const auto* file : {&w, &k}) {
    for (const auto& layer : file->layers) EXPECT_EQ(inkFlagsOf(layer), std::vector<Raster>{});
  }
}

}  // namespace
