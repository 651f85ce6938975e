// Balance files: eleven lines of a balance value and two exponents.
#include "fuzz/fuzz_input.h"
#include "pipeline/colour/calibration.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".ab");
  BalanceLines lines{};
  if (OpenBalanceFile(file.write({data, size}), lines) != 0) return 0;
  Curve256 curve{};
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(4 * i);
  for (const auto& line : lines) applyBalance(curve, line[0]);
  return 0;
}
