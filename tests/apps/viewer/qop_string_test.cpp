// The print-file model over print files made by our own pipeline: the
// classification and the settings table per kind of job, the formatted
// settings, the preview over a red garment, and the bitmap conversion.
#include "apps/viewer/qop_string.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <map>

#include "apps/viewer/settings_rows.h"
#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

using testing::Kind;

class ModelFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder("model");
    for (Kind k : {Kind::WhiteColour, Kind::WhiteOnly, Kind::ColourOnly, Kind::BlackOnly, Kind::Film})
      paths_[k] = testing::writePrintFile(k, folder_->path(), std::string(testing::kindName(k)) + ".qovm");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::unique_ptr<QopString> load(Kind k) {
    auto model = std::make_unique<QopString>(paths_[k].string(), testing::viewerStrings());
    EXPECT_EQ(model->loadData(), 0) << testing::kindName(k);
    return model;
  }
  static inline testing::TempFolder* folder_ = nullptr;
  static inline std::map<Kind, std::filesystem::path> paths_;
};

TEST_F(ModelFiles, EachKindOfJobIsClassifiedAndListsItsRows) {
  struct Case {
    Kind kind;
    bool white, colour, whiteColour, blackOnly, film;
    int rows;
    const char* inkSet;
    std::uint32_t garment;
  };
  const Case cases[] = {
      {Kind::WhiteColour, true, true, true, false, false, 35, "White and colour", 0x000000},
      {Kind::Film, true, true, true, false, true, 36, "White and colour", 0x000000},
      {Kind::WhiteOnly, true, false, false, false, false, 28, "White only", 0x000000},
      {Kind::ColourOnly, false, true, false, false, false, 22, "Colour only", 0xFFFFFF},
      {Kind::BlackOnly, false, true, false, true, false, 19, "Black only", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::kindName(c.kind));
    const auto model = load(c.kind);
    EXPECT_EQ(model->useWhiteInk(), c.white);
    EXPECT_EQ(model->useColorInk(), c.colour);
    EXPECT_EQ(model->isWhiteColor(), c.whiteColour);
    EXPECT_EQ(model->isBlackOnly(), c.blackOnly);
    EXPECT_EQ(model->isFilm(), c.film);
    EXPECT_EQ(QopSource(*model).numberOfRows(), c.rows);
    EXPECT_EQ(model->InkSet(), c.inkSet);
    EXPECT_EQ(model->getColorUnder(), c.garment);
    EXPECT_EQ(model->platenX(), 2);
    EXPECT_EQ(model->platenY(), 2);
    EXPECT_GT(model->inkCount(), 0);
    EXPECT_EQ(model->JobName(), testing::kindName(c.kind));
    // White only: no colour settings apply.
    EXPECT_EQ(model->ColorVolume() == "-", !c.colour);
    EXPECT_EQ(model->ColorInk() == "-", !c.colour);
    // Layers: one entry per layer and the total one.
    const auto layers = model->getLayer();
    EXPECT_EQ(static_cast<int>(layers.size()), model->reader().GetLayerCount() + 1);
    if (c.whiteColour) {
      EXPECT_EQ(layers.back() & 0x0F, 3);
    }
  }
}

// Every cell written out: the job's settings (testJobOption: the 7 x 8 platen,
// highlight 1, mask 2, minimum white 4, material black off, ...), its time
// stamp set to 1700000000 (14 November 2023, 22:13:20 UTC) and read in UTC,
// and what the file's print-time base, white maximum and ink estimates give.
TEST_F(ModelFiles, TheSettingsTableOfAWhiteAndColourJob) {
  const auto path = testing::writePrintFile(Kind::WhiteColour, folder_->path(), "stamped.qovm");
  ASSERT_TRUE(testing::setJobTime(path, 1700000000));
  const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  QopString model(path.string(), testing::viewerStrings());
  ASSERT_EQ(model.loadData(), 0);
  if (zone.empty()) ::unsetenv("TZ");
  else ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  const QopSource source(model);
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < source.numberOfRows(); ++r) rows.emplace_back(source.objectValue(0, r), source.objectValue(1, r));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Job name:", "white and colour"},
      {"Date:", "14/11/2023 22:13"},
      {"Platen:", "7 x 8"},
      {"Platen height:", "Not specified"},
      {"Print method:", "Garment"},
      {"White mode:", "Standard"},
      {"Resolution:", "1200 x 1200 dpi"},
      {"Ink:", "White and colour"},
      {"Highlight:", "1"},
      {"Mask:", "2"},
      {"Print time:", "about 2"},
      {"White ink volume:", "350%"},
      {"Divide:", "Off"},
      {"Span (s):", "-"},
      {"Pause:", "Off"},
      {"Span (s):", "-"},
      {"Use black ink:", "Off"},
      {"Multiple passes:", "Off"},
      {"", ""},
      {"Transparent colour:", "Off"},
      {"Tolerance:", "-"},
      {"Minimum white:", "4"},
      {"Choke:", "2"},
      {"Saturation:", "12"},
      {"Brightness:", "25"},
      {"Contrast:", "30"},
      {"Cyan balance:", "2"},
      {"Magenta balance:", "-3"},
      {"Yellow balance:", "4"},
      {"Black balance:", "-1"},
      {"Unidirectional:", "On"},
      {"", ""},
      {"Colour ink:", "0.08 cc"},
      {"White ink:", "0.29 cc"},
      {"Copies:", "3 copies"},
  };
  EXPECT_EQ(rows, expected);
  // The 18th row (17 from 0) is the multi-pass row, then the empty one; past the end nothing.
  EXPECT_EQ(source.objectValue(0, 17), "Multiple passes:");
  EXPECT_EQ(source.objectValue(5, 17), "Off");
  EXPECT_EQ(source.objectValue(0, 35), "");
  EXPECT_EQ(source.objectValue(1, -1), "");
}

TEST_F(ModelFiles, ColourOnlyAndBlackOnlyListTheirOwnRows) {
  const auto colour = load(Kind::ColourOnly);
  const QopSource c(*colour);
  EXPECT_EQ(c.objectValue(0, 7), "Colour ink volume:");
  EXPECT_EQ(c.objectValue(1, 7), "8");  // the job's ink volume
  EXPECT_EQ(c.objectValue(0, 8), "Enhance black:");
  const auto black = load(Kind::BlackOnly);
  const QopSource b(*black);
  for (int r = 0; r < b.numberOfRows(); ++r) {
    EXPECT_NE(b.objectValue(0, r), "Cyan balance:");
    EXPECT_NE(b.objectValue(0, r), "White ink:");
  }
  EXPECT_EQ(b.objectValue(0, 14), "Black balance:");
  EXPECT_EQ(b.objectValue(1, 14), "-1");
}

TEST_F(ModelFiles, FilmNamesItsWhitePassesAndShowsTheColourVolume) {
  const auto film = load(Kind::Film);
  const QopSource s(*film);
  EXPECT_EQ(s.objectValue(0, 8), "Colour ink volume:");
  EXPECT_EQ(film->BlackInk(), "-");  // black ink does not apply to film
  EXPECT_EQ(multiPassLabel(*film), Ids::IDS_STATIC_MULTIPASS);  // it has colour
}

// Over a red garment: bare platen shows the garment where white is laid, the
// blue square is bluish, the black one dark; a job without white keeps a white
// garment whatever is asked.
TEST_F(ModelFiles, PreviewColoursOverARedGarment) {
  constexpr std::uint32_t kRed = 0x0000FF;
  const auto pixel = [](const PreviewImage& image, double fx, double fy) {
    const int x = static_cast<int>(fx * image.width), y = static_cast<int>(fy * image.height);
    const std::uint8_t* p = image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Page fractions of a 2 x 2 inch (1200 x 1200 px at 600 dpi) page.
  const double blueX = 300 / 1200.0, blueY = 300 / 1200.0, blackX = 850 / 1200.0, blackY = 750 / 1200.0;
  const double bareX = 1100 / 1200.0, bareY = 100 / 1200.0;

  auto wc = load(Kind::WhiteColour);
  const int total = static_cast<int>(wc->getLayer().size()) - 1;
  const PreviewImage image = wc->getImage(kRed, total, false);
  ASSERT_GT(image.width, 0);
  ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);
  EXPECT_EQ(pixel(image, bareX, bareY), (std::array<int, 3>{255, 0, 0}));
  const auto blue = pixel(image, blueX, blueY);
  EXPECT_GT(blue[2], blue[0]) << blue[0] << " " << blue[1] << " " << blue[2];
  const auto black = pixel(image, blackX, blackY);
  EXPECT_LT(black[0] + black[1] + black[2], 200);
  // White alone: the white lightens the garment under both squares.
  const PreviewImage white = wc->getImage(kRed, total, true);
  const auto under = pixel(white, blueX, blueY);
  EXPECT_EQ(under[0], 255);
  EXPECT_GT(under[1], 100);
  EXPECT_EQ(pixel(white, bareX, bareY), (std::array<int, 3>{255, 0, 0}));

  auto colourOnly = load(Kind::ColourOnly);
  const PreviewImage plain = colourOnly->getImage(kRed, 0, false);
  EXPECT_EQ(pixel(plain, bareX, bareY), (std::array<int, 3>{255, 255, 255}));
  const auto c = pixel(plain, blueX, blueY);
  EXPECT_GT(c[2], c[0]);
  // A layer that does not exist renders nothing.
  EXPECT_EQ(colourOnly->getImage(kRed, 99, false).width, 0);
}

// The picture is the reader's bitmap turned: rows top first, red, green,
// blue; the bitmap stays as the reader rendered it (rows bottom first, blue,
// green, red). Pinned pixels of the 300 x 300 picture (the 2-inch page at
// 150 dpi) over the garment 0x204080: the bare platen is the garment, red 128,
// green 64, blue 32, in every corner; the blue square (150 to 450 of 1200
// across and down) is blue in the top left, and the black one (700 to 1000
// across, 600 to 900 down) black; the rows mirrored from theirs are bare.
TEST_F(ModelFiles, ThePictureIsTheBitmapTurnedRowsAndColours) {
  auto model = load(Kind::WhiteColour);
  const int total = static_cast<int>(model->getLayer().size()) - 1;
  const PreviewImage image = model->getImage(0x204080, total, false);
  ASSERT_EQ(image.width, 300);
  ASSERT_EQ(image.height, 300);
  ASSERT_EQ(image.rgb.size(), 300u * 300u * 3u);
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = image.rgb.data() + (static_cast<std::size_t>(y) * 300 + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> garment{128, 64, 32}, black{0, 0, 0};
  for (const auto& [x, y] : {std::pair{0, 0}, {299, 0}, {0, 299}, {299, 299}}) EXPECT_EQ(pixel(x, y), garment) << x << "," << y;
  const auto blue = pixel(75, 75);
  EXPECT_GT(blue[2], 200);
  EXPECT_LT(blue[0], 100);
  EXPECT_LT(blue[1], 100);
  EXPECT_EQ(pixel(75, 224), garment);
  EXPECT_EQ(pixel(212, 187), black);
  EXPECT_EQ(pixel(212, 112), garment);
  // The reader's bitmap as it rendered it: its last row is the picture's
  // first, each pixel blue, green, red.
  const auto& f = model->reader();
  ASSERT_EQ(f.mWidth, 300);
  ASSERT_EQ(f.mHeight, 300);
  const std::uint8_t* topLeft = f.mBitmap.get() + static_cast<std::size_t>(299) * 300 * 3;
  EXPECT_EQ((std::array<int, 3>{topLeft[0], topLeft[1], topLeft[2]}), (std::array<int, 3>{32, 64, 128}));
  const std::uint8_t* blueInBitmap = f.mBitmap.get() + (static_cast<std::size_t>(299 - 75) * 300 + 75) * 3;
  EXPECT_EQ((std::array<int, 3>{blueInBitmap[2], blueInBitmap[1], blueInBitmap[0]}), blue);
}

TEST(QopStringFormats, ValuesAndTheirEdgeCases) {
  testing::TempFolder folder("formats");
  QopString model((folder.path() / "none.qovm").string(), testing::viewerStrings());
  auto& f = model.reader();
  // Print time: hundredths, as few decimals as it needs.
  f.mWhiteKind = 0;
  f.mMultiPass = 0;
  f.mUniDirection = 0;
  f.mPrintTimeBase = 48;  // 1200
  EXPECT_EQ(model.PrintTime(), "about 12");
  f.mPrintTimeBase = 50;  // 1250
  EXPECT_EQ(model.PrintTime(), "about 12.5");
  f.mPrintTimeBase = 49;  // 1225
  EXPECT_EQ(model.PrintTime(), "about 12.25");
  f.mWhiteKind = '#';
  f.mPrintTimeBase = 41;  // 1230
  EXPECT_EQ(model.PrintTime(), "about 12.3");
  // Copies: 0 and 1 singular, 2 plural.
  for (const auto& [n, text] : std::vector<std::pair<int, std::string>>{{0, "0 copy"}, {1, "1 copy"}, {2, "2 copies"}}) {
    f.mPrintCount = n;
    EXPECT_EQ(model.PrintNumber(), text);
  }
  // Transparency colour.
  f.mTransparent = 1;
  f.mTransparentColor = 0x8000FF;
  f.mTolerance = 9;
  EXPECT_EQ(model.Transpaent(), "R=255, G=0, B=128");
  EXPECT_EQ(model.Toleance(), "9");
  f.mTransparent = 0;
  EXPECT_EQ(model.Transpaent(), "Off");
  EXPECT_EQ(model.Toleance(), "-");
  // Platen heights: entries of two characters A to H, 18 the automatic one;
  // 8 to 17 would fall inside the automatic entry ("Au", "to"), and they and
  // every other value are not specified.
  EXPECT_EQ(model.PlatenHeight(), "Not specified");
  f.mPlatenHeightSet = 1;
  std::vector<std::pair<int, std::string>> heights = {
      {0, "A "}, {1, "B "}, {7, "H "}, {18, "Auto"}, {19, "Not specified"}, {-1, "Not specified"}, {255, "Not specified"}};
  for (int v = 8; v <= 17; ++v) heights.emplace_back(v, "Not specified");
  for (const auto& [v, text] : heights) {
    f.mPlatenHeightIndex = v;
    EXPECT_EQ(model.PlatenHeight(), text) << v;
  }
  // Sizes truncate; names that are not UTF-8 give no text.
  f.mPlatenWidth = 15.9f;
  EXPECT_EQ(model.platenX(), 15);
  // Names: UTF-8 as it stands, anything else no text at all.
  struct Name {
    const char* bytes;
    bool valid;
  };
  for (const Name n : {Name{"caf\xc3\xa9", true},
                       Name{"\xf0\x9f\x91\x95 shirt", true},  // U+1F455, four bytes
                       Name{"\xf4\x8f\xbf\xbf", true},        // U+10FFFF, the last code point
                       Name{"bad \xff name", false},
                       Name{"\xc0\xaf", false},                 // overlong "/"
                       Name{"\xe0\x80\xaf", false},            // overlong "/" in three bytes
                       Name{"\xf0\x80\x80\xaf", false},        // overlong "/" in four bytes
                       Name{"\xed\xa0\x80", false},            // the surrogate U+D800
                       Name{"\xed\xbf\xbf", false},            // the surrogate U+DFFF
                       Name{"\xf4\x90\x80\x80", false},        // U+110000, past the last code point
                       Name{"\xf5\x80\x80\x80", false},        // lead byte F5
                       Name{"\xf7\xbf\xbf\xbf", false},        // lead byte F7
                       Name{"cut \xc3", false}}) {
    std::snprintf(f.mJobName, sizeof f.mJobName, "%s", n.bytes);
    std::snprintf(f.mPlatenName, sizeof f.mPlatenName, "%s", n.bytes);
    EXPECT_EQ(model.JobName(), n.valid ? n.bytes : "") << ::testing::PrintToString(std::string(n.bytes));
    EXPECT_EQ(model.PlatenSize(), n.valid ? n.bytes : "") << ::testing::PrintToString(std::string(n.bytes));
  }
  EXPECT_EQ(QopString::volumeString(1234), "12.34 cc");
  // The white maximum's format takes one number; anything else stands as it is.
  EXPECT_EQ(formatWithInt("%d%%", 80), "80%");
  EXPECT_EQ(formatWithInt("%s %n", 80), "%s %n");
  EXPECT_EQ(formatWithInt("%d %d", 80), "%d %d");
  // The model of a missing file does not load.
  EXPECT_LT(model.loadData(), 0);
}

// Rows bottom first in blue, green, red become rows top first in red, green,
// blue, the unpaired middle row of an odd height included.
TEST(ConvertBitmap, TurnsRowsAndPixelsForOddAndEvenHeights) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{2, 3}, Case{3, 1}, Case{1, 4}, Case{2, 5}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(c.width) * c.height * 3);
    for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i);
    const auto before = bitmap;
    QopString::convertBitmap(bitmap.data(), c.width, c.height);
    for (int row = 0; row < c.height; ++row) {
      for (int x = 0; x < c.width; ++x) {
        const std::size_t to = (static_cast<std::size_t>(row) * c.width + x) * 3;
        const std::size_t from = (static_cast<std::size_t>(c.height - 1 - row) * c.width + x) * 3;
        EXPECT_EQ(bitmap[to], before[from + 2]);
        EXPECT_EQ(bitmap[to + 1], before[from + 1]);
        EXPECT_EQ(bitmap[to + 2], before[from]);
      }
    }
  }
  // Written out for 1 x 3: rows (0 1 2) (3 4 5) (6 7 8) bottom first.
  std::vector<std::uint8_t> small = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  QopString::convertBitmap(small.data(), 1, 3);
  EXPECT_EQ(small, (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  std::vector<std::uint8_t> untouched = {1, 2, 3};
  QopString::convertBitmap(untouched.data(), 0, 1);
  QopString::convertBitmap(untouched.data(), 1, 0);
  EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace vemra::viewer
