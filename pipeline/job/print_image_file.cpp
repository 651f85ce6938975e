// QZPrintFile: prints an image file through the job functions, drawing it
// scaled into its rectangle band by band, 600 lines at a time. The picture is
// read within the bound its rectangle sets (pictureBoundFor): 4 bytes a pixel
// of the rectangle, at least 128 MiB and at most 2 GiB; its decoder works
// within an allowance of its own (kDecoderAllowance).
#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/job/image_file.h"
#include "vemra/print_job.h"

namespace {

constexpr int kBandLines = 600;

}  // namespace

extern "C" VEMRA_API int QZPrintFile(const char* queue, uint64_t topLeft, uint64_t bottomRight, const char* imagePath,
                                     bool fixWhite, _VEMRA_OPTION option) {
  const vemra::PageRect rect{static_cast<std::int32_t>(topLeft & 0xFFFFFFFFu), static_cast<std::int32_t>(topLeft >> 32),
                             static_cast<std::int32_t>(bottomRight & 0xFFFFFFFFu),
                             static_cast<std::int32_t>(bottomRight >> 32)};
  vemra::Picture picture;
  if (!imagePath || !vemra::readImageFile(imagePath, vemra::pictureBoundFor(rect), picture)) {
    return QZ_JOB_IMAGE_UNREADABLE;
  }
  if (fixWhite) {
    const auto channels = static_cast<std::size_t>(picture.channels);
    for (int y = 0; y < picture.height; ++y) {
      std::uint8_t* p = picture.row(y);
      for (int x = 0; x < picture.width; ++x, p += channels) {
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
      }
    }
  }
  if (option.pageSize > 6) return VEMRA_OPTION_PAGE_SIZE;
  const PRINT_INFO printInfo = Vemra_OptionToPrintInfo(option);
  const int width = printInfo.platen.width;

  QZPrintJob* job = nullptr;
  if (const int code = QZOpenPrinter(&job, queue, option); code < 0) return code;
  const std::int64_t lines = std::min<std::int64_t>(printInfo.platen.height, rect.bottom);
  std::vector<std::uint8_t> band;
  for (std::int64_t line = std::max<std::int64_t>(rect.top, 0); line < lines; line += kBandLines) {
    vemra::drawImageIntoBand(picture, rect, width, static_cast<int>(line), kBandLines, band);
    const int code =
        QZProcessImage_RGBA(job, QZ_PACK_SIZE(width, kBandLines), band.data(), static_cast<int>(line), false);
    if (code < 0) {
      QZClosePrinter(job);
      return code;
    }
  }
  return QZClosePrinter(job);
}
