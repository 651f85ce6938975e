// Saving an auto-opened print file where the user chose. Its bytes are read
// through the descriptor the window loaded it from (whatever its name in the
// cache folder holds by now) into a new file beside the destination, made by
// the viewer so that the user owns it with the permissions the umask gives,
// synced, and renamed over the destination. Either the whole file is at the
// destination or nothing there changed; the cache file is the caller's.
#pragma once

#include <string>

namespace vemra::viewer {

// Empty on success, else what went wrong (for the alert).
std::string saveCopy(int from, const std::string& to);

}  // namespace vemra::viewer
