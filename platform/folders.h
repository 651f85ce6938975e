// The folders the system reads and writes: driver tables, the cache folder for
// print files and spool files, and application resources. Each is fixed at
// build time and can be moved at run time through an environment variable.
#pragma once

#include <string>

namespace vemra::platform {

// Driver folder with its trailing slash ($VEMRA_DRIVER_DIR, else the installed one).
std::string driverFolder();
// Cache folder with its trailing slash ($VEMRA_CACHE_DIR, else /var/cache/zorvane/vemra/).
std::string cacheFolder();
// Application resource folder with its trailing slash ($VEMRA_RESOURCE_DIR).
std::string resourceFolder();
// Folder for temporary data with its trailing slash: $TMPDIR (the print system
// gives its filters one of its own), else /tmp/.
std::string temporaryFolder();

}  // namespace vemra::platform
