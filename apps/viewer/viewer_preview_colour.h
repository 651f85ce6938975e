// The viewer's preview colour: the same inputs, tone curves and colour grid as
// the library's routines, but each pixel is an opaque blue, green, red triple
// of the print on the garment colour the user chose. CQopFile renders with
// these when the viewer makes it with viewerPreviewColour().
#pragma once

#include <cstdint>

#include "printfile/preview_colour.h"

namespace vemra::viewer {

// The garment byte g lightened by a white amount a (0..255): g + (255 - g) x a / 255.
constexpr int lightened(int g, int a) { return g + (255 - g) * a / 255; }

// Every routine: out receives count pixels of 3 bytes (blue, green, red);
// ink holds 4 bytes a pixel (cyan, magenta, yellow, black), white 1 byte a
// pixel or nullptr; background has red in bits 0-7, green 8-15, blue 16-23.
void ViewerColorAdvancedCM(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background);
void ViewerColorAdvancedCM_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                              bool showWhite, std::uint32_t background);
void ViewerColorNoWhite(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                        bool showWhite, std::uint32_t background);
void ViewerColorNoWhite_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background);
void ViewerColorWCMY(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                     bool showWhite, std::uint32_t background);
void ViewerColorNoBKS(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                      bool showWhite, std::uint32_t background);
void ViewerColorWCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                        bool showWhite, std::uint32_t background);
void ViewerColorWCMY2_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                         bool showWhite, std::uint32_t background);

// The routines as the reader's strategy: 3-byte pixels in every case.
const printfile::PreviewColour& viewerPreviewColour();

}  // namespace vemra::viewer
