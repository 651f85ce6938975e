// LUT files: the RGB form (8- or 16-bit nodes) and the K, Y, C, M (W) form;
// an opened table converts a ramp of pixels, so node values reach the code
// that indexes with them.
#include <array>

#include "fuzz/fuzz_input.h"
#include "pipeline/colour/lut_conversion.h"
#include "pipeline/colour/rgb_lut.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qol");
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t form = choices.byte();
  const std::string& path = file.write(choices.rest());
  std::array<std::uint8_t, 3 * 256> ramp;
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  int error = 0;
  if (form % 3 == 0) {
    const LutHandle lut = OpenQOLutParam(path, form & 0x80, &error);
    if (!lut) return 0;
    std::array<std::uint8_t, 3 * 256> out;
    QOLut(lut.get(), ramp.data(), out.data(), 256);
    std::array<std::uint16_t, 3> pixel;
    RGB8ToRGB16_Sankaku(*lut, ramp[0], ramp[1], ramp[2], pixel.data());
  } else {
    const bool white = form % 3 == 2;
    const LutHandle lut = OpenQOLutParam_OutCMYKW(path, white, form & 0x80, &error);
    if (!lut) return 0;
    std::array<std::array<std::uint16_t, 256>, 5> planes;
    std::array<std::uint16_t*, 5> pointers;
    for (std::size_t p = 0; p < 5; ++p) pointers[p] = planes[p].data();
    if (white)
      QOLutRGB8toCMYKW16(lut.get(), ramp.data(), pointers.data(), 256, 0);
    else
      QOLutRGB8toCMYK16(lut.get(), ramp.data(), pointers.data(), 256, 0);
  }
  return 0;
}
