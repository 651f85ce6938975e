// Loading print files for windows.
#include "apps/viewer/file_load.h"

namespace vemra::viewer {

LoadedFile loadCacheFile(const std::string& path, const wizard::StringTable& strings, std::uint64_t maxBytes) {
  LoadedFile loaded;
  loaded.path = path;
  auto file = CacheFile::open(path);
  // Swapped for another file since it was seen finished: left alone.
  if (!file || !isAutoOpenName(path) || file->mode() != 0777) return loaded;
  loaded.file = std::make_shared<const CacheFile>(std::move(*file));
  loaded.outcome = LoadedFile::Outcome::Unreadable;
  if (loaded.file->size() > maxBytes) return loaded;
  // Read no further than the size checked, however the file grows meanwhile.
  auto model = std::make_shared<QopString>(loaded.file->readPath(), strings, loaded.file->size());
  // Written to while it was read: not the finished file it was.
  if (model->loadData() < 0 || !loaded.file->unchanged()) return loaded;
  loaded.model = std::move(model);
  loaded.outcome = LoadedFile::Outcome::Opened;
  return loaded;
}

LoadedFile loadUserFile(const std::string& path, const wizard::StringTable& strings, std::uint64_t maxBytes) {
  LoadedFile loaded;
  loaded.path = path;
  loaded.outcome = LoadedFile::Outcome::Unreadable;
  // Only a regular file, checked and read through one descriptor: a device
  // or a pipe would be read without end, and a file put in the checked one's
  // place is not the one read.
  const auto file = CacheFile::open(path, CacheFile::Links::Followed);
  if (!file || file->size() > maxBytes) return loaded;
  auto model = std::make_shared<QopString>(file->readPath(), strings, file->size());
  if (model->loadData() < 0) return loaded;
  loaded.model = std::move(model);
  loaded.outcome = LoadedFile::Outcome::Opened;
  return loaded;
}

}  // namespace vemra::viewer
