// The chroma file (Vemra.qocp): relative-chroma curves for saturation levels
// 10, 20, 30 and 40 in quarter steps (0 .. 1020). Each lifts the middle chroma
// with a power below 1 and keeps both ends: no chroma stays none, full stays full.
#include <cmath>

#include "driver_data.h"

namespace vemra::driverdata {

void writeChromaFile(Output& out) {
  std::vector<std::uint8_t> bytes = tableHeader(std::string_view("Quolte Chroma File\0", 19), 1, 0);
  for (int level = 10; level <= 40; level += 10) {
    const double power = 1 / (1 + level / 100.0);
    std::vector<double> curve(256);
    for (int i = 0; i < 256; ++i) curve[i] = 1020 * std::pow(i / 255.0, power);
    appendCurve(bytes, curve);
  }
  out.write("Vemra.qocp", bytes);
}

}  // namespace vemra::driverdata
