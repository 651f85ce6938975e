// Calibration files, with the driver folder's balance file beside them and
// the balance and white settings of a job taken from the input.
#include "fuzz/fuzz_input.h"
#include "pipeline/colour/calibration.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qoc");
  vemra::fuzz::Choices choices({data, size});
  CalibrationSettings settings;
  const auto balance = [&choices] { return static_cast<std::int32_t>(choices.byte() % 13) - 6; };
  settings.cyanBalance = balance();
  settings.magentaBalance = balance();
  settings.yellowBalance = balance();
  settings.blackBalance = balance();
  const std::uint8_t white = choices.byte();
  settings.white = white & 1;
  settings.whiteType = (white >> 1) & 3;
  settings.maskPercent = choices.byte() % 101;
  settings.whiteMinimum = choices.byte() * 16;
  settings.path = file.write(choices.rest());
  settings.balancePath = VEMRA_FUZZ_BALANCE_FILE;
  int error = 0;
  OpenQOCalibration12Param(settings, &error);
  return 0;
}
