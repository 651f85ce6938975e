// The document window's arithmetic without widgets: where the preview goes
// in the window, the rulers' tick marks, and the ruler values in inches. The
// window's coordinates have their origin at the lower left, y upwards, in
// points. A window smaller than its fixed parts, or a platen of size 0,
// gives empty sizes and no ticks, never a division by zero.
#pragma once

#include <vector>

namespace vemra::viewer {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// The preview's frame in a window view of that frame for a platen of px x py
// whole inches: every platen of at most 16 x 18 inches at the scale of a
// 16 x 18 inch one, larger ones fitted; centred right of x = 420, top-aligned
// above y = 126.
Rect previewFrame(const Rect& view, int px, int py);

// Points per inch of a preview whose image is imageHeight points high.
double rulerRate(double imageHeight, int py);

// One tick of a ruler: its place along the ruler and whether it is a long one.
struct RulerTick {
  int inch;        // inches from the platen centre
  double position; // centre + inch x rate
  bool isLong;     // the centre and, for even sizes, the platen edges
};

// The ticks of a ruler over a platen side of `inches` whole inches: one per
// inch from the centre, those more than one point outside [low, high] left out.
std::vector<RulerTick> rulerTicks(int inches, double centre, double rate, double low, double high);

}  // namespace vemra::viewer
