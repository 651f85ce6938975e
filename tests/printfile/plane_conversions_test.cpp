// The plane conversions: colour raster records renamed to the alternative or
// special-ink planes with their bodies unchanged, and the dot counts of the
// special-ink planes moved into one special-ink record.
#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/plane_conversions.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// A colour layer printing all four colour planes on each line.
FileSpec fourPlaneFile(int layers = 1) {
  FileSpec spec;
  for (int l = 0; l < layers; ++l) {
    LayerSpec layer;
    layer.start = graphicStart(true, false);
    for (int line = 0; line < 3; ++line) {
      // Black, yellow, cyan and magenta in opcode order, so three lines give twelve raster records
      // a layer.
      for (int op : {0x57, 0x58, 0x59, 0x5A}) {
        const auto seed = static_cast<std::uint8_t>(op + l + line);
        layer.bands.push_back(bands(op, static_cast<std::uint16_t>(l * 10 + line), 1, op == 0x58 ? 0 : 1, seed)[0]);
      }
    }
    spec.layers.push_back(layer);
  }
  std::array<std::array<std::uint32_t, 3>, 8> counts{};
  counts[0] = {9, 9, 9};
  // Each colour has its own count, so a count found in the special-ink record tells which plane it
  // came from.
  counts[4] = {1000000, 0, 0};  // black
  counts[5] = {5, 0, 0};        // magenta
  counts[6] = {6, 0, 0};        // cyan
  counts[7] = {7, 0, 0};        // yellow
  spec.dotCounts = dotCountBody(counts, 20, 40);
  // A special-ink record for channel 13 is there from the start: the conversion to channels 11 and
  // 12 has to replace it, not add a second one beside it.
  spec.specialDotCounts = specialDotCountBody(13, {1, 1, 1}, 0, {}, 0, 0);
  return spec;
}

using PlaneConversions = EditFolder;

TEST_F(PlaneConversions, ColourPlanesBecomeTheAlternativePlanesInTheirOrder) {
  const auto in = write("in", fourPlaneFile(2));
  ASSERT_GE(convert<pf::CConvOCUA>(in, path("out")), 0);
  const auto before = rastersOf(checked("in")), after = rastersOf(checked("out"));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Both families keep the same ink order, so one shift of 0x3C fits all four: 0x57 becomes 0x93
    // and 0x5A becomes 0x96.
    EXPECT_EQ(after[i].first, before[i].first - 0x57 + 0x93);
    EXPECT_EQ(after[i].second, before[i].second) << "raster bodies stay as they are";
  }
  const auto out = checked("out");
  for (const auto& layer : out.layers) {
    // Byte 15 marks the plane family, 1 here and 2 for special inks, while the colour flag in byte
    // 0 is cleared.
    EXPECT_EQ(layer.start[0], 0);
    EXPECT_EQ(layer.start[15], 1);
  }
}

TEST_F(PlaneConversions, ModeZeroMakesBlackAndYellowSpecialInksAndDropsCyanAndMagenta) {
  const auto in = write("in", fourPlaneFile());
  ASSERT_GE(convert<pf::CConvSpecial>(in, path("out"), 0), 0);
  const auto before = rastersOf(checked("in"));
  const auto out = checked("out");
  const auto after = rastersOf(out);
  std::vector<Raster> expected;
  // Built from the input in stream order, with nothing for 0x59 and 0x5A, so the comparison
  // catches a kept cyan or magenta record, a changed body and a changed order alike.
  for (const auto& [code, body] : before) {
    if (code == 0x57) expected.emplace_back(0xAB, body);
    if (code == 0x58) expected.emplace_back(0xAC, body);
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(out.start[7], 0x50);
  EXPECT_EQ(out.layers[0].start[0], 0);
  EXPECT_EQ(out.layers[0].start[15], 2);
  const auto& dots = out.find(0x53)->body;
  // Entries are 16 bytes with the first count at offset 4, so black's sits at 68. The dropped cyan
  // and magenta lose their counts as well as the two moved inks.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(checker_detail::be(dots, 16 * i + 4, 4), 0u) << i;
  EXPECT_EQ(checker_detail::be(dots, 4, 4), 9u) << "white counts stay";
  EXPECT_EQ(checker_detail::be(dots, 132, 4), 0u);
  // Exactly one special-ink record, right after the dot counts.
  ASSERT_EQ(out.footer.size(), 3u);
  EXPECT_EQ(out.footer[1].code, 0x53);
  EXPECT_EQ(out.footer[2].code, 0xA6);
  const auto& special = out.footer[2].body;
  EXPECT_EQ(special[0], 11);
  EXPECT_EQ(checker_detail::be(special, 4, 4), 1000000u);
  EXPECT_EQ(special[16], 12);
  EXPECT_EQ(checker_detail::be(special, 20, 4), 7u);
  EXPECT_EQ(checker_detail::be(special, 36, 4), 8u);
}

TEST_F(PlaneConversions, ModeOneMakesBlackAndCyanSpecialInksAndKeepsTheOthers) {
  const auto in = write("in", fourPlaneFile());
  ASSERT_GE(convert<pf::CConvSpecial>(in, path("out"), 1), 0);
  const auto out = checked("out");
  std::vector<int> codes;
  for (const auto& [code, body] : rastersOf(out)) codes.push_back(code);
  std::vector<int> expected;
  // Records are renamed where they stand: yellow 0x58 stays between the former black and cyan, and
  // magenta 0x5A still ends the line.
  for (int line = 0; line < 3; ++line) expected.insert(expected.end(), {0xAB, 0x58, 0xAC, 0x5A});
  EXPECT_EQ(codes, expected);
  const auto& special = out.find(0xA6)->body;
  EXPECT_EQ(special[16], 12);
  // Channel 12 now carries cyan's 6, where mode 0 puts yellow's 7.
  EXPECT_EQ(checker_detail::be(special, 20, 4), 6u);
}

TEST_F(PlaneConversions, AModeOutsideZeroAndOneIsRefused) {
  EXPECT_EQ(convert<pf::CConvSpecial>(write("in", fourPlaneFile()), path("out"), 2), pf::kArgumentOutside);
}

}  // namespace
