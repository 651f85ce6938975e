// Folder lookup: an environment override wins over the build-time default, and
// every result ends with one slash so that callers can append file names.
#include "platform/folders.h"

#include <cstdlib>

#include "platform/build_config.h"

namespace vemra::platform {
namespace {

std::string folderFrom(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string folder = (value && *value) ? value : fallback;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string driverFolder() { return folderFrom("VEMRA_DRIVER_DIR", VEMRA_BUILD_DRIVER_DIR); }
std::string cacheFolder() { return folderFrom("VEMRA_CACHE_DIR", VEMRA_BUILD_CACHE_DIR); }
std::string resourceFolder() { return folderFrom("VEMRA_RESOURCE_DIR", VEMRA_BUILD_RESOURCE_DIR); }
std::string temporaryFolder() { return folderFrom("TMPDIR", "/tmp/"); }

}  // namespace vemra::platform
