// The viewer's side of the cache folder, which anyone may write into: which
// entries it opens by itself (finished "qovm" files: regular files whose
// permissions are exactly 0777, never links), opening one without following
// links, deleting one (unlink only, never anything behind a link, and only
// the file that was opened, with the folder's other names of it), passes
// through the folder that end, the files it could not take, and the folder
// watch (inotify) on entries whose attributes change, that are moved in, and
// that are deleted or moved away.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vemra::viewer {

// The largest file the viewer reads as a print file, 1 GiB. The largest that
// the print path writes is a 24 x 24 inch platen at 1200 x 1200 dpi high
// quality, white and colour on cut sheet, every line of every plane raw (no
// run of its dots repeats): 855,726,080 bytes for a page of noise, at most
// 937.6 million bytes by the record sizes. Anything larger is no print file,
// and is refused before it is read.
inline constexpr std::uint64_t kMaxPrintFileBytes = std::uint64_t{1} << 30;

// Which file a path named when it was opened: its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The extensions of print files the viewer opens, in the open panel's order.
inline constexpr const char* kPrintFileExtensions[] = {"qovm", "qosvo", "qosv", "qord"};
// Whether a path's extension is one of them (any letter case).
bool isPrintFileName(const std::string& path);
// Whether a path's extension is the auto-open one, "qovm" (any letter case).
bool isAutoOpenName(const std::string& path);
// The extension of a path in lower case, without the dot; empty when none.
std::string lowerExtension(const std::string& path);

// Whether the entry is one the viewer opens by itself: a "qovm" name, a
// regular file (lstat: a link is never followed) with permissions exactly
// 0777. What lstat said of it is left in `st` when asked for.
bool isFinishedPrintFile(const std::string& path, struct stat* st = nullptr);

// An open print file (a cache file, or one the user chose), read through its
// descriptor so that what was checked is what is read, saved and deleted.
class CacheFile {
 public:
  // Opens only a regular file, and without following a link unless asked
  // to (a file the user chose); none otherwise, with errno saying why.
  enum class Links { Refused, Followed };
  static std::optional<CacheFile> open(const std::string& path, Links links = Links::Refused);
  CacheFile(CacheFile&& other) noexcept;
  CacheFile& operator=(CacheFile&&) = delete;
  CacheFile(const CacheFile&) = delete;
  ~CacheFile();
  // A path that names the open file itself (/proc/self/fd/N).
  std::string readPath() const;
  int fd() const { return fd_; }
  FileIdentity identity() const { return identity_; }
  // Its mode bits, size and last change of contents when it was opened.
  mode_t mode() const { return mode_; }
  std::uint64_t size() const { return size_; }
  // Whether its size and contents' time are still those it had when opened.
  // Not its change time: a rename or a new link changes that, and neither
  // changes what the file holds.
  bool unchanged() const;
  // Whether the name still names this file (links followed when asked).
  bool isAt(const std::string& path, bool followLinks) const;
  // A stream of the bytes the file held when it was opened, read through its
  // descriptor (whatever its name holds by now) no further than that size.
  // Reading fails once the file is found to have changed: what is read whole
  // is what was loaded. The stream must not outlive this file; none when no
  // stream can be made.
  using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  Stream loadedBytes() const;

 private:
  CacheFile(int fd, const struct stat& st);
  int fd_;
  FileIdentity identity_;
  mode_t mode_;
  std::uint64_t size_;
  std::int64_t changedSeconds_, changedNanoseconds_;
};

// Deletes the entry when it is still the file of that identity: a link, or
// another file put in its place, is left alone, as is a name already gone.
// 0, or the error number of the unlink that failed.
int removeCacheFile(const std::string& path, const FileIdentity& identity);
// Deletes a job of the cache folder: its name, and every other name in the
// same folder that the viewer would open by itself and that is the same file
// (a hard link), each only while it is still that file. Otherwise a name left
// would open the job again, at once or at the next start. 0, or the error
// number of the first unlink that failed.
int removeCacheJob(const std::string& path, const CacheFile& file);

// A pass through the folder's entries, a part at a time, that ends at the
// folder's end: an entry that stays in the folder from the pass's start to
// its end is seen once, however many entries there are and whatever is done
// with them meanwhile. Nothing it turns up is seen again in the same pass,
// so a pass ends even when none of what it finds can be opened.
class FolderSweep {
 public:
  // Turns down an entry the pass found finished (with what lstat said of it).
  using Skip = std::function<bool(const std::string& path, const struct stat& st)>;
  FolderSweep() = default;
  FolderSweep(const FolderSweep&) = delete;
  FolderSweep& operator=(const FolderSweep&) = delete;
  ~FolderSweep() { stop(); }
  // Asks for a pass: it begins now, or once the one under way ends (what
  // that one has already passed is seen by the next).
  void request() { requested_ = true; }
  // Whether a pass is under way or asked for.
  bool due() const { return dir_ != nullptr || requested_; }
  // The pass's next finished print files (isFinishedPrintFile) that `skip`
  // does not turn down, as full paths sorted by name: at most `count`, from
  // at most kEntriesAtATime entries looked at. The pass ends at the end of
  // the folder, or at once when it cannot be listed.
  std::vector<std::string> next(const std::string& folder, std::size_t count, const Skip& skip);
  // Ends the pass under way and forgets one asked for (the folder went away).
  void stop();
  static constexpr std::size_t kEntriesAtATime = 512;

 private:
  DIR* dir_ = nullptr;
  std::string base_;  // the folder of the pass under way, with its slash
  bool requested_ = false;
};

// Finished-looking files that the viewer could not take (its user may not
// open them, or they were no print files and could not be deleted), each
// remembered by device, inode and change time: it is looked at again only
// once it changes. At most `capacity` are remembered, the oldest forgotten
// first.
class TurnedDownFiles {
 public:
  explicit TurnedDownFiles(std::size_t capacity = 4096) : capacity_(capacity) {}
  void remember(const struct stat& st);
  // Whether the file is remembered with this change time.
  bool contains(const struct stat& st) const;
  void forget(const struct stat& st);
  std::size_t size() const { return index_.size(); }

 private:
  using Key = std::pair<dev_t, ino_t>;
  struct Entry {
    Key key;
    std::int64_t changedSeconds, changedNanoseconds;
  };
  std::size_t capacity_;
  std::list<Entry> order_;  // oldest first
  std::map<Key, std::list<Entry>::iterator> index_;
};

// Changes of the folder's entries through inotify: attributes changed (a
// finished job is given its mode last), moved in (a finished job renamed
// into the folder), deleted or moved away.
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
  // The paths of the entries (not folders) that changed so, in the order
  // reported; empty when nothing is waiting. One call reads at most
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
  int parentWatch_ = -1;  // the watch of the folder's parent, when it could be set
  std::string folder_;
  std::string name_;  // the folder's own name in its parent
  bool lost_ = false;
  bool overflowed_ = false;
};

}  // namespace vemra::viewer
