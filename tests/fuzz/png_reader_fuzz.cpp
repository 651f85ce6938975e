// The print-file tools' PNG reader: the signature check and libpng's decoding
// into rows bottom first, then a scaling of what was read.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "printfile/png_image.h"

using namespace vemra::printfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".png");
  const char* path = file.write({data, size}).c_str();
  PngImage image;
  if (!checkPng(path) || !loadPng(path, image)) return 0;
  std::vector<std::uint8_t> small(16 * 16 * 4);
  const PixelView source{image.width, image.height, image.channels, image.data.data()};
  resizeImage(source, PixelView{16, 16, image.channels, small.data()});
  return 0;
}
