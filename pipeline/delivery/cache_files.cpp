// Cache-folder files: exclusive creation with bumped names, publication by mode.
#include "pipeline/delivery/cache_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/folders.h"

namespace vemra {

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

std::string spoolFilePath(long number) { return platform::cacheFolder() + std::to_string(number) + ".tmp"; }

namespace {

// The whole file, for a lock of kind type.
struct flock wholeFile(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

}  // namespace

bool lockSpoolFile(int fd) {
  struct flock range = wholeFile(F_WRLCK);
  return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool spoolFileLocked(int fd) {
  // Asked as a reader: readers of the file (anyone) cannot hold it up, a
  // write lock (the writer alone) can.
  struct flock range = wholeFile(F_RDLCK);
  return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool pathNamesFile(const std::string& path, int fd) {
  struct stat named {}, opened {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

CacheFile::~CacheFile() { discard(); }

bool CacheFile::open(const std::string& path, unsigned mode) {
  // Between the creation and the lock, a cleaner that found the file without
  // a lock may have removed it: then the name is made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX) != 0 || !pathNamesFile(path, fd)) {
      ::close(fd);
      continue;
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      const int saved = errno;
      ::unlink(path.c_str());
      ::close(fd);
      errno = saved;
      return false;
    }
    path_ = path;
    return true;
  }
  errno = EBUSY;
  return false;
}

int removeAbandonedCacheFiles(const std::string& extension) {
  const std::string folder = platform::cacheFolder();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return 0;
  const uid_t self = ::geteuid();
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
      continue;
    }
    const std::string path = folder + name;
    auto abandoned = [self](const struct stat& info) {
      return S_ISREG(info.st_mode) && info.st_uid == self && (info.st_mode & 07777) == 0600;
    };
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !abandoned(info)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer holds its file's lock until it publishes or removes the file;
    // the name is checked again under the lock, as it may by now be another's.
    if (::fstat(fd, &info) == 0 && abandoned(info) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && pathNamesFile(path, fd) &&
        ::unlink(path.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

namespace {
constexpr int kMaxBumps = 1000;
}  // namespace

bool CacheFile::create(const std::string& stem, const std::string& extension, std::string& error,
                       unsigned mode) {
  discard();
  if (!ensureCacheFolder(error)) return false;
  for (int bump = 0; bump < kMaxBumps; ++bump) {
    const std::string path = platform::cacheFolder() + stem + (bump ? "-" + std::to_string(bump) : "") + extension;
    if (open(path, mode)) return true;
    if (errno != EEXIST) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  error = "every name for " + stem + extension + " in the cache folder is taken";
  return false;
}

bool CacheFile::createNumbered(long& number, const std::string& extension, std::string& error, unsigned mode) {
  discard();
  if (!ensureCacheFolder(error)) return false;
  for (int bump = 0; bump < kMaxBumps; ++bump, ++number) {
    const std::string path = platform::cacheFolder() + std::to_string(number) + extension;
    if (open(path, mode)) return true;
    if (errno != EEXIST) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  error = "every number for a" + extension + " file in the cache folder is taken";
  return false;
}

bool CacheFile::publish(std::string& error, unsigned mode) {
  if (!stream_) {
    error = "no cache file to publish";
    return false;
  }
  FILE* stream = stream_;
  const bool named = stillNamed();
  stream_ = nullptr;
  const bool written = std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
  // The mode goes on the open file: in the open folder the name may by now
  // be someone else's link, which chmod would follow.
  const bool moded = written && ::fchmod(::fileno(stream), mode) == 0;
  const int modeErrno = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    if (named) ::unlink(path_.c_str());
    return false;
  }
  if (!moded) {
    error = "cannot set the mode of " + path_ + ": " + std::strerror(modeErrno);
    return false;
  }
  return true;
}

void CacheFile::discard() {
  if (!stream_) return;
  // Removed while locked (once unlocked, the name may be a cleaner's to
  // take), and only while the name is still this file's.
  if (stillNamed()) ::unlink(path_.c_str());
  std::fclose(stream_);
  stream_ = nullptr;
}

}  // namespace vemra
