// The viewer's side of the cache folder, which anyone may write into: which
// entries it opens by itself (finished "qovm" files: regular files whose
// permissions are exactly 0777, never links), opening one without following
// links, deleting one (unlink only, never anything behind a link), and the
// folder watch on attribute changes (inotify).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vemra::viewer {

// The extensions of print files the viewer opens, in the open panel's order.
inline constexpr const char* kPrintFileExtensions[] = {"qovm", "qosvo", "qosv", "qord"};
// Whether a path's extension is one of them (any letter case).
bool isPrintFileName(const std::string& path);
// Whether a path's extension is the auto-open one, "qovm" (any letter case).
bool isAutoOpenName(const std::string& path);
// The extension of a path in lower case, without the dot; empty when none.
std::string lowerExtension(const std::string& path);

// Whether the entry is one the viewer opens by itself: a "qovm" name, a
// regular file (lstat: a link is never followed) with permissions exactly 0777.
bool isFinishedPrintFile(const std::string& path);

// An open file of the cache folder, read through its descriptor so that what
// was checked is what is read.
class CacheFile {
 public:
  // Opens without following a link and only a regular file; none otherwise.
  static std::optional<CacheFile> open(const std::string& path);
  CacheFile(CacheFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CacheFile& operator=(CacheFile&&) = delete;
  CacheFile(const CacheFile&) = delete;
  ~CacheFile();
  // A path that names the open file itself (/proc/self/fd/N).
  std::string readPath() const;

 private:
  explicit CacheFile(int fd) : fd_(fd) {}
  int fd_;
};

// Deletes the entry itself (a link, never its target); errors are ignored.
void removeCacheFile(const std::string& path);

// The folder's entries as full paths, sorted by name; none when it cannot be
// listed.
std::vector<std::string> folderEntries(const std::string& folder);

// Attribute changes of the folder's entries through inotify.
class FolderWatch {
 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();
  // Starts watching unless already watching: false when the watch cannot be set.
  bool start(const std::string& folder);
  void stop();
  bool watching() const { return fd_ >= 0; }
  // The descriptor to wait on (readable when events are waiting); -1 when not watching.
  int fd() const { return fd_; }
  // The paths of the entries (not folders) whose attributes changed, in the
  // order reported; empty when nothing is waiting. One call reads at most
  // kReadLimit bytes of events, so that a folder changing without pause
  // cannot hold its caller: what is left stays readable on fd().
  std::vector<std::string> readChanged();
  static constexpr std::size_t kReadLimit = 256 * 1024;
  // Whether events were lost before the last readChanged (the kernel's queue
  // of them overflowed): the folder must then be swept again.
  bool overflowed() const { return overflowed_; }
  // Whether the watched folder went away (deleted, moved or its file system
  // unmounted) in the events read so far: the watch then sees nothing more
  // and must be started again on the folder once it is back.
  bool lost() const { return lost_; }

 private:
  int fd_ = -1;
  std::string folder_;
  bool lost_ = false;
  bool overflowed_ = false;
};

}  // namespace vemra::viewer
