// Previews as Qt images.
#include "apps/viewer/qt/preview_renderer.h"

#include <vector>

namespace vemra::viewer::qt {

QImage toQImage(PreviewImage&& image) {
  if (image.width <= 0 || image.height <= 0) return QImage();
  auto* pixels = new std::vector<std::uint8_t>(std::move(image.rgb));
  // In the 32-bit form Qt draws and scales fastest: scaling a full platen's
  // picture to the window took some 800 ms from 24-bit pixels and 15 ms
  // from these, on the window's thread.
  return QImage(
             pixels->data(), image.width, image.height, static_cast<qsizetype>(image.width) * 3,
             QImage::Format_RGB888, [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, pixels)
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace vemra::viewer::qt
