// The image files QZPrintFile prints: the format told by the first bytes, the
// headers read here (PNM, TGA, BMP, ICO, the GIF walk), and what libpng,
// libjpeg-turbo, libtiff, libwebp or the loader then make of the file within
// a small bound; a picture read is drawn into a band. The target's
// -malloc_limit_mb is that bound: an allocation beyond it is a finding.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pipeline/job/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".img");
  // 16384 pixels at most, a rectangle of 40 x 30 to scale larger ones to, and
  // 8 MiB for a decoder's work.
  const vemra::PictureBound bound{4 * 128 * 128, 40, 30, std::uint64_t(8) << 20};
  vemra::Picture picture;
  if (!vemra::readImageFile(file.write({data, size}), bound, picture)) return 0;
  std::vector<std::uint8_t> band;
  vemra::drawImageIntoBand(picture, {0, 0, 40, 30}, 48, 0, 30, band);
  return 0;
}
