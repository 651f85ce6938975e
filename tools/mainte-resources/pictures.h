// The pictures the maintenance pages show beside their steps, and the
// program's icon.
#pragma once

#include <string>
#include <vector>

namespace vemra::resources {

// File names of the pictures, icon included.
std::vector<std::string> pictureNames();
// Draws every picture into the folder as PNG; false when one cannot be written.
bool writePictures(const std::string& folder);

}  // namespace vemra::resources
