// The viewer's garment-colour routines on single pixels whose results follow
// from the curves' end points by hand: show-white on the garment, bare
// garment, ink without white laid on the garment, the white-lightened garment.
#include "apps/viewer/viewer_preview_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vemra::viewer {
namespace {

using Routine = printfile::PreviewColour::Routine;
struct Named {
  const char* name;
  Routine routine;
  bool takesWhite;
};
const std::vector<Named>& routines() {
  static const std::vector<Named> all = {
      {"AdvancedCM", ViewerColorAdvancedCM, true},     {"AdvancedCM_HR", ViewerColorAdvancedCM_HR, true},
      {"NoWhite", ViewerColorNoWhite, false},          {"NoWhite_HR", ViewerColorNoWhite_HR, false},
      {"WCMY", ViewerColorWCMY, true},                 {"NoBKS", ViewerColorNoBKS, true},
      {"WCMY_HR", ViewerColorWCMY_HR, true},           {"WCMY2_HR", ViewerColorWCMY2_HR, true},
  };
  return all;
}

// Blue, green, red of one pixel.
std::array<int, 3> run(Routine r, std::array<std::uint8_t, 4> ink, const std::uint8_t* white, bool showWhite,
                       std::uint32_t garment) {
  std::array<std::uint8_t, 6> out{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  r(out.data(), ink.data(), white, 1, showWhite, garment);
  EXPECT_EQ(out[3], 0xAA) << "wrote past its 3 bytes";
  return {out[0], out[1], out[2]};
}

constexpr std::uint32_t kGarment = 0x204080;  // red 0x80, green 0x40, blue 0x20

TEST(ViewerPreviewColour, ShowWhiteWithoutWhiteIsThePlainGarment) {
  for (const auto& n : routines()) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(run(n.routine, {10, 20, 30, 40}, nullptr, true, kGarment), (std::array<int, 3>{0x20, 0x40, 0x80}));
  }
}

TEST(ViewerPreviewColour, NoInkNoWhiteIsTheGarmentAndFullWhiteIsWhite) {
  const std::uint8_t none = 0, full = 64;
  for (const auto& n : routines()) {
    SCOPED_TRACE(n.name);
    const std::uint8_t* w = n.takesWhite ? &none : nullptr;
    EXPECT_EQ(run(n.routine, {0, 0, 0, 0}, w, false, kGarment), (std::array<int, 3>{0x20, 0x40, 0x80}));
    EXPECT_EQ(run(n.routine, {0, 0, 0, 0}, w, false, 0xFFFFFF), (std::array<int, 3>{255, 255, 255}));
    if (!n.takesWhite) continue;
    // Full white: CalW[64] = 255 lightens any garment to white (WCMY2_HR: the
    // mean of its two curves, also 255 at full coverage).
    EXPECT_EQ(run(n.routine, {0, 0, 0, 0}, &full, false, kGarment), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(run(n.routine, {0, 0, 0, 0}, &full, true, kGarment), (std::array<int, 3>{255, 255, 255}));
  }
}

TEST(ViewerPreviewColour, InkWithoutWhiteOnABlackGarmentIsBlackInTheSubtractiveForms) {
  const std::uint8_t none = 0;
  for (const char* name : {"AdvancedCM", "AdvancedCM_HR", "NoWhite", "NoWhite_HR", "WCMY2_HR"}) {
    for (const auto& n : routines()) {
      if (std::string(n.name) != name) continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(run(n.routine, {40, 30, 20, 10}, n.takesWhite ? &none : nullptr, false, 0x000000),
                (std::array<int, 3>{0, 0, 0}));
    }
  }
  // The composite forms mix by the white's coverage: no white, the garment.
  EXPECT_EQ(run(ViewerColorWCMY, {40, 30, 20, 10}, &none, false, kGarment), (std::array<int, 3>{0x20, 0x40, 0x80}));
}

TEST(ViewerPreviewColour, InkOverFullWhiteDoesNotDependOnTheGarment) {
  const std::uint8_t full = 64;
  for (const auto& n : routines()) {
    if (!n.takesWhite) continue;
    SCOPED_TRACE(n.name);
    const auto onBlack = run(n.routine, {0, 64, 64, 0}, &full, false, 0x000000);
    EXPECT_EQ(run(n.routine, {0, 64, 64, 0}, &full, false, 0xFFFFFF), onBlack);
    EXPECT_GT(onBlack[2], onBlack[0]);  // magenta and yellow: red
  }
}

TEST(ViewerPreviewColour, TheStrategyWritesThreeBytesInEveryCase) {
  const auto& colour = viewerPreviewColour();
  for (bool noWhite : {false, true})
    for (bool show : {false, true}) EXPECT_EQ(colour.bytesPerPixel(noWhite, show), 3);
  EXPECT_EQ(colour.compositeBit0Hr, &ViewerColorWCMY2_HR);
  EXPECT_EQ(colour.noWhite, &ViewerColorNoWhite);
  EXPECT_EQ(lightened(0x80, 255), 255);
  EXPECT_EQ(lightened(0x80, 0), 0x80);
  EXPECT_EQ(lightened(100, 100), 100 + 155 * 100 / 255);
}

}  // namespace
}  // namespace vemra::viewer
