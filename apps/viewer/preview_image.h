// A document's preview picture.
#pragma once

#include <cstdint>
#include <vector>

namespace vemra::viewer {

// A preview picture: rows top first, 3 bytes a pixel (red, green, blue).
struct PreviewImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

}  // namespace vemra::viewer
