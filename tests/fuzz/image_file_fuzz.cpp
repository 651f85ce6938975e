// The image files QZPrintFile prints: the format told by the first bytes, the
// headers read here (PNM, TGA, ICO, RIFF), the JPEG marker walk, and what the
// loader or libpng then makes of the file within a small bound; a picture
// read is drawn into a band.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pipeline/job/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".img");
  vemra::jpegIsWhole({data, size});
  // 16384 pixels at most, and a rectangle of 40 x 30 to scale larger ones to.
  const vemra::PictureBound bound{4 * 128 * 128, 40, 30};
  vemra::Picture picture;
  if (!vemra::readImageFile(file.write({data, size}), bound, picture)) return 0;
  std::vector<std::uint8_t> band;
  vemra::drawImageIntoBand(picture, {0, 0, 40, 30}, 48, 0, 30, band);
  return 0;
}
