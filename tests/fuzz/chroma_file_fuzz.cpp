// Chroma (saturation) files: four curves and the blend of a level.
#include "fuzz/fuzz_input.h"
#include "pipeline/colour/colour_adjust.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qocp");
  vemra::fuzz::Choices choices({data, size});
  const int level = static_cast<int>(choices.byte()) - 8;
  Curve256 curve{};
  OpenQocpFileAt(file.write(choices.rest()), curve, level);
  return 0;
}
