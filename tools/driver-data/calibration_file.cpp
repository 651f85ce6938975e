// Calibration files (.qoc): per-ink curves from the LUT scale (256 points for
// 0 .. 4080) to the output scale 0 .. 65280, rising and ending at full scale.
// Colour-only files hold K, Y, C, M; white files add five white curves for the
// mask percentages 0, 10, 20, 30 and 40.
#include <array>
#include <cmath>

#include "driver_data.h"
#include "pipeline/colour/auto_setting.h"

namespace vemra::driverdata {
namespace {

// Dot-gain compensation of K, Y, C, M: a power above 1 holds back the middle tones.
constexpr std::array<double, 4> kColourPower{1.10, 1.05, 1.15, 1.15};

std::vector<double> powerCurve(double power) {
  std::vector<double> curve(256);
  for (int i = 0; i < 256; ++i) curve[i] = 65280 * std::pow(i / 255.0, power);
  return curve;
}

std::vector<std::uint8_t> calibrationFile(std::string_view name, bool white) {
  std::vector<std::uint8_t> bytes =
      tableHeader(std::string_view("Quolte Calibration File\0", 24), white ? 10 : 6, 16);
  // 1200 dpi: more, smaller drops gain more.
  const double extra = name.find("_HR") != std::string_view::npos ? 0.05 : 0.0;
  for (double p : kColourPower) appendCurve(bytes, powerCurve(p + extra));
  if (white)
    for (int mask = 0; mask <= 40; mask += 10) appendCurve(bytes, powerCurve(0.8 + mask / 40.0 * 0.6));
  return bytes;
}

}  // namespace

void writeCalibrationFiles(Output& out) {
  for (const pipeline::CalibrationRow& row : pipeline::kCalibrationRows)
    out.write(std::string(row.name), calibrationFile(row.name, row.group != pipeline::WhiteGroup::None));
}

}  // namespace vemra::driverdata
