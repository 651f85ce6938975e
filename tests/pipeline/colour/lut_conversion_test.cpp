// LUT files and tetrahedral interpolation: header and size checks, the exact
// node for input 255, interpolation inside the last cell, and weights that sum
// to their divisor.
#include "pipeline/colour/lut_conversion.h"

#include <gtest/gtest.h>

#include "table_files.h"

namespace vemra::pipeline {
namespace {

using testing::header;
using testing::putLe16;
using testing::TempFolder;

// Checks how colour tables are loaded and how colours between their nodes are worked out. Table
// files are built in memory by lutFile, written to a temporary folder and opened, either damaged
// to provoke an error code or whole to serve the interpolation fixture. Two further tests build
// tables straight from node arrays: one compares the interpolation with a weighted sum computed
// here from tetraWeight, the other checks which samples the line converters write.
constexpr char kLutFileMagic[] = "Quolte LUT File";

// Node values as a function of the node indexes: K = 16 i, Y = 16 j, C = 16 k, M = i + j + k, W = 100.
std::vector<std::uint8_t> lutFile(std::uint32_t kind, std::size_t channels) {
  // Kind 2 goes with four channels and kind 3 with five, the fifth being white. Node data starts
  // at byte 116, so a four-channel file has 116 + 4913 * 4 * 2 = 39420 bytes.
  auto b = header(kLutFileMagic, 16, kind, 16);
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k) {
        // The first four values are linear in the indexes, so results between nodes can be
        // predicted, and the constant white shows whether the weights add up to their divisor.
        const std::uint16_t v[5] = {static_cast<std::uint16_t>(16 * i), static_cast<std::uint16_t>(16 * j),
                                    static_cast<std::uint16_t>(16 * k), static_cast<std::uint16_t>(i + j + k), 100};
        for (std::size_t c = 0; c < channels; ++c) putLe16(b, v[c]);
      }
  return b;
}

TEST(LutFile, CorruptOrShortFilesGiveTheirCodes) {
  TempFolder dir("vemra-lut");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool white;
    int code;
  };
  auto shortData = lutFile(2, 4);
  // One missing byte is enough for the file to be refused.
  shortData.pop_back();
  auto badMagic = lutFile(2, 4);
  badMagic[15] = 'x';  // the zero byte after the magic is part of it
  auto badDepth = lutFile(2, 4);
  // Byte 36 is the low byte of the depth, which lutFile sets to 16.
  badDepth[36] = 8;
  const Case cases[] = {
      {"short data", shortData, false, kLutShortData},
      {"header only", header(kLutFileMagic, 16, 2, 16), false, kLutShortData},
      {"short header", std::vector<std::uint8_t>(100, 0), false, kLutBadHeader},
      {"magic", badMagic, false, kLutBadHeader},
      {"kind 2 for white", lutFile(2, 4), true, kLutBadHeader},
      {"kind 3 without white", lutFile(3, 5), false, kLutBadHeader},
      {"kind 1", lutFile(1, 4), false, kLutBadHeader},
      {"depth 8", badDepth, false, kLutBadHeader},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a code left by the one before cannot pass for this one.
    int error = 0;
    EXPECT_EQ(OpenQOLutParam_OutCMYKW(dir.write("t.qol", c.bytes), c.white, false, &error), nullptr) << c.what;
    EXPECT_EQ(error, c.code) << c.what;
  }
  int error = 0;
  EXPECT_EQ(OpenQOLutParam_OutCMYKW(dir.file("missing.qol"), false, false, &error), nullptr);
  EXPECT_EQ(error, kLutOpenFailed);
}

TEST(LutFile, NodeValuesPastFullScaleAreHeldThere) {
  TempFolder dir("vemra-lut");
  auto b = lutFile(2, 4);
  b[116] = 0xFF, b[117] = 0xFF;  // node 0, K
  int error = 0;
  auto lut = OpenQOLutParam_OutCMYKW(dir.write("t.qol", b), false, false, &error);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->nodes[0], kLutFullScale);
}

class LutInterpolation : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    // Kind 3 is accepted only when white is asked for, so the file and the true argument belong
    // together.
    lut_ = OpenQOLutParam_OutCMYKW(dir_.write("t.qol", lutFile(3, 5)), true, false, &error);
    ASSERT_NE(lut_, nullptr) << error;
  }
  std::array<std::uint16_t, 5> at(int r, int g, int b) {
    std::array<std::uint16_t, 5> out{};
    RGB8ToCMYK16_Sankaku(*lut_, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b), out.data());
    return out;
  }
  TempFolder dir_{"vemra-lut"};
  LutHandle lut_;
};

TEST_F(LutInterpolation, InputsOnNodesGiveTheNodeExactly) {
  EXPECT_EQ(at(0, 0, 0), (std::array<std::uint16_t, 5>{0, 0, 0, 0, 100}));
  EXPECT_EQ(at(32, 128, 240), (std::array<std::uint16_t, 5>{32, 128, 240, 2 + 8 + 15, 100}));
  // 255 is node 16 on every axis, not node 15 plus fifteen sixteenths.
  EXPECT_EQ(at(255, 255, 255), (std::array<std::uint16_t, 5>{256, 256, 256, 48, 100}));
  // Red 255 gives node 16 and blue 16 gives node 1, so M is 16 + 0 + 1 = 17.
  EXPECT_EQ(at(255, 0, 16), (std::array<std::uint16_t, 5>{256, 0, 16, 17, 100}));
}

TEST_F(LutInterpolation, TheLastCellInterpolatesBetweenNodes15And16) {
  // Input 254 lies 14 sixteenths into the cell, so K is 240 + 14 = 254 or one less, while 255
  // jumps to the node value 256.
  for (int v = 240; v <= 254; ++v) {
    const auto out = at(v, 0, 0);
    // K rises linearly from node 15 (240) to node 16 (256); the integer
    // division may take one off.
    EXPECT_GE(out[0], v - 1) << v;
    EXPECT_LE(out[0], v) << v;
    EXPECT_GE(out[3], 15) << v;  // M = i + j + k: 15 at node 15, 16 at node 16
    EXPECT_LE(out[3], 16) << v;
  }
}

TEST(TetraWeights, EveryEntrySumsToItsDivisorAndPicksOneTetrahedron) {
  for (int pr = 0; pr <= 16; ++pr)
    for (int pg = 0; pg <= 16; ++pg)
      for (int pb = 0; pb <= 16; ++pb) {
        const TetraWeight& t = tetraWeight(pr, pg, pb);
        std::int32_t sum = 0, used = 0;
        for (std::int32_t w : t.w) {
          EXPECT_GE(w, 0);
          sum += w;
          used += w > 0;
        }
        EXPECT_EQ(sum, t.divisor);
        // The divisor may differ slightly from entry to entry, so a sum must be divided by the
        // divisor of its own entry.
        EXPECT_NEAR(t.divisor, 43690, 3);
        EXPECT_LE(used, 4);  // at most the four corners of one tetrahedron
      }
  // Position 16 on every axis puts all weight on the far corner.
  EXPECT_EQ(tetraWeight(16, 16, 16).w[7], tetraWeight(16, 16, 16).divisor);
}

TEST(LutConversion, InterpolationEqualsTheWeightedSumOverItsDivisor) {
  std::vector<std::uint16_t> nodes[5];
  const std::uint16_t* arrays[5];
  std::uint32_t seed = 7;
  for (int c = 0; c < 5; ++c) {
    nodes[c].resize(kLutNodeCount);
    // The fixed seed makes each run use the same nodes. The upper 16 bits of the generator are
    // taken, and the remainder keeps values within 0 to 4080.
    for (auto& v : nodes[c]) v = static_cast<std::uint16_t>((seed = seed * 214013 + 2531011) >> 16) % 4081;
    arrays[c] = nodes[c].data();
  }
  int error = 0;
  auto lut = OpenQOLutParam_RGB8toCMYK16(arrays, true, &error);
  ASSERT_NE(lut, nullptr);
  auto axis = [](int v, int& node, int& pos) {
    // Input 255 keeps node 15 as its base with position 16, so base plus one never passes node 16,
    // the last one. Input 200 gives node 12, position 8.
    node = v == 255 ? 15 : v / 16;
    pos = v == 255 ? 16 : v % 16;
  };
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 214013 + 2531011;
    const int r = (seed >> 8) & 255, g = (seed >> 16) & 255, b = (seed >> 24) & 255;
    int nr, pr, ng, pg, nb, pb;
    axis(r, nr, pr);
    axis(g, ng, pg);
    axis(b, nb, pb);
    const TetraWeight& t = tetraWeight(pr, pg, pb);
    // Corners base, +G, +B, +G+B, +R, +R+G, +R+B, +R+G+B.
    const int dr[8] = {0, 0, 0, 0, 1, 1, 1, 1}, dg[8] = {0, 1, 0, 1, 0, 1, 0, 1}, db[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::uint16_t out[5];
    RGB8ToCMYK16_Sankaku(*lut, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b), out);
    for (int c = 0; c < 5; ++c) {
      // Nodes are stored with red slowest and blue fastest, at (r * 17 + g) * 17 + b: node (1, 0,
      // 2) is entry 291.
      std::int64_t sum = 0;
      for (int k = 0; k < 8; ++k)
        if (t.w[k]) sum += std::int64_t{t.w[k]} * nodes[c][((nr + dr[k]) * 17 + ng + dg[k]) * 17 + nb + db[k]];
      // The match must be exact, so both sides have to drop the remainder in the same way.
      ASSERT_EQ(out[c], sum / t.divisor) << r << "," << g << "," << b << " channel " << c;
    }
  }
}

TEST(LutConversion, LinesReuseResultsAndWriteFromStart) {
  std::vector<std::uint16_t> nodes[5];
  const std::uint16_t* arrays[5];
  for (int c = 0; c < 5; ++c) {
    nodes[c].assign(kLutNodeCount, static_cast<std::uint16_t>(100 * (c + 1)));
    arrays[c] = nodes[c].data();
  }
  int error = 0;
  auto lut = OpenQOLutParam_RGB8toCMYK16(arrays, true, &error);
  ASSERT_NE(lut, nullptr);
  EXPECT_TRUE(lut->generated);
  std::vector<std::uint16_t> planes[5];
  std::uint16_t* ptr[5];
  for (int c = 0; c < 5; ++c) {
    // The 7s mark untouched samples: three pixels written from index 2 leave 0, 1 and 5 as they
    // were.
    planes[c].assign(6, 7);
    ptr[c] = planes[c].data();
  }
  // The first two pixels are equal, so the second can take over the result of the first.
  const std::uint8_t rgb[] = {1, 2, 3, 1, 2, 3, 200, 100, 50};
  ASSERT_EQ(QOLutRGB8toCMYKW16(lut.get(), rgb, ptr, 3, 2), 0);
  EXPECT_EQ(planes[4], (std::vector<std::uint16_t>{7, 7, 500, 500, 500, 7}));
  // Only plane 0 is written here, so plane 1 still holds its 7 at index 0.
  ASSERT_EQ(QOLutRGB8toK16(lut.get(), rgb, ptr, 1, 0), 0);
  EXPECT_EQ(planes[0][0], 100);
  EXPECT_EQ(planes[1][0], 7);
  EXPECT_EQ(QOLutRGB8toCMYK16(nullptr, rgb, ptr, 1, 0), kLutConvertNull);
  EXPECT_EQ(CloseQOLutParam(lut), 0);
  // The first close empties the handle, so a second one reports null.
  EXPECT_EQ(CloseQOLutParam(lut), kLutCloseNull);
}

}  // namespace
}  // namespace vemra::pipeline
