// Loading print files for windows.
#include "apps/viewer/file_load.h"

#include <algorithm>

namespace vemra::viewer {
namespace {

// Reads the checked file no further than the size checked, however it grows
// meanwhile; refused when it was written to while it was read.
void readInto(LoadedFile& loaded, const wizard::StringTable& strings, std::uint64_t maxBytes,
              const ReadingNotice& reading) {
  loaded.outcome = LoadedFile::Outcome::Unreadable;
  if (loaded.file->size() > maxBytes) return;
  if (reading) reading(loaded.path, loaded.file->size());
  auto model = std::make_shared<QopString>(loaded.file->readPath(), strings, loaded.file->size());
  if (model->loadData() < 0 || !loaded.file->unchanged()) return;
  loaded.model = std::move(model);
  loaded.outcome = LoadedFile::Outcome::Opened;
}

}  // namespace

std::optional<CacheFile> openCacheFile(const std::string& path) {
  auto file = CacheFile::open(path);
  // Swapped for another file since it was seen finished: left alone.
  if (!file || !isAutoOpenName(path) || file->mode() != 0777) return std::nullopt;
  return file;
}

LoadedFile loadCacheFile(const std::string& path, std::shared_ptr<const CacheFile> file,
                         const wizard::StringTable& strings, std::uint64_t maxBytes, const ReadingNotice& reading) {
  LoadedFile loaded;
  loaded.path = path;
  loaded.file = std::move(file);
  readInto(loaded, strings, maxBytes, reading);
  return loaded;
}

LoadedFile loadUserFile(const std::string& path, const wizard::StringTable& strings, std::uint64_t maxBytes,
                        const std::vector<FileIdentity>& shown, const ReadingNotice& reading) {
  LoadedFile loaded;
  loaded.path = path;
  loaded.outcome = LoadedFile::Outcome::Unreadable;
  // Only a regular file, checked and read through one descriptor: a device
  // or a pipe would be read without end, and a file put in the checked one's
  // place is not the one read.
  auto file = CacheFile::open(path, CacheFile::Links::Followed);
  if (!file) return loaded;
  loaded.file = std::make_shared<const CacheFile>(std::move(*file));
  if (std::find(shown.begin(), shown.end(), loaded.file->identity()) != shown.end()) {
    loaded.outcome = LoadedFile::Outcome::AlreadyOpen;
    return loaded;
  }
  readInto(loaded, strings, maxBytes, reading);
  return loaded;
}

}  // namespace vemra::viewer
