// Whole pages through the halftoning handle, for every halftoning type at 600
// and 1200 dpi and the vertical resolution codes 0, 3 and 4, driven the way
// the page pipeline drives it: the three plane groups over a band, one or two
// output lines per input line, on worker threads or one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "halftoning_fixture.h"
#include "pipeline/halftone/halftoning.h"
#include "pipeline/stream/line_records.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

using testing::driverFolderWithTables;
using testing::fnv1a;
using testing::levelAt;

constexpr int kPageWidth = 203;  // a platen width is never a multiple of 8
constexpr int kLines = 96;

// Output lines for input line i under a vertical resolution code.
int outputLinesFor(int verticalCode, int i) {
  if (verticalCode == 0) return 1;
  if (verticalCode == 4) return i % 2 == 0 ? 1 : 2;
  return 2;
}

int outputLineCount(int verticalCode) {
  int n = 0;
  for (int i = 0; i < kLines; ++i) n += outputLinesFor(verticalCode, i);
  return n;
}

struct Page {
  int type;
  int horizontal;
  int vertical;
};

class HalftonePage : public ::testing::TestWithParam<std::tuple<int, int, int>> {
 protected:
  static void SetUpTestSuite() { driverFolderWithTables(); }
  static void TearDownTestSuite() { testing::restoreDriverFolder(); }

  Page page() const { return {std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam())}; }

  // A handle for a job with one layer printing colour and white.
  static void* open(const Page& p) {
    LAYER_INFO layer{1, 4, -1, 0, 1, 0};
    int err = 0;
    void* h = OpenQOBinarizationParam(static_cast<BINARIZATION_TYPE>(p.type), RESOLUTION{p.horizontal, p.vertical}, 0,
                                      kPageWidth, 1, 0, 0, nullptr, 1, &layer, &err);
    EXPECT_EQ(err, 0);
    return h;
  }

  static int rowBytes(const Page& p) {
    int bytes = (kPageWidth + 7) / 8;
    if (p.type == 3 || p.type == 4 || p.type == 5) bytes *= 2;
    if (p.horizontal == 3) bytes *= 2;
    return bytes;
  }

  // Halftones a page of `image(x, y, plane)` through the three groups and
  // returns every output byte, lines in order, planes in order.
  static std::vector<std::uint8_t> halftone(const Page& p, const std::function<std::uint16_t(int, int, int)>& image,
                                            bool threads, void* handle = nullptr) {
    void* h = handle ? handle : open(p);
    LineRecords in(kLines, kPageWidth, 5, true);
    const int outLines = outputLineCount(p.vertical);
    LineRecords out(outLines, rowBytes(p), 5, false);
    for (int y = 0; y < kLines; ++y) {
      for (int plane = 0; plane < 5; ++plane) {
        for (int x = 0; x < kPageWidth; ++x) in[y].pData16[plane][x] = image(x, y, plane);
      }
    }
    const auto group = [&](int32_t (*fn)(void*, _LINE_ORDERING_DATA*, _LINE_ORDERING_DATA*, int)) {
      int q = 0, counter = 0;
      for (int i = 0; i < kLines; ++i) {
        for (int k = 0; k < outputLinesFor(p.vertical, i); ++k) {
          EXPECT_EQ(fn(h, &in[i], &out[q++], counter++), 0);
        }
      }
    };
    if (threads) {
      std::jthread first(group, QOBinarization_KY);
      std::jthread second(group, QOBinarization_CM);
      group(QOBinarization_W);
    } else {
      group(QOBinarization_KY);
      group(QOBinarization_CM);
      group(QOBinarization_W);
    }
    std::vector<std::uint8_t> bytes;
    for (int q = 0; q < outLines; ++q) {
      for (int plane = 0; plane < 5; ++plane) {
        bytes.insert(bytes.end(), out[q].pData[plane], out[q].pData[plane] + rowBytes(p));
      }
    }
    if (!handle) {
      EXPECT_EQ(CloseQOBinarizationParam(h), 0);
    }
    return bytes;
  }

  static int bitsPerPixel(const Page& p, int plane) {
    if (p.type == 3 || p.type == 4) return 2;
    if (p.type == 5) return plane == 4 ? 1 : 2;
    return 1;
  }
  static int outputPixels(const Page& p) { return p.horizontal == 3 ? kPageWidth * 2 : kPageWidth; }

  // Mean ink of every output pixel of every plane, 0 (none) to 1 (largest dot
  // everywhere), and the number of pixels without a dot.
  static std::pair<double, long> inkOf(const Page& p, const std::vector<std::uint8_t>& bytes) {
    const int rb = rowBytes(p);
    double ink = 0;
    long empty = 0, pixels = 0;
    for (std::size_t at = 0; at < bytes.size(); at += rb) {
      const int plane = static_cast<int>((at / rb) % 5);
      const int bpp = bitsPerPixel(p, plane);
      const std::span<const std::uint8_t> row(bytes.data() + at, rb);
      for (int i = 0; i < outputPixels(p); ++i) {
        const int level = levelAt(row, bpp, i);
        ink += static_cast<double>(level) / ((1 << bpp) - 1);
        empty += level == 0;
        ++pixels;
      }
    }
    return {ink / static_cast<double>(pixels), empty};
  }
};

// A fixed test image: gradients, a hard edge and a blank stripe, different per plane.
std::uint16_t testImage(int x, int y, int plane) {
  if (y % 11 == 5) return 0;
  const int v = (x * 331 + y * 977 + plane * 4099) % 0xFF01;
  return static_cast<std::uint16_t>(x > 150 && plane == 2 ? 0xFF00 : v);
}

TEST_P(HalftonePage, FullInputPrintsEveryDotAndZeroInputNone) {
  const Page p = page();
  const auto full = halftone(p, [](int, int, int) { return std::uint16_t{0xFF00}; }, false);
  EXPECT_EQ(inkOf(p, full).second, 0);
  const auto zero = halftone(p, [](int, int, int) { return std::uint16_t{0}; }, false);
  EXPECT_EQ(inkOf(p, zero).first, 0.0);
  // Samples above full ink print as full ink and read no table past its end.
  const auto over = halftone(p, [](int, int, int) { return std::uint16_t{0xFFFF}; }, false);
  EXPECT_EQ(over, full);
}

TEST_P(HalftonePage, FlatInputGivesItsDensityWithinOnePercent) {
  const Page p = page();
  // Direct quantisation has no error to carry: only its four levels print exactly.
  const std::vector<std::uint16_t> values =
      p.type == Case_BH13v4 ? std::vector<std::uint16_t>{0x5500, 0xAA00}
                            : std::vector<std::uint16_t>{0x0800, 0x4000, 0x8000, 0xC000};
  for (std::uint16_t v : values) {
    const auto bytes = halftone(p, [v](int, int, int) { return v; }, false);
    EXPECT_NEAR(inkOf(p, bytes).first, v / 65280.0, 0.01) << "value " << v;
  }
}

TEST_P(HalftonePage, GroupsOnWorkerThreadsEqualGroupsInTurnAndRunsRepeat) {
  const Page p = page();
  const auto inTurn = halftone(p, testImage, false);
  EXPECT_EQ(halftone(p, testImage, true), inTurn);
  EXPECT_EQ(halftone(p, testImage, false), inTurn);
}

TEST_P(HalftonePage, TwoJobsAtOnceInOneProcessGiveTheBytesOfOneAlone) {
  const Page p = page();
  const auto alone = halftone(p, testImage, false);
  std::vector<std::uint8_t> a, b;
  {
    std::jthread first([&] { a = halftone(p, testImage, true); });
    std::jthread second([&] { b = halftone(p, testImage, true); });
  }
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

// Output of the fixed test image, pinned per type, horizontal and vertical code.
struct Golden {
  int type, horizontal, vertical;
  std::uint64_t hash;
};
constexpr Golden kGolden[] = {
#include "halftoning_page_golden.inc"
};

TEST_P(HalftonePage, FixedImageGivesPinnedBytes) {
  const Page p = page();
  const auto hash = fnv1a(halftone(p, testImage, false));
  for (const auto& g : kGolden) {
    if (g.type == p.type && g.horizontal == p.horizontal && g.vertical == p.vertical) {
      EXPECT_EQ(hash, g.hash) << std::hex << hash;
      return;
    }
  }
  ADD_FAILURE() << "no golden hash; got {" << p.type << ", " << p.horizontal << ", " << p.vertical << ", 0x"
                << std::hex << hash << "ull},";
}

INSTANTIATE_TEST_SUITE_P(EveryType, HalftonePage,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Values(0, 3),
                                            ::testing::Values(0, 3, 4)),
                         [](const auto& info) {
                           return "Type" + std::to_string(std::get<0>(info.param)) + "_H" +
                                  std::to_string(std::get<1>(info.param)) + "_V" +
                                  std::to_string(std::get<2>(info.param));
                         });

}  // namespace
}  // namespace vemra::pipeline
