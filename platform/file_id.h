// A file as the system knows it, whatever name it is reached by: the device
// and inode that stat gives.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace vemra::platform {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
inline FileId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

}  // namespace vemra::platform
