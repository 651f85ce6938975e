// The document window's layout and ruler arithmetic.
#include "apps/viewer/window_geometry.h"

#include <algorithm>

namespace vemra::viewer {

// Plain arithmetic that keeps no state: one function scales and places the preview, one turns its
// height into points per inch, and one spaces ruler ticks at such a rate.
Rect previewFrame(const Rect& view, int px, int py) {
  const double W = std::max(0.0, view.x + view.width - 465);
  const double H = std::max(0.0, view.y + view.height - 158);
  double s;
  if (px > 16 || py > 18) s = std::min(px > 0 ? W / px : W, py > 0 ? H / py : H);
  else s = std::min(W / 16, H / 18);
  const double w = std::max(0, px) * s, h = std::max(0, py) * s;
  return {(W - w) / 2 + 420, H - h + 126, w, h};
}

double rulerRate(double imageHeight, int py) { return py > 0 ? imageHeight / py : 0.0; }

std::vector<RulerTick> rulerTicks(int inches, double centre, double rate, double low, double high) {
  std::vector<RulerTick> ticks;
  if (inches <= 0) return ticks;
  const int n = inches / 2;
  for (int i = -n; i <= n; ++i) {
    const double at = centre + i * rate;
    if (at < low - 1 || at > high + 1) continue;
    // For 16 inches i runs from -8 to 8 and 2i divides evenly at -8, 0 and 8; for 15 only 0 does.
    ticks.push_back({i, at, (2 * i) % inches == 0});
  }
  return ticks;
}

}  // namespace vemra::viewer
