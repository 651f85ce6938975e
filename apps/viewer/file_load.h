// Loading a print file into the model of a window, on any thread (the string
// table is only read). A cache file is opened without following links and
// checked on its descriptor (a regular file with permissions exactly 0777, no
// larger than any print file); a file the user chose is opened following
// links, and held to the same size. Either is read through that descriptor
// no further than the size checked, refused when it changed while it was
// read, and the window keeps the descriptor: what was checked is what is
// read, shown, saved and deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/qop_string.h"

namespace vemra::viewer {

struct LoadedFile {
  enum class Outcome {
    Opened,       // model holds the loaded file
    Unreadable,   // no print file (too large, damaged, or changed while read)
    Ignored,      // gone, a link, not a regular file or not finished: left alone
    AlreadyOpen,  // a file the user chose that a window shows already: not read
  };
  Outcome outcome = Outcome::Ignored;
  std::string path;
  std::shared_ptr<QopString> model;
  // The descriptor the file was read through (Opened and Unreadable; for
  // AlreadyOpen, the one that found it open).
  std::shared_ptr<const CacheFile> file;
};

// Told, on the loading thread, of a file checked and about to be read, with
// the bytes that will be read.
using ReadingNotice = std::function<void(const std::string& path, std::uint64_t bytes)>;

// The cache file at the path, opened when the viewer may open it by itself:
// a finished print file checked on its descriptor. None otherwise.
std::optional<CacheFile> openCacheFile(const std::string& path);
// Reads an opened cache file: Opened or Unreadable.
LoadedFile loadCacheFile(const std::string& path, std::shared_ptr<const CacheFile> file,
                         const wizard::StringTable& strings, std::uint64_t maxBytes = kMaxPrintFileBytes,
                         const ReadingNotice& reading = {});
// A file the user opened (links followed, any permissions): Opened or
// Unreadable; AlreadyOpen, unread, when it is one of `shown`.
LoadedFile loadUserFile(const std::string& path, const wizard::StringTable& strings,
                        std::uint64_t maxBytes = kMaxPrintFileBytes, const std::vector<FileIdentity>& shown = {},
                        const ReadingNotice& reading = {});

}  // namespace vemra::viewer
