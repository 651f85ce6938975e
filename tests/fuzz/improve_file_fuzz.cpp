// Improve (contrast) files: the five curves and the job's blend of a level.
#include <array>

#include "fuzz/fuzz_input.h"
#include "pipeline/colour/colour_adjust.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qoia");
  vemra::fuzz::Choices choices({data, size});
  const int level = static_cast<int>(choices.byte()) - 8;  // a few levels outside 0 .. 40
  int error = 0;
  const ImproveHandle handle = OpenQOImproveColorParam(file.write(choices.rest()), level, &error);
  if (!handle) return 0;
  std::array<std::uint8_t, 3 * 256> rgb;
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint16_t, 3 * 256> out;
  QOImproveColor(handle.get(), rgb.data(), out.data(), 256);
  return 0;
}
