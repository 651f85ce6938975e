// Merging a white (or special-ink) file with a one-layer colour file: the
// leading layers copied, the last interleaved by line, and inputs whose
// lines fall or that end early refused instead of looping.
#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/merging.h"
#include "printfile/plane_conversions.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

FileSpec whiteFile(int layers) {
  FileSpec spec;
  spec.layerFlags = 0x04;
  for (int l = 0; l < layers; ++l) spec.layers.push_back(layerOf(false, true, static_cast<std::uint16_t>(5 + 3 * l), 5, 10 + l));
  return spec;
}

FileSpec colourFile(std::uint16_t firstLine = 3, int lines = 6) {
  FileSpec spec;
  auto layer = layerOf(true, false, firstLine, lines, 90);
  layer.start[10] = 2;
  layer.start[13] = 1;
  layer.start[15] = 0;
  spec.layers.push_back(layer);
  return spec;
}

// The records of a layer by opcode, in order.
std::vector<int> codesOf(const FileLayer& layer) {
  std::vector<int> out;
  for (const auto& r : layer.records) out.push_back(r.code);
  return out;
}

using Merging = EditFolder;

// Three white layers and one colour layer give three layers, not four, because the colour layer
// joins the last white one.
TEST_F(Merging, TheWhiteFilesLastLayerIsMergedAndTheOthersCopied) {
  const FileSpec white = whiteFile(3), colour = colourFile();
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("out").c_str()), 0);
  const auto out = checked("out"), w = checked("w"), c = checked("c");
  ASSERT_EQ(out.layers.size(), 3u);
  // The white file's layer flags 0x04 with 0x10 added for colour.
  EXPECT_EQ(out.start[7], 0x14);
  for (int l = 0; l < 2; ++l) EXPECT_EQ(out.layers[l].records.size(), w.layers[l].records.size());
  const auto& merged = out.layers[2];
  // Bytes 0 and 1 are the colour and white marks of a graphic start; the merged layer carries
  // both.
  EXPECT_EQ(merged.start[0], 1);
  EXPECT_EQ(merged.start[1], 1);
  EXPECT_EQ(merged.start[10], 2);
  EXPECT_EQ(merged.start[13], 1);
  // Each file's rasters in their own order, the lines interleaved.
  EXPECT_EQ(only(rastersOf(merged), isWhitePlane), rastersOf(w.layers[2]));
  // Selecting by plane undoes the interleaving, so the colour rasters can be compared with the one
  // layer they came from.
  EXPECT_EQ(only(rastersOf(merged), isColourPlane), rastersOf(c.layers[0]));
  EXPECT_EQ(merged.firstLine, 3u) << "the smaller of the two first lines";
  // Lines 3 to 8 of the colour file and 11 to 15 of the white one, each once.
  EXPECT_EQ(merged.lineRecords, 11u);
}

TEST_F(Merging, OneLineNumberServesBothFilesOnTheSameLine) {
  FileSpec white = whiteFile(1), colour = colourFile(5, 5);
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("out").c_str()), 0);
  const auto out = checked("out");
  const auto codes = codesOf(out.layers[0]);
  // Graphic start and the layer's PackBits coding; line 5, the colour
  // file's raw coding for its black, PackBits again for its cyan, and the
  // white plane.
  const std::vector<int> head = {0x50, 0x0B, 0x56, 0x0B, 0x57, 0x0B, 0x59, 0x5B};
  // Stops the test before the slice below and the indexed records would run past the end.
  ASSERT_GE(codes.size(), head.size());
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 8), head);
  const auto& records = out.layers[0].records;
  EXPECT_EQ(records[1].body[0], 1);
  EXPECT_EQ(checker_detail::be(records[2].body, 0, 2), 5u);
  // Compression bodies hold 0 for raw and 1 for PackBits; a record appears where the coding
  // changes from one raster to the next.
  EXPECT_EQ(records[3].body[0], 0);
  EXPECT_EQ(records[5].body[0], 1);
  EXPECT_EQ(out.layers[0].lineRecords, 5u);
  // Both files in PackBits on line 6: no compression record between them.
  const std::vector<int> line6 = {0x56, 0x57, 0x59, 0x5B, 0x56};
  EXPECT_NE(std::search(codes.begin(), codes.end(), line6.begin(), line6.end()), codes.end());
}

TEST_F(Merging, EveryPlaneAndInkFlagRecordOfBothFilesIsMerged) {
  // A white file whose layer carries a special-ink plane and an ink-flag
  // record; a colour file of alternative planes, with its own ink flags.
  FileSpec white = whiteFile(1), colour = colourFile(5, 5);
  auto& w = white.layers[0].bands;
  // Inserting at index 1 first and at the front afterwards leaves the ink flags, the layer's first
  // band and then the 0xAB plane at the head of the list.
  w.insert(w.begin() + 1, bands(0xAB, 5, 1, 1, 40)[0]);
  BandSpec whiteFlags = bands(0x73, 5, 1, 1, 41)[0];
  w.insert(w.begin(), whiteFlags);
  auto& c = colour.layers[0].bands;
  // The same step of 0x3C as in the plane conversions: 0x57 becomes 0x93, and the layer's other
  // plane, 0x59, becomes 0x95.
  for (auto& band : c) band.opcode = band.opcode == 0x57 ? 0x93 : 0x95;
  c.insert(c.begin(), bands(0x73, 5, 1, 1, 42)[0]);
  colour.layers[0].start[15] = 1;
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("out").c_str()), 0);
  const auto out = checked("out"), wf = checked("w"), cf = checked("c");
  const auto& merged = out.layers[0];
  auto fromWhite = [](int code) { return (code >= 0x5B && code <= 0x64) || code == 0xAB; };
  auto fromColour = [](int code) { return code == 0x93 || code == 0x95; };
  EXPECT_EQ(only(rastersOf(merged), fromWhite), rastersOf(wf.layers[0]));
  EXPECT_EQ(only(rastersOf(merged), fromColour), rastersOf(cf.layers[0]));
  std::vector<std::vector<std::uint8_t>> flags, expected;
  for (const auto& r : merged.records) {
    if (r.code == 0x73) flags.push_back(r.body);
  }
  // The colour file is read first here because the merge writes its records ahead of the white
  // file's on a shared line.
  for (const auto* file : {&cf, &wf}) {
    for (const auto& r : file->layers[0].records) {
      if (r.code == 0x73) expected.push_back(r.body);
    }
  }
  EXPECT_EQ(flags, expected);
  EXPECT_EQ(merged.start[15], 1);
}

// The merge picks the next line by comparing line numbers, so it depends on both inputs rising. An
// input that breaks this or stops short must end with a code and leave no output file.
TEST_F(Merging, LineNumbersThatFallOrAnInputThatEndsEndTheMergeWithAFault) {
  FileSpec fallingColour = colourFile(), fallingWhite = whiteFile(1);
  // Swapping the first and last bands puts the highest line at the front, so the numbers fall
  // right after it.
  std::swap(fallingColour.layers[0].bands[0], fallingColour.layers[0].bands.back());
  std::swap(fallingWhite.layers[0].bands[0], fallingWhite.layers[0].bands.back());
  auto cut = buildPrintFile(colourFile(3, 200));
  // Half of a 200-line file ends inside the layer being merged, well after the header has been
  // accepted.
  cut.resize(cut.size() / 2);
  writeFile(path("cut"), cut);
  const auto white = write("w", whiteFile(1)), colour = write("c", colourFile());
  const struct {
    const char* name;
    std::string white, colour;
    int code;
  } cases[] = {
      {"colour lines fall", white, write("fc", fallingColour), -2807},
      {"white lines fall", write("fw", fallingWhite), colour, -2806},
      {"colour file ends in the merged layer", white, path("cut"), -2805},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pf::MergeData(c.white.c_str(), c.colour.c_str(), path("out").c_str()), c.code) << c.name;
    EXPECT_FALSE(exists("out")) << c.name;
  }
}

// Each pair goes through the editor class and through the exported function, since the two number
// their faults differently. The exported codes are also shared: -2806 covers a wrong white file
// here and falling white lines in the test above.
TEST_F(Merging, FilesOfTheWrongKindAreRefused) {
  FileSpec otherPlaten = colourFile(), otherResolution = colourFile(), twoLayers = colourFile(), colourAsWhite = colourFile();
  otherPlaten.platenHeight = 4800;
  // The resolution is a big-endian pair: 3 * 256 + 0x84 (132) = 900.
  otherResolution.layers[0].start[8] = 0x03;  // 900 dpi
  otherResolution.layers[0].start[9] = 0x84;
  twoLayers.layers.push_back(colourFile().layers[0]);
  const auto white = write("w", whiteFile(2)), colour = write("c", colourFile());
  const struct {
    const char* name;
    std::string white, colour;
    int editor, exported;
  } cases[] = {
      {"other platen", white, write("p", otherPlaten), pf::kMergePlatensDiffer, -2809},
      {"other resolution", white, write("r", otherResolution), pf::kResolutionsDiffer, -2810},
      {"two colour layers", white, write("t", twoLayers), -352, -2807},
      {"colour file as white", colour, colour, pf::kNotPrintJob, -2806},
  };
  for (const auto& c : cases) {
    pf::CMergeQop editor;
    // Open accepts all these pairs; the files are compared when Process runs.
    ASSERT_EQ(editor.Open(c.white.c_str(), c.colour.c_str(), path("scratch").c_str()), 0);
    EXPECT_EQ(editor.Process(), c.editor) << c.name;
    editor.Close();
    EXPECT_EQ(pf::MergeData(c.white.c_str(), c.colour.c_str(), path("out").c_str()), c.exported) << c.name;
  }
}

// Ordinary counts come from whichever file has them, while the special-ink counts of the two files
// are added and written as a single record.
TEST_F(Merging, DotCountsOfBothAreWrittenWithOneSpecialInkRecord) {
  FileSpec white = whiteFile(1), colour = colourFile();
  std::array<std::array<std::uint32_t, 3>, 8> w{}, c{};
  w[0] = {100, 0, 0};
  c[4] = {7, 8, 9};
  white.dotCounts = dotCountBody(w, 40, 0);
  colour.dotCounts = dotCountBody(c, 0, 30);
  colour.layerFlags = 0x50;
  colour.specialDotCounts = specialDotCountBody(11, {1, 1, 1}, 0, {}, 2, 3);
  white.specialDotCounts = specialDotCountBody(11, {2, 2, 2}, 12, {5, 0, 0}, 4, 5);
  white.previewPlacement = 2;
  ASSERT_EQ(pf::MergeData(write("w", white).c_str(), write("c", colour).c_str(), path("out").c_str()), 0);
  const auto out = checked("out");
  // Byte 10 must be 0 although the white file was built with preview placement 2.
  EXPECT_EQ(out.start[10], 0);
  const auto& dots = out.find(0x53)->body;
  EXPECT_EQ(checker_detail::be(dots, 4, 4), 100u);
  // Every ink takes 16 bytes with its three counts at offsets 4, 8 and 12, so the third count of
  // ink 4 is at 4 * 16 + 12 = 76. Eight inks fill 128 bytes, and the two volumes follow.
  EXPECT_EQ(checker_detail::be(dots, 4 * 16 + 12, 4), 9u);
  EXPECT_EQ(checker_detail::be(dots, 128, 4), 40u);
  EXPECT_EQ(checker_detail::be(dots, 132, 4), 30u);
  int specials = 0;
  for (const auto& r : out.footer) specials += r.code == 0xA6;
  ASSERT_EQ(specials, 1);
  const auto& special = out.find(0xA6)->body;
  EXPECT_EQ(special[0], 11);
  // The first special ink is 11 in both files, so its counts add up: 1 + 2 = 3. The second ink,
  // 12, is set in the white file alone and is taken from there.
  EXPECT_EQ(checker_detail::be(special, 4, 4), 3u);
  EXPECT_EQ(special[16], 12);
  // The two closing totals are sums as well: 2 + 4 = 6 and 3 + 5 = 8.
  EXPECT_EQ(checker_detail::be(special, 32, 4), 6u);
  EXPECT_EQ(checker_detail::be(special, 36, 4), 8u);
}

TEST_F(Merging, ASpecialInkFileMergesWithAColourFile) {
  // A colour file turned into special inks, merged back with a colour file.
  const auto source = write("source", colourFile(0, 4));
  pf::CConvSpecial convert;
  ASSERT_EQ(convert.Open(source.c_str(), path("special").c_str()), 0);
  ASSERT_GE(convert.Process(0), 0);
  // The special file is finished and closed here, before the merge opens it as input.
  convert.Close();

  pf::CMergeSpecialQop merge;
  ASSERT_EQ(merge.Open(path("special").c_str(), write("c", colourFile(2, 4)).c_str(), path("out").c_str()), 0);
  ASSERT_GE(merge.Process(), 0);
  merge.Close();
  const auto out = checked("out"), special = checked("special"), colour = checked("c");
  ASSERT_EQ(out.layers.size(), 1u);
  EXPECT_EQ(out.start[7], 0x50);
  EXPECT_EQ(out.layers[0].start[0], 1);
  EXPECT_EQ(out.layers[0].start[15], 2);
  auto isSpecial = [](int code) { return code >= 0xAB && code <= 0xAE; };
  EXPECT_EQ(only(rastersOf(out), isSpecial), rastersOf(special));
  EXPECT_EQ(only(rastersOf(out), isColourPlane), rastersOf(colour));
  // The two dot-count records have different sources: 0x53 comes from the colour file and 0xA6
  // from the special-ink file.
  EXPECT_EQ(out.find(0x53)->body, colour.find(0x53)->body);
  EXPECT_EQ(out.find(0xA6)->body, special.find(0xA6)->body);
}

}  // namespace
