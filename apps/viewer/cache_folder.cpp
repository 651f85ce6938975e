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

bool isFinishedPrintFile(const std::string& path) {
  if (!isAutoOpenName(path)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 07777) == 0777;
}

std::optional<CacheFile> CacheFile::open(const std::string& path, Links links) {
  // Not blocking: a pipe or a device put in the file's place is not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refused ? O_NOFOLLOW : 0));
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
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

int removeCacheFile(const std::string& path, const FileIdentity& identity) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != identity)
    return 0;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::vector<std::string> finishedEntries(const std::string& folder, std::size_t limit,
                                         const std::function<bool(const std::string&)>& skip, bool& more) {
  std::vector<std::string> entries;
  more = false;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* e = ::readdir(dir)) {
    std::string path = base + e->d_name;
    if (!isFinishedPrintFile(path) || (skip && skip(path))) continue;
    if (entries.size() == limit) {
      more = true;
      break;
    }
    entries.push_back(std::move(path));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

FolderWatch::~FolderWatch() { stop(); }

bool FolderWatch::start(const std::string& folder) {
  if (fd_ >= 0) return true;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (::inotify_add_watch(fd, folder.c_str(), IN_ATTRIB | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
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
      } else if ((event.mask & IN_ATTRIB) && !(event.mask & IN_ISDIR) && event.len > 0) {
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
