// The maintenance program's resources as the build makes them: every test
// pattern the program sends is a sound print file named for its pattern, with
// the layers of its ink set; every picture the pages show is a PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>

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
