// The cache folder's rules and its watch.
#include "apps/viewer/cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace vemra::viewer {

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool isPrintFileName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return std::any_of(std::begin(kPrintFileExtensions), std::end(kPrintFileExtensions),
                     [&](const char* e) { return ext == e; });
}

bool isAutoOpenName(const std::string& path) { return lowerExtension(path) == "qovm"; }

bool isFinishedPrintFile(const std::string& path, struct stat* seen) {
  if (!isAutoOpenName(path)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (seen != nullptr) *seen = st;
  return (st.st_mode & 07777) == 0777;
}

std::optional<CacheFile> CacheFile::open(const std::string& path, Links links) {
  // Not blocking: a pipe or a device put in the file's place is not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refused ? O_NOFOLLOW : 0));
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return std::nullopt;
  }
  return CacheFile(fd, st);
}

CacheFile::CacheFile(int fd, const struct stat& st)
    : fd_(fd),
      identity_{st.st_dev, st.st_ino},
      mode_(st.st_mode & 07777),
      size_(static_cast<std::uint64_t>(st.st_size)),
      changedSeconds_(st.st_mtim.tv_sec),
      changedNanoseconds_(st.st_mtim.tv_nsec) {}

CacheFile::CacheFile(CacheFile&& other) noexcept
    : fd_(other.fd_),
      identity_(other.identity_),
      mode_(other.mode_),
      size_(other.size_),
      changedSeconds_(other.changedSeconds_),
      changedNanoseconds_(other.changedNanoseconds_) {
  other.fd_ = -1;
}

CacheFile::~CacheFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string CacheFile::readPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool CacheFile::unchanged() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == size_ &&
         st.st_mtim.tv_sec == changedSeconds_ && st.st_mtim.tv_nsec == changedNanoseconds_;
}

namespace {

// The stream of a file's loaded bytes: read with pread from where the last
// read ended, up to the size the file had when opened.
struct LoadedBytes {
  const CacheFile* file;
  std::uint64_t at = 0;
};

ssize_t readLoaded(void* cookie, char* buffer, std::size_t size) {
  auto& s = *static_cast<LoadedBytes*>(cookie);
  const std::uint64_t left = s.file->size() - s.at;
  if (left == 0 || size == 0) {
    if (s.file->unchanged()) return 0;
    errno = ESTALE;  // written to since it was loaded
    return -1;
  }
  for (;;) {
    const ssize_t n = ::pread(s.file->fd(), buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)),
                              static_cast<off_t>(s.at));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ESTALE;  // cut short since it was loaded
    if (n <= 0) return -1;
    s.at += static_cast<std::uint64_t>(n);
    return n;
  }
}

int closeLoaded(void* cookie) {
  delete static_cast<LoadedBytes*>(cookie);
  return 0;
}

}  // namespace

CacheFile::Stream CacheFile::loadedBytes() const {
  auto* cookie = new LoadedBytes{this};
  std::FILE* stream = ::fopencookie(cookie, "r", {readLoaded, nullptr, nullptr, closeLoaded});
  if (stream == nullptr) delete cookie;
  return Stream(stream, std::fclose);
}

bool CacheFile::isAt(const std::string& path, bool followLinks) const {
  struct stat st {};
  const int got = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return got == 0 && S_ISREG(st.st_mode) && FileIdentity{st.st_dev, st.st_ino} == identity_;
}

int removeCacheFile(const std::string& path, const FileIdentity& identity) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != identity)
    return 0;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int removeCacheJob(const std::string& path, const CacheFile& file) {
  int failed = removeCacheFile(path, file.identity());
  struct stat st {};
  // The file's link count says how many names are left to look for: none
  // (the usual case) costs no look at the folder.
  if (::fstat(file.fd(), &st) != 0 || st.st_nlink == 0) return failed;
  const auto slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.empty() ? "." : base.c_str()), ::closedir);
  if (!dir) return failed;
  auto left = st.st_nlink;  // names of it elsewhere are never found: the folder is read to its end
  for (const dirent* e; left > 0 && (e = ::readdir(dir.get())) != nullptr;) {
    // Another file by the entry's own inode number: passed without a look,
    // so that a job with a name elsewhere costs a read of the folder, not a
    // look at each of its entries (a folder of many, on the window's thread).
    if (e->d_ino != file.identity().inode) continue;
    const std::string other = base + e->d_name;
    struct stat seen {};
    if (other == path || !isFinishedPrintFile(other, &seen) ||
        FileIdentity{seen.st_dev, seen.st_ino} != file.identity())
      continue;
    --left;
    const int error = removeCacheFile(other, file.identity());
    if (failed == 0) failed = error;
  }
  return failed;
}

std::vector<std::string> FolderSweep::next(const std::string& folder, std::size_t count, const Skip& skip) {
  std::vector<std::string> entries;
  if (dir_ == nullptr) {
    if (!requested_) return entries;
    requested_ = false;
    dir_ = ::opendir(folder.c_str());
    if (dir_ == nullptr) return entries;
    base_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  }
  for (std::size_t looked = 0; entries.size() < count && looked < kEntriesAtATime; ++looked) {
    const dirent* e = ::readdir(dir_);
    if (e == nullptr) {  // the folder's end (or it cannot be read on): the pass is over
      stop();
      break;
    }
    std::string path = base_ + e->d_name;
    struct stat st {};
    if (!isFinishedPrintFile(path, &st) || (skip && skip(path, st))) continue;
    entries.push_back(std::move(path));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

void FolderSweep::stop() {
  if (dir_ != nullptr) ::closedir(dir_);
  dir_ = nullptr;
}

void TurnedDownFiles::remember(const struct stat& st) {
  forget(st);
  order_.push_back({{st.st_dev, st.st_ino}, st.st_ctim.tv_sec, st.st_ctim.tv_nsec});
  index_[order_.back().key] = std::prev(order_.end());
  if (index_.size() > capacity_) {
    index_.erase(order_.front().key);
    order_.pop_front();
  }
}

bool TurnedDownFiles::contains(const struct stat& st) const {
  const auto found = index_.find({st.st_dev, st.st_ino});
  return found != index_.end() && found->second->changedSeconds == st.st_ctim.tv_sec &&
         found->second->changedNanoseconds == st.st_ctim.tv_nsec;
}

void TurnedDownFiles::forget(const struct stat& st) {
  const auto found = index_.find({st.st_dev, st.st_ino});
  if (found == index_.end()) return;
  order_.erase(found->second);
  index_.erase(found);
}

FolderWatch::~FolderWatch() { stop(); }

bool FolderWatch::start(const std::string& folder) {
  if (fd_ >= 0) return true;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  constexpr std::uint32_t kEntryChanges = IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
  if (::inotify_add_watch(fd, folder.c_str(), kEntryChanges | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  lost_ = false;
  folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // The folder's own deletion is not reported while a file that was in it is
  // still open (the viewer keeps the files of its windows open): its parent
  // tells when the folder's name is deleted, moved away or replaced.
  const std::string bare = folder_.size() > 1 ? folder_.substr(0, folder_.size() - 1) : folder_;
  const auto slash = bare.find_last_of('/');
  name_ = slash == std::string::npos ? bare : bare.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : bare.substr(0, slash);
  parentWatch_ = ::inotify_add_watch(fd, parent.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
  return true;
}

void FolderWatch::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> FolderWatch::readChanged() {
  std::vector<std::string> paths;
  overflowed_ = false;
  if (fd_ < 0) return paths;
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (std::size_t total = 0; total < kReadLimit;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof(inotify_event);
      const std::string entry(name, strnlen(name, event.len));
      if (event.wd == parentWatch_) {
        if ((event.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) && entry == name_) lost_ = true;
      } else if ((event.mask & (IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) && !(event.mask & IN_ISDIR) &&
                 event.len > 0) {
        paths.push_back(folder_ + entry);
      }
      // A folder moved away keeps its watch under another name; one deleted
      // or unmounted loses it (the kernel ends it with IN_IGNORED).
      if (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED)) lost_ = true;
      if (event.mask & IN_Q_OVERFLOW) overflowed_ = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return paths;
}

}  // namespace vemra::viewer
