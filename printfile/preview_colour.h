// Preview colour of a print file's ink planes: 8-bit ink amounts (cyan,
// magenta, yellow, black interleaved, and an optional white plane) become
// preview pixels through the tone curves and the CMY colour grid. The reader
// takes the routines as a strategy, so the library's forms (here) and the
// viewer's garment-colour forms build into one program side by side.
#pragma once

#include <array>
#include <cstdint>

namespace vemra::printfile {

// A curve maps an ink amount 0..64 (64 = full coverage) to 0..255.
using ToneCurve = std::array<int, 65>;
// 33 x 33 x 33 grid points of 3 bytes (red, green, blue): the colour of cyan,
// magenta and yellow printed on white; entry (c, m, y) at (c x 1089 + m x 33 + y) x 3.
constexpr int kGridSteps = 33;
using ColourGrid = std::array<std::uint8_t, kGridSteps * kGridSteps * kGridSteps * 3>;

// The tone curves by name (index = ink amount).
extern const ToneCurve CalK2;    // black, low-resolution forms
extern const ToneCurve CalC;     // cyan, MatQuickColor_NoWhite
extern const ToneCurve CalM;     // magenta, MatQuickColor_NoWhite
extern const ToneCurve CalY;     // yellow, MatQuickColor_NoWhite
extern const ToneCurve CalM2;    // cyan and magenta, low-resolution white forms
extern const ToneCurve CalY2;    // yellow, low-resolution white forms
extern const ToneCurve CalW;     // white amount to alpha, every white form
extern const ToneCurve CalK3;    // black of the two-stage high-resolution forms
extern const ToneCurve CalC3;    // first stage, high resolution
extern const ToneCurve CalY3;    // first stage, high resolution
extern const ToneCurve CalY4;    // first stage, high resolution
extern const ToneCurve CalK_HR;  // black, MatQuickColor_NoWhite_HR and MatQuickColor_WCMY_HR
extern const ToneCurve CalM_HR;  // cyan and magenta, MatQuickColor_NoWhite_HR
extern const ToneCurve CalY_HR;  // yellow, MatQuickColor_NoWhite_HR
extern const ToneCurve CalW2;    // second white curve, MatQuickColor_WCMY_HR

// The colour grid (the high-resolution forms use the same values).
const ColourGrid& ViewerColorTable();
// floor(255 x (x / 255)^1.05): the output curve of the two-stage forms.
const std::array<int, 256>& Pow105Table();

// Every preview routine: out receives count pixels; ink holds 4 bytes a
// pixel, white 1 byte a pixel or nullptr; background has red in bits 0-7,
// green 8-15, blue 16-23. Output pixels are blue, green, red, alpha (4 bytes),
// or blue, green, red (3 bytes, packed) in show-white mode.
void MatQuickColor_AdvancedCM(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                              bool showWhite, std::uint32_t background);
void MatQuickColor_AdvancedCM_WCMY(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                   bool showWhite, std::uint32_t background);
void MatQuickColor_AdvancedCM_NoBKS(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                    bool showWhite, std::uint32_t background);
void MatQuickColor_AdvancedCM_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                                 bool showWhite, std::uint32_t background);
void MatQuickColor_AdvancedCM_WCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white,
                                      int count, bool showWhite, std::uint32_t background);
void MatQuickColor_WCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background);
// The no-white forms take no white plane and no background; in show-white
// mode they clear count x 4 bytes (nothing is shown).
void MatQuickColor_NoWhite(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite);
void MatQuickColor_NoWhite_HR(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite);

// The colour routines a reader renders its planes with, one per case of the
// reader's choice (white input or not, white composite or not, resolution,
// driver-settings bit 0), and the size of the pixels each kind writes.
struct PreviewColour {
  using Routine = void (*)(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background);
  Routine plain;              // MatQuickColor_AdvancedCM
  Routine plainHr;            // MatQuickColor_AdvancedCM_HR
  Routine noWhite;            // MatQuickColor_NoWhite: no white plane
  Routine noWhiteHr;          // MatQuickColor_NoWhite_HR
  Routine composite;          // MatQuickColor_AdvancedCM_WCMY: white under the colour
  Routine compositeHr;        // MatQuickColor_AdvancedCM_WCMY_HR
  Routine compositeBit0;      // MatQuickColor_AdvancedCM_NoBKS: driver-settings bit 0
  Routine compositeBit0Hr;    // MatQuickColor_WCMY_HR
  // Bytes a pixel: [no-white routine][show white].
  std::array<std::array<int, 2>, 2> pixelBytes;

  int bytesPerPixel(bool noWhiteRoutine, bool showWhite) const {
    return pixelBytes[noWhiteRoutine ? 1 : 0][showWhite ? 1 : 0];
  }
};

// The library's forms: 4-byte pixels with alpha (3-byte in show-white mode).
const PreviewColour& libraryPreviewColour();

// The stages the routines above share, for other forms of them (the viewer's
// garment-colour routines take the same inputs, curves and grid).
namespace preview_stages {
// A white amount capped at full coverage (64).
int clampWhite(std::uint8_t white);
// The index t of the white forms: min(64, integer part of 64 x (white / 64)^0.333).
int whiteCarry(std::uint8_t white);
// Grid step of a value 0..255: integer part of v x 0.125 + 0.5.
int gridStep(int value);
// Grid entry (red, green, blue) at the steps c, m, y (0..32).
const std::uint8_t* gridEntry(int c, int m, int y);
// Cyan, magenta and yellow values 0..255 of an ink pixel (4 bytes) through
// the white forms' tone stage: low resolution (scaleMy: the 0.9 factors of
// the no-black-separation form) or the two-stage high-resolution form.
std::array<int, 3> lowToneValues(const std::uint8_t* ink, bool scaleMy);
std::array<int, 3> highToneValues(const std::uint8_t* ink);
// The grid entry of an ink pixel as MatQuickColor_NoWhite, its _HR form and
// MatQuickColor_WCMY_HR find it.
const std::uint8_t* noWhiteEntry(const std::uint8_t* ink);
const std::uint8_t* noWhiteHrEntry(const std::uint8_t* ink);
const std::uint8_t* wcmyHrEntry(const std::uint8_t* ink);
}  // namespace preview_stages

}  // namespace vemra::printfile
