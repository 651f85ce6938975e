// The viewer's garment-colour preview routines. They share every look-up with
// the library's forms (printfile/preview_colour.h) and differ only in how the
// printed colour meets the garment: subtractively on the garment as lightened
// by the white under it, or (composite forms) mixed with it by the white's
// coverage.
#include "apps/viewer/viewer_preview_colour.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vemra::viewer {
namespace {

namespace stages = printfile::preview_stages;
using printfile::CalW;
using printfile::CalW2;

// The garment's bytes in output order (blue, green, red).
std::array<int, 3> garment(std::uint32_t background) {
  return {static_cast<int>((background >> 16) & 0xFF), static_cast<int>((background >> 8) & 0xFF),
          static_cast<int>(background & 0xFF)};
}

inline void put(std::uint8_t* out, const std::array<int, 3>& bgr) {
  for (std::size_t ch = 0; ch < 3; ++ch) out[ch] = static_cast<std::uint8_t>(bgr[ch]);
}

// The garment lightened by a white amount, per channel.
inline std::array<int, 3> lightenedGarment(const std::array<int, 3>& g, int a) {
  return {lightened(g[0], a), lightened(g[1], a), lightened(g[2], a)};
}

// An entry (red, green, blue) laid subtractively on a base (blue, green, red).
inline std::array<int, 3> laidOn(const std::uint8_t* entry, const std::array<int, 3>& base) {
  return {std::max(0, entry[2] + base[0] - 255), std::max(0, entry[1] + base[1] - 255),
          std::max(0, entry[0] + base[2] - 255)};
}

// The garment lightened by CalW of each white index 0..64 (an amount capped
// at full coverage, or the carry index of the white forms).
using ByWhite = std::array<std::array<int, 3>, 65>;
inline ByWhite garmentByWhite(const std::array<int, 3>& g) {
  ByWhite by{};
  for (std::size_t w = 0; w < by.size(); ++w) by[w] = lightenedGarment(g, CalW[w]);
  return by;
}

// Show-white mode of the white forms: the white alone on the garment.
void showWhiteOnly(std::uint8_t* out, const std::uint8_t* white, int count, const std::array<int, 3>& g) {
  const ByWhite byAmount = garmentByWhite(g);
  for (int i = 0; i < count; ++i, out += 3) put(out, byAmount[static_cast<std::size_t>(stages::clampWhite(white[i]))]);
}

void fillGarment(std::uint8_t* out, int count, const std::array<int, 3>& g) {
  for (int i = 0; i < count; ++i, out += 3) put(out, g);
}

// The look-ups of one call, taken once: the carry index of every white
// value and the colour grid (entry (c, m, y) at (c x 1089 + m x 33 + y) x 3).
struct Lookups {
  std::array<std::uint8_t, 256> carry{};
  const std::uint8_t* grid = stages::gridEntry(0, 0, 0);
  Lookups() {
    for (std::size_t w = 0; w < carry.size(); ++w)
      carry[w] = static_cast<std::uint8_t>(stages::whiteCarry(static_cast<std::uint8_t>(w)));
  }
  const std::uint8_t* entry(int c, int m, int y) const {
    return grid + static_cast<std::size_t>((c * printfile::kGridSteps + m) * printfile::kGridSteps + y) * 3;
  }
  // Grid step of a value 0..255: integer part of v x 0.125 + 0.5.
  static int step(int v) { return (v + 4) / 8; }
};

// Print areas are mostly runs of equal ink: a pixel whose ink and white are
// those of the pixel before it takes that pixel's colour.
class SamePixel {
 public:
  bool repeat(const std::uint8_t* ink, std::uint8_t white, std::uint8_t* out) {
    std::uint32_t key;
    std::memcpy(&key, ink, 4);
    const bool same = previous_ != nullptr && key == ink_ && white == white_;
    if (same) std::memcpy(out, previous_, 3);
    ink_ = key;
    white_ = white;
    previous_ = out;
    return same;
  }

 private:
  std::uint32_t ink_ = 0;
  std::uint8_t white_ = 0;
  const std::uint8_t* previous_ = nullptr;
};

template <const std::uint8_t* (*Entry)(const std::uint8_t*)>
void noWhiteForm(std::uint8_t* out, const std::uint8_t* ink, int count, bool showWhite, std::uint32_t background) {
  const auto g = garment(background);
  if (showWhite) return fillGarment(out, count, g);
  for (int i = 0; i < count; ++i, ink += 4, out += 3) put(out, laidOn(Entry(ink), g));
}

// The plain white forms: the colour laid on the garment as the white under it
// lightens it (with no white under it, on the bare garment).
template <bool High>
void plainForm(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count, bool showWhite,
               std::uint32_t background) {
  if (white == nullptr) {
    return High ? noWhiteForm<stages::noWhiteHrEntry>(out, ink, count, showWhite, background)
                : noWhiteForm<stages::noWhiteEntry>(out, ink, count, showWhite, background);
  }
  const auto g = garment(background);
  if (showWhite) return showWhiteOnly(out, white, count, g);
  const ByWhite byWhite = garmentByWhite(g);
  const Lookups look;
  SamePixel same;
  for (int i = 0; i < count; ++i, ink += 4, out += 3) {
    if (same.repeat(ink, white[i], out)) continue;
    const auto v = High ? stages::highToneValues(ink) : stages::lowToneValues(ink, false);
    if ((v[0] | v[1] | v[2]) == 0) {
      put(out, byWhite[static_cast<std::size_t>(stages::clampWhite(white[i]))]);
      continue;
    }
    const std::uint8_t* e = look.entry(Lookups::step(v[0]), Lookups::step(v[1]), Lookups::step(v[2]));
    put(out, laidOn(e, byWhite[look.carry[white[i]]]));
  }
}

// The composite forms: the colour of the grid mixed with the garment by the
// coverage of the white under it.
enum class Composite { Low, LowNoBks, High };

template <Composite Form>
void compositeForm(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count, bool showWhite,
                   std::uint32_t background) {
  if (white == nullptr) {
    return Form == Composite::High ? noWhiteForm<stages::noWhiteHrEntry>(out, ink, count, showWhite, background)
                                   : noWhiteForm<stages::noWhiteEntry>(out, ink, count, showWhite, background);
  }
  const auto g = garment(background);
  if (showWhite) return showWhiteOnly(out, white, count, g);
  const ByWhite byWhite = garmentByWhite(g);
  const Lookups look;
  SamePixel same;
  for (int i = 0; i < count; ++i, ink += 4, out += 3) {
    if (same.repeat(ink, white[i], out)) continue;
    const auto v = Form == Composite::High ? stages::highToneValues(ink)
                                           : stages::lowToneValues(ink, Form == Composite::LowNoBks);
    if ((v[0] | v[1] | v[2]) == 0) {
      put(out, byWhite[static_cast<std::size_t>(stages::clampWhite(white[i]))]);
      continue;
    }
    const int a = CalW[look.carry[white[i]]];
    std::array<int, 3> step{};
    for (std::size_t ch = 0; ch < 3; ++ch) step[ch] = Lookups::step(255 - std::max(a - v[ch], 0));
    const std::uint8_t* e = look.entry(step[0], step[1], step[2]);
    const std::array<int, 3> entry = {e[2], e[1], e[0]};
    std::array<int, 3> mixed{};
    for (std::size_t ch = 0; ch < 3; ++ch) mixed[ch] = (255 - a) * g[ch] / 255 + a * entry[ch] / 255;
    put(out, mixed);
  }
}

}  // namespace

void ViewerColorAdvancedCM(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                           bool showWhite, std::uint32_t background) {
  plainForm<false>(out, ink, white, count, showWhite, background);
}

void ViewerColorAdvancedCM_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                              bool showWhite, std::uint32_t background) {
  plainForm<true>(out, ink, white, count, showWhite, background);
}

void ViewerColorNoWhite(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t*, int count, bool showWhite,
                        std::uint32_t background) {
  noWhiteForm<stages::noWhiteEntry>(out, ink, count, showWhite, background);
}

void ViewerColorNoWhite_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t*, int count,
                           bool showWhite, std::uint32_t background) {
  noWhiteForm<stages::noWhiteHrEntry>(out, ink, count, showWhite, background);
}

void ViewerColorWCMY(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                     bool showWhite, std::uint32_t background) {
  compositeForm<Composite::Low>(out, ink, white, count, showWhite, background);
}

void ViewerColorNoBKS(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                      bool showWhite, std::uint32_t background) {
  compositeForm<Composite::LowNoBks>(out, ink, white, count, showWhite, background);
}

void ViewerColorWCMY_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                        bool showWhite, std::uint32_t background) {
  compositeForm<Composite::High>(out, ink, white, count, showWhite, background);
}

void ViewerColorWCMY2_HR(std::uint8_t* out, const std::uint8_t* ink, const std::uint8_t* white, int count,
                         bool showWhite, std::uint32_t background) {
  if (white == nullptr) return noWhiteForm<stages::noWhiteHrEntry>(out, ink, count, showWhite, background);
  const auto g = garment(background);
  // The white amount of each white value and the garment it lightens.
  std::array<int, 65> amount{};
  std::array<std::array<int, 3>, 65> base{};
  for (std::size_t w = 0; w < amount.size(); ++w) {
    amount[w] = (CalW2[w] + CalW[w]) / 2;
    base[w] = lightenedGarment(g, amount[w]);
  }
  for (int i = 0; i < count; ++i, ink += 4, out += 3) {
    const std::array<int, 3>& under = base[static_cast<std::size_t>(stages::clampWhite(white[i]))];
    if (showWhite) {
      put(out, under);
      continue;
    }
    const std::uint8_t* e = stages::wcmyHrEntry(ink);
    if (e[0] == 255 && e[1] == 255 && e[2] == 255) {
      put(out, under);
      continue;
    }
    const auto x = laidOn(e, lightenedGarment(g, amount[static_cast<std::size_t>(stages::whiteCarry(white[i]))]));
    std::array<int, 3> shown{};
    // Integer part of x x base / 255 + 0.5, in integers.
    for (std::size_t ch = 0; ch < 3; ++ch) shown[ch] = (2 * x[ch] * under[ch] + 255) / 510;
    put(out, shown);
  }
}

const printfile::PreviewColour& viewerPreviewColour() {
  static const printfile::PreviewColour colour{
      ViewerColorAdvancedCM, ViewerColorAdvancedCM_HR, ViewerColorNoWhite,  ViewerColorNoWhite_HR,
      ViewerColorWCMY,       ViewerColorWCMY_HR,       ViewerColorNoBKS,    ViewerColorWCMY2_HR,
      {{{3, 3}, {3, 3}}},
  };
  return colour;
}

}  // namespace vemra::viewer
