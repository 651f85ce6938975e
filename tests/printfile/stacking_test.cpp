// Stacking two print files: the layers of the first then the second, the
// limits and checks on the inputs, the second file's wait, the previews left
// out, and the dot counts and layout of both in the footer.
#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/plane_dots.h"
#include "printfile/stacking.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// Seeds run on from the given one and each layer's third argument grows by 10, so layers within a
// file differ. Calls with seeds 1 and 50 keep two files apart as well: four layers use 1 to 4, six
// layers use 50 to 55.
FileSpec colourFile(int layers, std::uint8_t seed = 1) {
  FileSpec spec;
  for (int l = 0; l < layers; ++l) spec.layers.push_back(layerOf(true, false, static_cast<std::uint16_t>(10 * l), 4, seed + l));
  return spec;
}

using Stacking = EditFolder;

// 4 + 6 layers is exactly the limit of ten; the next test shows 4 + 7 refused. Bytes 8 and 9 of
// the start record must both give the new total, not the count of either input. The expected
// rasters are read back from the inputs and joined in order, so a swapped or dropped layer shows
// up.
TEST_F(Stacking, TheLayersOfTheFirstFileComeFirstUpToTenInAll) {
  const FileSpec a = colourFile(4, 1), b = colourFile(6, 50);
  ASSERT_EQ(pf::StackData(write("a", a).c_str(), write("b", b).c_str(), -1, path("out").c_str()), 0);
  const auto out = checked("out");
  ASSERT_EQ(out.layers.size(), 10u);
  EXPECT_EQ(out.start[8], 10);
  EXPECT_EQ(out.start[9], 10);
  auto expected = rastersOf(checkPrintFile(readFile(path("a"))));
  const auto second = rastersOf(checkPrintFile(readFile(path("b"))));
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(rastersOf(out), expected);
}

// Each misfit goes through both entry points: the editor class, whose Process gives the specific
// reason, and StackData, which turns that reason into its own negative code. The pairs that do
// stack come after the loop, because they create "out" and the loop checks that it does not exist.
TEST_F(Stacking, InputsThatDoNotFitAreRefusedAndLeaveNoOutput) {
  FileSpec otherPlaten = colourFile(1), special = colourFile(1), otherSpecial = colourFile(1), white = colourFile(1);
  otherPlaten.platenWidth = 6000;
  // 0x50 and 0x30 share bit 0x10 and differ in 0x40 against 0x20, so only the special-ink bits can
  // cause the refusal.
  special.layerFlags = 0x50;
  otherSpecial.layerFlags = 0x30;
  white.layerFlags = 0x04;
  const struct {
    const char* name;
    FileSpec first, second;
    int editor, exported;
  } cases[] = {
      {"4 + 7 layers", colourFile(4), colourFile(7), pf::kTooManyLayers, -2808},
      {"different platens", colourFile(1), otherPlaten, pf::kPlatensDiffer, -2809},
      {"different special inks", special, otherSpecial, pf::kLayerKindsDiffer, -2810},
  };
  for (const auto& c : cases) {
    const auto first = write("first", c.first), second = write("second", c.second);
    pf::CStackQop editor;
    // Open accepts a pair that does not fit; the refusal comes from Process.
    ASSERT_EQ(editor.Open(first.c_str(), second.c_str(), path("scratch").c_str()), 0);
    EXPECT_EQ(editor.Process(pf::kKeepWait), c.editor) << c.name;
    editor.Close();
    EXPECT_EQ(pf::StackData(first.c_str(), second.c_str(), -1, path("out").c_str()), c.exported) << c.name;
    EXPECT_FALSE(exists("out")) << c.name;
  }
  // Only the special-ink bits of both must agree: white under colour, or a
  // special-ink file on a plain one, stack.
  EXPECT_EQ(pf::StackData(write("w", white).c_str(), write("c", colourFile(1)).c_str(), -1, path("out").c_str()), 0);
  // The output's flags are those of both inputs combined: 0x04 from the white file and 0x10 from
  // the colour file give 0x14.
  EXPECT_EQ(checked("out").start[7], 0x14);
  // Takes "c" as the previous StackData call's arguments wrote it, so this call has to stay after
  // that one.
  EXPECT_EQ(pf::StackData(path("c").c_str(), write("s", special).c_str(), -1, path("out").c_str()), 0);
  EXPECT_EQ(checked("out").start[7], 0x50);
}

// The wait is a 16-bit value, high byte first, in bytes 11 and 12 of a layer's start record. The
// file's own wait is 1 * 256 + 45 = 301 and the one passed in is 300, or 1 and 44, so the low byte
// tells the two apart. The first file has one layer, which makes layers[1] the second file's first
// layer and layers[2] its second.
TEST_F(Stacking, TheWaitGoesIntoTheSecondFilesFirstLayerUnlessItIsMinusOne) {
  FileSpec b = colourFile(2, 9);
  b.layers[0].start[11] = 1;
  b.layers[0].start[12] = 45;
  const auto first = write("a", colourFile(1)), second = write("b", b);
  ASSERT_EQ(pf::StackData(first.c_str(), second.c_str(), -1, path("kept").c_str()), 0);
  ASSERT_EQ(pf::StackData(first.c_str(), second.c_str(), 300, path("set").c_str()), 0);
  const auto kept = checked("kept"), set = checked("set");
  EXPECT_EQ(kept.layers[1].start[11], 1);
  EXPECT_EQ(kept.layers[1].start[12], 45);
  EXPECT_EQ(set.layers[1].start[11], 1);
  EXPECT_EQ(set.layers[1].start[12], 300 & 0xFF);
  EXPECT_EQ(set.layers[2].start[12], 0) << "later layers keep their own";
}

// Counts are added place by place: row 4 holds 10, 20, 30 and 1, 2, 3, so the first and third sums
// are 11 and 33. In the body each row takes 16 bytes with its counts from the fifth byte on, and
// the two totals follow the eight rows at 128 and 132: 0 + 25 and 60 + 7. Pass time and whiteness
// are summed too, 8 + 16 = 24 and 300 + 500 = 800.
TEST_F(Stacking, PreviewsAreLeftOutAndTheFooterCarriesBothFilesCounts) {
  FileSpec a = colourFile(1), b = colourFile(1, 7);
  a.previewPlacement = 1;
  b.previewPlacement = 2;
  std::array<std::array<std::uint32_t, 3>, 8> countsA{}, countsB{};
  countsA[4] = {10, 20, 30};
  countsB[4] = {1, 2, 3};
  countsB[0] = {5, 5, 5};
  a.dotCounts = dotCountBody(countsA, 0, 60);
  b.dotCounts = dotCountBody(countsB, 25, 7);
  a.specialDotCounts = specialDotCountBody(11, {4, 0, 0}, 0, {}, 1, 2);
  a.passTime = 8;
  b.passTime = 16;
  a.whiteness = 300;
  b.whiteness = 500;
  ASSERT_EQ(pf::StackData(write("a", a).c_str(), write("b", b).c_str(), -1, path("out").c_str()), 0);
  const auto out = checked("out");
  // The start record must stop announcing a preview as well, or it would point to a record that is
  // no longer there.
  EXPECT_EQ(out.start[10], 0);
  EXPECT_FALSE(out.preview.has_value());
  const auto& dots = out.find(0x53)->body;
  EXPECT_EQ(checker_detail::be(dots, 16 * 4 + 4, 4), 11u);
  EXPECT_EQ(checker_detail::be(dots, 16 * 4 + 12, 4), 33u);
  EXPECT_EQ(checker_detail::be(dots, 128, 4), 25u);
  EXPECT_EQ(checker_detail::be(dots, 132, 4), 67u);
  const auto* special = out.find(0xA6);
  ASSERT_NE(special, nullptr) << "the first file's special ink is kept";
  EXPECT_EQ(special->body[0], 11);
  const auto& settings = out.find(0x2D)->body;
  EXPECT_EQ(settings[14], 24);
  EXPECT_EQ(checker_detail::be(settings, 23, 2), 800u);
}

// Half of a valid file keeps a good beginning but loses its end. The code tells which input is at
// fault: -2805 for the second, -2804 for the first.
TEST_F(Stacking, AnInputThatEndsBeforeItsEndBlockIsAFault) {
  const auto first = write("a", colourFile(1));
  auto bytes = buildPrintFile(colourFile(2));
  bytes.resize(bytes.size() / 2);
  writeFile(path("cut"), bytes);
  EXPECT_EQ(pf::StackData(first.c_str(), path("cut").c_str(), -1, path("out").c_str()), -2805);
  EXPECT_EQ(pf::StackData(path("cut").c_str(), first.c_str(), -1, path("out").c_str()), -2804);
  EXPECT_FALSE(exists("out"));
}

TEST_F(Stacking, ALayerCountThatDoesNotMatchTheLayersIsRefused) {
  FileSpec fewer = colourFile(2), more = colourFile(2);
  // Both files really hold two layers; one claims a layer too many, the other one too few. As with
  // cut files, the first and the second input have codes of their own.
  fewer.layerCount = 3;
  more.layerCount = 1;
  const auto good = write("good", colourFile(1));
  EXPECT_EQ(pf::StackData(good.c_str(), write("fewer", fewer).c_str(), -1, path("out").c_str()), -2807);
  EXPECT_EQ(pf::StackData(write("more", more).c_str(), good.c_str(), -1, path("out").c_str()), -2806);
  EXPECT_FALSE(exists("out"));
}

// The one-layer stack: pass values by mode and blended white counts.
FileSpec whiteColourLayer() {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers.push_back(layerOf(true, true, 0, 3, 40));
  std::array<std::array<std::uint32_t, 3>, 8> counts{};
  // 200 in each of three places makes 600 for the row; the 200 passed to dotCountBody below is the
  // separate total at offset 128.
  counts[0] = {200, 200, 200};
  spec.dotCounts = dotCountBody(counts, 200, 10);
  return spec;
}

TEST_F(Stacking, TheOneLayerStackSetsPassValuesByModeInEveryLayer) {
  FileSpec a = colourFile(3);
  a.layerFlags = 0x04;
  std::array<std::array<std::uint32_t, 3>, 8> counts{};
  counts[0] = {100, 100, 100};
  a.dotCounts = dotCountBody(counts, 100, 0);
  a.specialDotCounts = specialDotCountBody(12, {3, 3, 3}, 0, {}, 0, 6);
  const auto first = write("a", a), second = write("b", whiteColourLayer());
  // White is a weighted mean of the first file's 100 and the second's 200, with weights set by the
  // mode: 1 and 3 for mode 0, giving 700 / 4 = 175; 1 and 4 for mode 6, giving 900 / 5 = 180; 2
  // and 4 for mode 8, giving 1000 / 6 = 166 after integer division. The pass values go into byte
  // 14 of the start records, one for the first file's layers and one for the added layer.
  const struct {
    int mode;
    std::uint8_t firstPass, secondPass;
    std::uint32_t white;
  } cases[] = {{0, 18, 20, (100 + 600) / 4}, {6, 18, 0, (100 + 800) / 5}, {8, 22, 0, (200 + 800) / 6}};
  for (const auto& c : cases) {
    ASSERT_EQ(pf::StackDataMMB(first.c_str(), second.c_str(), 20, c.mode, path("out").c_str()), 0) << c.mode;
    const auto out = checked("out");
    ASSERT_EQ(out.layers.size(), 4u);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(out.layers[static_cast<std::size_t>(l)].start[14], c.firstPass) << c.mode;
    EXPECT_EQ(out.layers[3].start[14], c.secondPass);
    EXPECT_EQ(out.layers[3].start[12], 20);
    const auto& dots = out.find(0x53)->body;
    EXPECT_EQ(checker_detail::be(dots, 4, 4), c.white) << c.mode;
    // The total at 128 starts from the same 100 and 200 as the row, so the same blend must come
    // out.
    EXPECT_EQ(checker_detail::be(dots, 128, 4), c.white) << c.mode;
    ASSERT_NE(out.find(0xA6), nullptr) << "the first file's special ink is kept";
  }
}

// Ink 12 is in the first place of one record and the second place of the other, so its counts only
// reach 3 + 1 = 4 if inks are matched by code and not by position. Ink 11 occurs in the second
// file alone and keeps its counts. The volumes at offset 36 add up to 6 + 4 = 10. Comparing the
// whole list of footer codes also catches a second 0xA6 record or a preview that was carried over.
TEST_F(Stacking, TheOneLayerStackWritesOneSpecialInkRecordOfBothFiles) {
  FileSpec a = colourFile(1), b = whiteColourLayer();
  a.specialDotCounts = specialDotCountBody(12, {3, 3, 3}, 0, {}, 0, 6);
  b.specialDotCounts = specialDotCountBody(11, {1, 2, 3}, 12, {1, 1, 1}, 0, 4);
  b.previewPlacement = 2;  // the preview follows the special-ink record, and is left out
  ASSERT_EQ(pf::StackDataMMB(write("a", a).c_str(), write("b", b).c_str(), 20, 0, path("out").c_str()), 0);
  const auto out = checked("out");
  std::vector<int> footer;
  for (const auto& r : out.footer) footer.push_back(r.code);
  EXPECT_EQ(footer, (std::vector<int>{0x54, 0x53, 0xA6}));
  EXPECT_EQ(recordDots(out).special, (std::map<int, DropCounts>{{11, {1, 2, 3}}, {12, {4, 4, 4}}}));
  EXPECT_EQ(checker_detail::be(out.find(0xA6)->body, 36, 4), 10u) << "both files' special ink volumes";
}

// Each second file breaks one rule and is otherwise acceptable. The editor names the rule, while
// StackDataMMB answers -2800 for all three.
TEST_F(Stacking, TheOneLayerStackTakesOnlyAOneLayerWhiteAndColourSecondFile) {
  FileSpec twoLayers = whiteColourLayer(), colourOnly = whiteColourLayer(), otherPlaten = whiteColourLayer();
  twoLayers.layers.push_back(layerOf(true, true, 10, 2));
  // Only the flags change; the layer itself is still built as in the accepted file.
  colourOnly.layerFlags = 0x10;
  otherPlaten.platenHeight = 1200;
  const auto first = write("a", colourFile(1));
  const struct {
    const char* name;
    FileSpec second;
    int code;
  } cases[] = {
      {"two layers", twoLayers, pf::kSecondNotOneLayer},
      {"colour only", colourOnly, pf::kSecondNotWhiteColour},
      {"other platen", otherPlaten, pf::kPlatensDifferMmb},
  };
  for (const auto& c : cases) {
    const auto second = write("b", c.second);
    pf::CStackQop_MMB editor;
    ASSERT_EQ(editor.Open(first.c_str(), second.c_str(), path("scratch").c_str()), 0);
    EXPECT_EQ(editor.Process(pf::kKeepWait, 0), c.code) << c.name;
    editor.Close();
    EXPECT_EQ(pf::StackDataMMB(first.c_str(), second.c_str(), -1, 0, path("out").c_str()), -2800) << c.name;
    EXPECT_FALSE(exists("out"));
  }
}

}  // namespace
