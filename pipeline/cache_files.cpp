// Cache-folder files: exclusive creation with bumped names, publication by mode.
#include "pipeline/cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folders.h"

namespace vemra {

// Creates files in the cache folder so that an unfinished one does not stay behind.
// CacheFile::create opens a new file under a free name, the caller writes to its stream, and
// publish flushes it, closes it and sets its final mode. Until publish is called, discard, which
// the destructor and a new create also run, closes and deletes the file.
bool ensureCacheFolder(std::string& error) {
  const std::string folder = platform::cacheFolder();
  if (::mkdir(folder.c_str(), 0777) == 0) {
    ::chmod(folder.c_str(), 0777);  // the umask took bits away
    return true;
  }
  struct stat info {};
  if (errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  error = "cannot make the cache folder " + folder + ": " + std::strerror(errno);
  return false;
}

// The parts are joined without a separator, so the folder has to end in a slash.
std::string spoolFilePath(long number) { return platform::cacheFolder() + std::to_string(number) + ".tmp"; }

CacheFile::~CacheFile() { discard(); }

bool CacheFile::create(const std::string& stem, const std::string& extension, std::string& error,
                       unsigned mode) {
  discard();
  if (!ensureCacheFolder(error)) return false;
  constexpr int kMaxBumps = 1000;
  // The names tried are stem, stem-1 and so on up to stem-999. O_EXCL makes the test for a free
  // name and the creation one step, so two processes cannot get the same file.
  for (int bump = 0; bump < kMaxBumps; ++bump) {
    std::string path = platform::cacheFolder() + stem;
    if (bump > 0) path += "-" + std::to_string(bump);
    path += extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      path_ = path;
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      ::close(fd);
      ::unlink(path.c_str());
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    path_ = path;
    return true;
  }
  error = "every name for " + stem + extension + " in the cache folder is taken";
  return false;
}

bool CacheFile::publish(std::string& error, unsigned mode) {
  if (!stream_) {
    error = "no cache file to publish";
    return false;
  }
  FILE* stream = stream_;
  // Cleared first, so that a later discard neither closes the stream twice nor deletes the
  // published file.
  stream_ = nullptr;
  const bool written = std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    ::unlink(path_.c_str());
    return false;
  }
  // The mode is set last, once the content is complete, and chmod is not subject to the umask.
  if (::chmod(path_.c_str(), mode) != 0) {
    error = "cannot set the mode of " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void CacheFile::discard() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  ::unlink(path_.c_str());
}

}  // namespace vemra
