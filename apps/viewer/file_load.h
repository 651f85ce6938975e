// Loading a print file into the model of a window. A cache file is opened
// without following links, checked on its descriptor (a regular file with
// permissions exactly 0777, no larger than any print file) and read through
// that descriptor, which the window keeps: what was checked is what is read,
// saved and deleted. A file the user chose is held to the same size. Both
// run on any thread (the string table is only read).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/qop_string.h"

namespace vemra::viewer {

struct LoadedFile {
  enum class Outcome {
    Opened,      // model holds the loaded file
    Unreadable,  // no print file (too large, damaged, or changed while read)
    Ignored,     // gone, a link, not a regular file or not finished: left alone
  };
  Outcome outcome = Outcome::Ignored;
  std::string path;
  std::shared_ptr<QopString> model;
  // A cache file's descriptor as it was read (Opened and Unreadable).
  std::shared_ptr<const CacheFile> file;
};

LoadedFile loadCacheFile(const std::string& path, const wizard::StringTable& strings,
                         std::uint64_t maxBytes = kMaxPrintFileBytes);
// A file the user opened (links followed, any permissions): Opened or Unreadable.
LoadedFile loadUserFile(const std::string& path, const wizard::StringTable& strings,
                        std::uint64_t maxBytes = kMaxPrintFileBytes);

}  // namespace vemra::viewer
