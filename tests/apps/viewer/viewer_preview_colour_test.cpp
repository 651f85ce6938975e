// The viewer's garment-colour routines on single pixels whose results follow
// by hand from the curves and the colour grid: pinned pixels of every form,
// show-white on the garment, bare garment, ink without white laid on the
// garment, the white-lightened garment.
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

// Pixels worked out by hand from the curves' and the colour grid's telling
// values, over the garment 0x803020 (red 32, green 48, blue 128) unless said:
// CalW[8] = 100, CalW[32] = 200, CalW2[8] = 155, CalW2[32] = 234; white 8
// carries ink with index t = integer part of 64 x (8 / 64)^0.333 = 32; grid
// entries (r, g, b): (32, 0, 0) = (75, 210, 255), (8, 0, 0) = (140, 205, 255),
// (32, 32, 32) = (0, 0, 0). L(g, a) = g + (255 - g) x a / 255.
TEST(ViewerPreviewColour, PixelsWorkedOutByHand) {
  struct Pin {
    const char* why;
    Routine routine;
    std::array<std::uint8_t, 4> ink;  // cyan, magenta, yellow, black
    int white;                        // -1: no white plane
    bool showWhite;
    std::uint32_t garment;
    std::array<int, 3> bgr;
  };
  constexpr std::uint32_t kPinGarment = 0x803020;
  constexpr std::array<std::uint8_t, 4> kCyan65{65, 0, 0, 0}, kAll65{65, 65, 65, 65};
  const Pin pins[] = {
      // Cyan above 64: grid (32, 0, 0). White 8: a = CalW[32] = 200, the
      // garment lightened to (blue 227, green 210, red 206); each channel
      // entry + lightened - 255: (255 + 227, 210 + 210, 75 + 206) - 255.
      {"AdvancedCM cyan 65 white 8", ViewerColorAdvancedCM, kCyan65, 8, false, kPinGarment, {227, 165, 26}},
      {"AdvancedCM_HR cyan 65 white 8", ViewerColorAdvancedCM_HR, kCyan65, 8, false, kPinGarment, {227, 165, 26}},
      // No white under the ink: laid on the bare garment, (255 + 128, 210 + 48, 75 + 32) - 255.
      {"AdvancedCM cyan 65 white 0", ViewerColorAdvancedCM, kCyan65, 0, false, kPinGarment, {128, 3, 0}},
      {"NoWhite cyan 65", ViewerColorNoWhite, kCyan65, -1, false, kPinGarment, {128, 3, 0}},
      {"NoWhite_HR cyan 65", ViewerColorNoWhite_HR, kCyan65, -1, false, kPinGarment, {128, 3, 0}},
      // Cyan 8: CalC[8] / 8 = 71 / 8 = 8, the entry (8, 0, 0) on a white garment.
      {"NoWhite cyan 8 on white", ViewerColorNoWhite, {8, 0, 0, 0}, -1, false, 0xFFFFFF, {255, 205, 140}},
      // Every ink above 64: grid (32, 32, 32), black; mixed by a = 200 with
      // the garment: 55 x (128, 48, 32) / 255.
      {"WCMY every ink 65 white 8", ViewerColorWCMY, kAll65, 8, false, kPinGarment, {27, 10, 6}},
      {"WCMY_HR every ink 65 white 8", ViewerColorWCMY_HR, kAll65, 8, false, kPinGarment, {27, 10, 6}},
      {"NoBKS every ink 65 white 8", ViewerColorNoBKS, kAll65, 8, false, kPinGarment, {27, 10, 6}},
      // Show-white: L(garment, CalW[8] = 100) = (128 + 49, 48 + 81, 32 + 87).
      {"AdvancedCM show-white 8", ViewerColorAdvancedCM, kCyan65, 8, true, kPinGarment, {177, 129, 119}},
      {"WCMY show-white 8", ViewerColorWCMY, kAll65, 8, true, kPinGarment, {177, 129, 119}},
      {"WCMY_HR show-white 8", ViewerColorWCMY_HR, kAll65, 8, true, kPinGarment, {177, 129, 119}},
      // WCMY2_HR's white amount is the mean of its curves: (155 + 100) / 2 =
      // 127 at white 8, L = (128 + 63, 48 + 103, 32 + 111).
      {"WCMY2_HR show-white 8", ViewerColorWCMY2_HR, kCyan65, 8, true, kPinGarment, {191, 151, 143}},
      // Cyan 65: grid (32, 0, 0); under the ink (234 + 200) / 2 = 217, the
      // garment lightened to (236, 224, 221); x = (236, 179, 41); each channel
      // integer part of x x base / 255 + 0.5 with the base (191, 151, 143).
      {"WCMY2_HR cyan 65 white 8", ViewerColorWCMY2_HR, kCyan65, 8, false, kPinGarment, {177, 106, 23}},
  };
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.why);
    const std::uint8_t white = static_cast<std::uint8_t>(p.white < 0 ? 0 : p.white);
    EXPECT_EQ(run(p.routine, p.ink, p.white < 0 ? nullptr : &white, p.showWhite, p.garment), p.bgr);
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
