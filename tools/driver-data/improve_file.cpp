// The improve file (VemraN.qoia): contrast curves for levels 0, 10, 20, 30 and
// 40, 10-bit (0 .. 1020). Level 0 is the identity; higher levels follow an
// S-curve x - a sin(2 pi x) / (2 pi), which stays rising for a below 1.
#include <cmath>
#include <numbers>

#include "driver_data.h"

namespace vemra::driverdata {

void writeImproveFile(Output& out) {
  std::vector<std::uint8_t> bytes = tableHeader(std::string_view("Quolte Improve File\0", 20), 7, 10);
  for (int level = 0; level <= 40; level += 10) {
    const double a = level / 50.0;
    std::vector<double> curve(256);
    for (int i = 0; i < 256; ++i) {
      const double x = i / 255.0;
      curve[i] = 1020 * (x - a * std::sin(2 * std::numbers::pi * x) / (2 * std::numbers::pi));
    }
    appendCurve(bytes, curve);
  }
  out.write("VemraN.qoia", bytes);
}

}  // namespace vemra::driverdata
