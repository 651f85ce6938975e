// Previews as Qt images.
#include "apps/viewer/qt/preview_renderer.h"

#include <vector>

namespace vemra::viewer::qt {

QImage toQImage(PreviewImage&& image) {
  if (image.width <= 0 || image.height <= 0) return QImage();
  auto* pixels = new std::vector<std::uint8_t>(std::move(image.rgb));
  return QImage(
      pixels->data(), image.width, image.height, static_cast<qsizetype>(image.width) * 3, QImage::Format_RGB888,
      [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, pixels);
}

}  // namespace vemra::viewer::qt
