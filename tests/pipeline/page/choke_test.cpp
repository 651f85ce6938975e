// White-underbase choke: the ellipse and its difference lists, the flag ring, and
// the whole choke against a brute-force model on random pages.
#include "pipeline/page/choke.h"
#include "vemra/choke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vemra {
namespace {

TEST(EllipseBitmap, RadiusOneIsAPlusWithItsDifferences) {
  const EllipseBitmap e(1);
  const std::vector<Point2> all{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  EXPECT_EQ(e.Points(), all);
  EXPECT_EQ(e.PointsOfLeftEllipseDifference(), (std::vector<Point2>{{0, -1}, {1, 0}, {0, 1}}));
  EXPECT_EQ(e.PointsOfUpperEllipseDifference(), (std::vector<Point2>{{-1, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(e.PointsOfLeftAndUpperEllipseDifference(), (std::vector<Point2>{{1, 0}, {0, 1}}));
}

TEST(EllipseBitmap, FlatAndTallEllipsesKeepTheirOuterPoints) {
  // rx = 0: one column; the left difference is that whole column.
  const EllipseBitmap tall(0, 2);
  EXPECT_EQ(tall.Points().size(), 5u);
  EXPECT_EQ(tall.PointsOfLeftEllipseDifference().size(), 5u);
  EXPECT_EQ(tall.PointsOfLeftAndUpperEllipseDifference(), (std::vector<Point2>{{0, 2}}));
  // ry = 0: one row; the upper difference is that whole row.
  const EllipseBitmap flat(3, 0);
  EXPECT_EQ(flat.Points().size(), 7u);
  EXPECT_EQ(flat.PointsOfUpperEllipseDifference().size(), 7u);
  EXPECT_EQ(flat.PointsOfLeftEllipseDifference(), (std::vector<Point2>{{3, 0}}));
}

TEST(EllipseBitmap, RowsAreClosedEllipseSpans) {
  // rx = 2, ry = 1: (j-2)^2 * 1 + (i-1)^2 * 4 <= 4.
  const EllipseBitmap e(2, 1);
  const char* rows[] = {"..#..", "#####", "..#.."};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 5; ++j) EXPECT_EQ(e.bit(j, i), rows[i][j] == '#') << j << "," << i;
  }
  EXPECT_EQ(e.PointsOfLeftEllipseDifference(), (std::vector<Point2>{{0, -1}, {2, 0}, {0, 1}}));
}

TEST(CutFlags, RotateMovesRowsUpWithoutCopying) {
  CutFlags flags(3, 5);
  EXPECT_EQ(flags.stride(), 8);
  flags.CopyToBack(7);
  flags.Rotate();
  EXPECT_EQ(flags.physical(0), 1);
  EXPECT_EQ(flags.physical(2), 0);
  EXPECT_EQ(flags.row(1)[0], 7);
  EXPECT_EQ(flags.row(2)[0], 0);
  flags.CopyToBack(9, 1, 3);
  EXPECT_EQ(flags.row(2)[0], 0);
  EXPECT_EQ(flags.row(2)[3], 9);
  EXPECT_EQ(flags.row(2)[4], 0);
}

// A page of white and colour samples; a blank line has no data.
struct Page {
  int width;
  int height;
  std::vector<std::vector<std::uint16_t>> white;
  std::vector<std::vector<std::uint16_t>> colour;  // one colour plane is enough
  std::vector<bool> blank;
};

Page randomPage(std::mt19937& rng, int width, int height) {
  Page page{width, height, {}, {}, {}};
  std::uniform_int_distribution<int> percent(0, 99);
  const int whiteShare = 50 + percent(rng) / 2;  // 50 .. 99 % of the pixels carry white
  for (int y = 0; y < height; ++y) {
    page.blank.push_back(percent(rng) < 4);
    std::vector<std::uint16_t> w(static_cast<std::size_t>(width)), c(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
      w[static_cast<std::size_t>(x)] = percent(rng) < whiteShare ? 4000 : 0;
      c[static_cast<std::size_t>(x)] = percent(rng) < 70 ? 1000 : 0;
    }
    page.white.push_back(std::move(w));
    page.colour.push_back(std::move(c));
  }
  return page;
}

// A pixel loses its white when a pixel without white, a column outside the page,
// or a blank line, a line above the page or a line below it (the page-end flush)
// lies inside its ellipse; with white as a base only where it also has colour.
std::vector<std::vector<std::uint16_t>> modelChoke(const Page& page, int rx, int ry, bool whiteAsBase) {
  auto out = page.white;
  const long long rx2 = rx * rx, ry2 = ry * ry;
  for (int y = 0; y < page.height; ++y) {
    if (page.blank[static_cast<std::size_t>(y)]) continue;
    for (int x = 0; x < page.width; ++x) {
      if (page.white[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 0) continue;
      if (whiteAsBase && page.colour[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 0) continue;
      bool cut = false;
      for (int dy = -ry; dy <= ry && !cut; ++dy) {
        for (int dx = -rx; dx <= rx && !cut; ++dx) {
          if (dx * dx * ry2 + dy * dy * rx2 > rx2 * ry2) continue;
          const int nx = x + dx, ny = y + dy;
          cut = nx < 0 || nx >= page.width || ny < 0 || ny >= page.height ||
                page.blank[static_cast<std::size_t>(ny)] ||
                page.white[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)] == 0;
        }
      }
      if (cut) out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 0;
    }
  }
  return out;
}

// Runs the choke as the page pipeline does: each line in, the line m back cut,
// and m blank lines at page end to flush the rest.
std::vector<std::vector<std::uint16_t>> runChoke(const Page& page, int rx, int ry, bool whiteAsBase) {
  auto choke = CutWhiteOutline2::Create(ChokeSettings{true, rx, ry, whiteAsBase}, page.width);
  auto out = page.white;
  const int m = choke->centreDelay();
  EXPECT_EQ(m, std::max(rx, ry));
  for (int step = 0; step < page.height + m; ++step) {
    const bool inPage = step < page.height;
    choke->addWhite(inPage && !page.blank[static_cast<std::size_t>(step)]
                       ? page.white[static_cast<std::size_t>(step)].data()
                       : nullptr);
    const int y = step - m;
    if (y < 0 || page.blank[static_cast<std::size_t>(y)]) continue;
    ChokeLine line;
    line.white = out[static_cast<std::size_t>(y)].data();
    line.colour[2] = page.colour[static_cast<std::size_t>(y)].data();
    choke->cutWhite(line);
  }
  return out;
}

TEST(CutWhiteOutline2, AgreesWithTheBruteForceModelForEveryRadius) {
  std::mt19937 rng(20261212);
  for (int rx = 0; rx <= 14; ++rx) {
    for (int ry = 0; ry <= 14; ++ry) {
      std::uniform_int_distribution<int> size(1, 48);
      const int width = size(rng), height = size(rng);
      const Page page = randomPage(rng, width, height);
      for (const bool base : {true, false}) {
        ASSERT_EQ(runChoke(page, rx, ry, base), modelChoke(page, rx, ry, base))
            << "rx " << rx << " ry " << ry << " width " << width << " height " << height << " base " << base;
      }
    }
  }
}

TEST(CutWhiteOutline2, AgreesWithTheModelOnWidePagesWithLargeWhiteAreas) {
  std::mt19937 rng(7);
  for (const auto& [rx, ry] : {std::pair{4, 4}, {14, 3}, {2, 11}, {10, 10}}) {
    Page page = randomPage(rng, 200, 90);
    // Solid white blocks with a few holes make long runs of both kinds.
    for (int y = 10; y < 80; ++y) {
      for (int x = 30; x < 170; ++x) page.white[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 4000;
    }
    page.white[40][100] = 0;
    page.white[41][101] = 0;
    ASSERT_EQ(runChoke(page, rx, ry, true), modelChoke(page, rx, ry, true)) << rx << "," << ry;
  }
}

TEST(CutWhiteOutline2, RadiusOneCutsOnlyTheDirectNeighbour) {
  // Five lines of white under colour with one pixel without white in the middle.
  Page page{9, 5, {}, {}, std::vector<bool>(5, false)};
  for (int y = 0; y < 5; ++y) {
    page.white.emplace_back(9, 4000);
    page.colour.emplace_back(9, 1000);
  }
  page.white[2][4] = 0;
  const auto out = runChoke(page, 1, 1, true);
  EXPECT_EQ(out[2][3], 0);
  EXPECT_EQ(out[2][5], 0);
  EXPECT_EQ(out[1][4], 0);
  EXPECT_EQ(out[2][2], 4000);  // two pixels away keeps it
  EXPECT_EQ(out[2][6], 4000);
  EXPECT_EQ(out[1][3], 4000);  // the diagonal lies outside a radius-1 circle
  EXPECT_EQ(out[0][4], 0);     // first line of the page
  EXPECT_EQ(out[2][0], 0);     // page edge
}

TEST(CutWhiteOutline2, WhiteWithoutColourStaysOnlyAsABase) {
  Page page{6, 3, {}, {}, std::vector<bool>(3, false)};
  for (int y = 0; y < 3; ++y) {
    page.white.emplace_back(6, 4000);
    page.colour.emplace_back(6, 0);
  }
  EXPECT_EQ(runChoke(page, 2, 2, true), page.white);
  const auto cut = runChoke(page, 2, 2, false);
  for (const auto& row : cut) EXPECT_EQ(row, std::vector<std::uint16_t>(6, 0));
}

TEST(CutWhiteOutline2, NullChokeWithoutRadiusOrWhite) {
  std::vector<std::uint16_t> white(4, 4000), colour(4, 1000);
  for (const ChokeSettings settings : {ChokeSettings{true, 0, 0, true}, ChokeSettings{false, 4, 4, true}}) {
    auto choke = CutWhiteOutline2::Create(settings, 4);
    EXPECT_EQ(choke->centreDelay(), 0);
    choke->addWhite(nullptr);
    ChokeLine line{white.data(), {colour.data(), nullptr, nullptr, nullptr}};
    choke->cutWhite(line);
    EXPECT_EQ(white, std::vector<std::uint16_t>(4, 4000));
  }
  EXPECT_THROW(CutWhiteOutline2::Create(ChokeSettings{true, -1, 2, true}, 4), std::invalid_argument);
  EXPECT_THROW(CutWhiteOutline2::Create(ChokeSettings{true, 2, 1000, true}, 4), std::invalid_argument);
}

}  // namespace
}  // namespace vemra

namespace vemra {
namespace {

WHITEDATA_TYPE whiteData(int rx, int ry) {
  WHITEDATA_TYPE data{};
  data.whiteOn = 1;
  data.whiteType = 2;
  data.xRadius = rx;
  data.yRadius = ry;
  data.whiteAsBase = 1;
  return data;
}

TEST(OlderChokeInterface, CutsTheLineEnteredTheLargerRadiusEarlier) {
  constexpr int kWidth = 8, kLines = 6;
  int32_t err = 1;
  void* block = OpenQOCutWhiteOutlineParam(whiteData(1, 2), kWidth, &err);
  ASSERT_NE(block, reinterpret_cast<void*>(-1));
  EXPECT_EQ(err, 0);
  _LINE_ORDERING_DATA* lines = QOAlloc_N_LineOrderingData(kLines, kWidth, 5, 1);
  for (int y = 0; y < kLines; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      lines[y].pData16[0][x] = 100;
      lines[y].pData16[4][x] = 4000;
    }
  }
  lines[3].pData16[4][4] = 0;
  std::vector<std::vector<std::uint16_t>> white;
  for (int step = 0; step < kLines + 2; ++step) {
    EXPECT_EQ(SetWhiteData(block, step < kLines ? &lines[step] : nullptr), 0);
    if (step >= 2) {
      EXPECT_EQ(CutWhiteOutline(block, &lines[step - 2], 0), 0);
    }
  }
  // Lines 0-1 (above the page within ry) and 4-5 (page end) lose everything;
  // the pixel without white cuts two lines up and down and one pixel across.
  for (int y : {0, 1, 4, 5}) EXPECT_EQ(lines[y].pData16[4][4], 0) << y;
  EXPECT_EQ(lines[2].pData16[4][3], 4000);
  EXPECT_EQ(lines[2].pData16[4][4], 0);
  EXPECT_EQ(lines[3].pData16[4][5], 0);
  EXPECT_EQ(lines[3].pData16[4][6], 4000);
  EXPECT_EQ(lines[3].pData16[4][0], 0);  // page edge
  EXPECT_EQ(lines[3].pData16[0][4], 100);  // colour is never touched
  QOFree_N_LineOrderingData(lines, kLines);
  EXPECT_EQ(CloseQOCutWhiteOutlineParam(block), 0);
}

TEST(OlderChokeInterface, RefusesMissingBlocksAndImpossibleRadii) {
  int32_t err = 0;
  EXPECT_EQ(OpenQOCutWhiteOutlineParam(whiteData(-1, 0), 10, &err), reinterpret_cast<void*>(-1));
  EXPECT_EQ(err, -306);
  void* failed = reinterpret_cast<void*>(-1);
  EXPECT_EQ(CloseQOCutWhiteOutlineParam(nullptr), -302);
  EXPECT_EQ(CloseQOCutWhiteOutlineParam(failed), -302);
  EXPECT_EQ(SetWhiteData(failed, nullptr), -303);
  EXPECT_EQ(CutWhiteOutline(nullptr, nullptr, 0), -305);
  // White off: every call does nothing and succeeds.
  WHITEDATA_TYPE off = whiteData(4, 4);
  off.whiteOn = 0;
  void* block = OpenQOCutWhiteOutlineParam(off, 10, &err);
  EXPECT_EQ(SetWhiteData(block, nullptr), 0);
  EXPECT_EQ(CutWhiteOutline(block, nullptr, 0), 0);
  EXPECT_EQ(CloseQOCutWhiteOutlineParam(block), 0);
}

}  // namespace
}  // namespace vemra
