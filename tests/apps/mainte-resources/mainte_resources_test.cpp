// The maintenance program's resources as the build makes them: every test
// pattern the program sends is a sound print file named for its pattern, with
// the layers of its ink set, and its scales are numbered as the pages' pop-ups
// send their values; every picture the pages show is a PNG.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
  for (const auto& [name, scales] : expected) EXPECT_EQ(vemra::resources::patternScales(name), scales) << name;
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
