// The maintenance program's resources as the build makes them: every test
// pattern the program sends is a sound print file named for its pattern, with
// the layers of its ink set, and its scales are numbered as the pages' pop-ups
// send their values; every picture the pages show is a PNG.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTextItem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "apps/maintenance/value_scales.h"
#include "patterns.h"
#include "pipeline/stream_walker.h"

namespace {

const std::string kResources = VEMRA_BINARY_DIR "/resources/vemra/";

std::vector<std::uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MainteResources, EveryTestPatternIsASoundPrintFileOfItsInks) {
  struct Pattern {
    const char* name;
    bool colour, white;
  };
  const std::vector<Pattern> patterns = {
      {"ColorAdjust", true, false},  {"FireColor1", true, false},    {"FireColor2", true, false},
      {"FireWhite1", false, true},   {"FireWhite2", false, true},    {"FireSpecial1", true, true},
      {"FireSpecial2", true, true},  {"SetPos1", true, false},       {"SetPos2", true, false},
      {"SameColor", true, false},    {"SameWhite", false, true},     {"SameSpecial", true, true},
      {"PlatenFeeding1", true, false}, {"PlatenFeeding2", true, false},
  };
  for (const auto& p : patterns) {
    const auto bytes = bytesOf(kResources + p.name + ".qovm");
    ASSERT_FALSE(bytes.empty()) << p.name;
    const auto stream = vemra::testing::walkStream(bytes);
    EXPECT_EQ(stream.error, "") << p.name;
    const auto* name = stream.find(0x22);
    ASSERT_TRUE(name) << p.name;
    EXPECT_EQ(std::string(name->body.begin(), name->body.end()), std::string(p.name) + '\0') << p.name;
    ASSERT_FALSE(stream.layers.empty()) << p.name;
    bool colour = false, white = false;
    for (const auto& layer : stream.layers) {
      colour = colour || layer.graphicStart[0] != 0;
      white = white || layer.graphicStart[1] != 0;
    }
    EXPECT_EQ(colour, p.colour) << p.name;
    EXPECT_EQ(white, p.white) << p.name;
  }
}

// Drawing text needs an application for its fonts; no display is used.
void drawingApplication() {
  static int argc = 1;
  static char name[] = "mainte_resources_tests";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
}

// A page that keeps every text drawn on it with the place of the text's
// middle on the page, after the painter's turns and shifts: what a drawing
// prints, read without the table it was drawn from.
class TextPage : public QPaintDevice {
 public:
  struct Text {
    QString text;
    QPointF middle;
  };
  TextPage(int width, int height) : width_(width), height_(height) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<Text>& texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return width_ * 254 / 6000;  // 600 dpi
      case PdmHeightMM: return height_ * 254 / 6000;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;  // as an image's, which the patterns are drawn on
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    Engine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform = state.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      const QPointF middle = at + QPointF(item.width() / 2, (item.descent() - item.ascent()) / 2);
      texts.push_back({item.text(), transform.map(middle)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

    QTransform transform;
    std::vector<Text> texts;
  };
  int width_, height_;
  mutable Engine engine_;
};

// The numbers a drawn pattern prints, scale by scale: the rows of numbers
// from the top down, each read left to right, then the columns (numbers
// standing one above the other) from the left, each read upwards.
std::vector<std::vector<int>> printedScales(const std::string& name) {
  TextPage page(4200, 4800);
  {
    QPainter p(&page);
    EXPECT_TRUE(vemra::resources::drawPattern(name, p)) << name;
  }
  static const QRegularExpression number(R"(^[+-]?\d+$)");
  std::vector<TextPage::Text> numbers;
  for (const auto& text : page.texts()) {
    if (number.match(text.text).hasMatch()) numbers.push_back(text);
  }
  // Numbers on one line share their middle's height (rows) or place across (columns).
  const auto group = [](std::vector<TextPage::Text>& items, auto key) {
    std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    std::vector<std::vector<TextPage::Text>> lines;
    for (const auto& item : items) {
      if (lines.empty() || std::abs(key(item) - key(lines.back().front())) > 8) lines.emplace_back();
      lines.back().push_back(item);
    }
    return lines;
  };
  std::vector<std::vector<int>> scales;
  std::vector<TextPage::Text> standing;
  for (auto& row : group(numbers, [](const auto& t) { return t.middle.y(); })) {
    if (row.size() == 1) {
      standing.push_back(row.front());
      continue;
    }
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.middle.x() < b.middle.x(); });
    auto& scale = scales.emplace_back();
    for (const auto& t : row) scale.push_back(t.text.toInt());
  }
  for (auto& column : group(standing, [](const auto& t) { return t.middle.x(); })) {
    std::sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.middle.y() > b.middle.y(); });
    auto& scale = scales.emplace_back();
    for (const auto& t : column) scale.push_back(t.text.toInt());
  }
  return scales;
}

TEST(MainteResources, PrintedScalesReadAsThePopUpsSendTheirValues) {
  drawingApplication();
  // Mark i of a printed scale is item i of the page's pop-up, numbered with
  // the value that item sends: the operator picks the number read off the
  // print, and the printer gets it.
  const std::vector<int> alignment = {8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8};
  const std::vector<int> feeding = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
  const std::vector<int> across = {6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6};
  const std::vector<int> up = {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6};
  const std::vector<int> patches = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  using Scales = std::vector<std::vector<int>>;
  const std::vector<std::pair<const char*, Scales>> expected = {
      {"ColorAdjust", {{-4, -3, -2, -1, 0, 1, 2, 3, 4}}},
      {"FireColor1", Scales(4, patches)},
      {"FireWhite2", Scales(1, patches)},
      {"FireSpecial1", Scales(1, patches)},
      {"SameColor", {alignment, alignment}},
      {"SameWhite", {alignment, alignment}},
      {"SameSpecial", {alignment, alignment}},
      {"SetPos1", {across, up}},
      {"SetPos2", {across, up}},
      {"PlatenFeeding1", {feeding, feeding}},
      {"PlatenFeeding2", {feeding, feeding, feeding, feeding}},
  };
  for (const auto& [name, scales] : expected) {
    EXPECT_EQ(printedScales(name), scales) << name << ": the numbers the drawing prints";
    EXPECT_EQ(vemra::resources::patternScales(name), scales) << name;
  }
  // To look at: the patterns with scales, a sixth of their size, over white.
  const QString artifacts = QString(VEMRA_BINARY_DIR) + "/test-artifacts/mainte-resources/";
  QDir().mkpath(artifacts);
  for (const char* name : {"SameColor", "PlatenFeeding1", "SetPos1"}) {
    QImage page(700, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(page.rect(), vemra::resources::patternImage(name));
    EXPECT_TRUE(page.save(artifacts + name + ".png")) << name;
  }
  EXPECT_EQ(vemra::mainte::kAlignmentScale.values(), alignment);
  EXPECT_EQ(vemra::mainte::kFeedingScale.values(), feeding);
  EXPECT_EQ(vemra::mainte::kPositionXScale.values(), across);
  EXPECT_EQ(vemra::mainte::kPositionYScale.values(), up);
}

TEST(MainteResources, EveryPictureOfThePagesIsAPng) {
  for (const char* name : {"Impact3.png", "Impact4.png", "FireC1.png", "FireC2.png", "FireW1.png", "FireW2.png",
                           "FireS1.png", "FireS2.png", "Pos1.png", "Pos2.png", "Pos3.png", "Pos4.png", "sample12.png",
                           "sample13.png", "sample14.png", "sample15.png"}) {
    const QImage image(QString::fromStdString(kResources + "mainte/" + name));
    EXPECT_EQ(image.size(), QSize(400, 300)) << name;
  }
  EXPECT_EQ(QImage(QString::fromStdString(kResources + "mainte/VemraMainte.png")).size(), QSize(256, 256));
}

}  // namespace
