// Moving a print file where the user saves it: one rename on the same file
// system; across file systems a copy into the destination folder, synced,
// renamed over the destination, then the source removed. Either the whole
// file is at the destination and the source is gone, or nothing changed.
#pragma once

#include <string>

namespace vemra::viewer {

// Empty on success, else what went wrong (for the alert).
std::string moveFile(const std::string& from, const std::string& to);

}  // namespace vemra::viewer
