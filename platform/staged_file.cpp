// Files written whole before they take their names.
#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace vemra::platform {

namespace {

constexpr int kAttempts = 100;

// Longer than any commit takes: a short name that has stood still as long,
// and that no writer holds, was left by a writer that was killed.
constexpr std::time_t kLeftoverSeconds = 600;

// The file system cannot exchange or refuse to replace in a rename.
bool renameFlagsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// The file system makes no unnamed files (O_TMPFILE unknown to it or to the
// kernel, which may then take the flag for O_DIRECTORY).
bool unnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The file system does not sync folders (some network and FUSE ones).
bool syncUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A name of fixed length, so that any path the folder takes can be staged.
// prefix: ".vemra-", or ".Vemra-" for a file whose only name it is, which
// nobody takes for a leftover.
std::string shortName(const char* prefix = ".vemra-") {
  char name[16];
  std::snprintf(name, sizeof name, "%s%08x", prefix, static_cast<unsigned>(std::random_device{}()));
  return name;
}

// One of the short names above.
bool isShortName(const char* name) {
  return std::strncmp(name, ".vemra-", 7) == 0 && std::strlen(name) == 15 &&
         std::strspn(name + 7, "0123456789abcdef") == 8;
}

// The name through which an unnamed file can be linked in without privileges.
std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The owner and group where the caller may set them (root may; an owner may
// give its file a group it belongs to), then the mode, which a change of
// owner may have cut. Where the group stays the caller's own, that group is
// not given what the old file gave its group alone: no more than the old
// file gave everyone else.
void takeOwnerAndMode(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 0777;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
  }
  (void)::fchmod(fd, mode);
}

}  // namespace

int FileNames::MakeUnnamed(int folder) const {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // Without /proc (a bare chroot) the file could not be named at the end.
  struct stat st {};
  if (fd >= 0 && ::stat(procPathOf(fd).c_str(), &st) != 0) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

int FileNames::NameUnnamed(int fd, int folder, const char* name) const {
  return ::linkat(AT_FDCWD, procPathOf(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

int FileNames::Exchange(int folder, const char* a, const char* b) const {
  return ::renameat2(folder, a, folder, b, RENAME_EXCHANGE);
}

int FileNames::RenameNoReplace(int folder, const char* from, const char* to) const {
  return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}

int FileNames::Rename(int folder, const char* from, const char* to) const {
  return ::renameat(folder, from, folder, to);
}

int FileNames::Link(int folder, const char* from, const char* to) const {
  return ::linkat(folder, from, folder, to, 0);
}

int FileNames::SyncFolder(int folder) const { return ::fsync(folder); }

std::time_t FileNames::Now() const { return std::time(nullptr); }

const FileNames& SystemFileNames() {
  static const FileNames system;
  return system;
}

StagedFile::StagedFile(const char* path, const FileNames& names, Ownership ownership)
    : names_(&names), ownership_(ownership) {
  if (path == nullptr || path[0] == '\0') {
    error_ = ENOENT;
    return;
  }
  const std::string whole = path;
  const auto slash = whole.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
  leaf_ = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (leaf_.empty()) {
    Fail(EISDIR);
    return;
  }
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0 && errno == EACCES) {
    // A folder the caller may write to but not list: its names cannot be synced.
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    syncable_ = false;
  }
  struct stat st {};
  if (folder_ < 0 || ::fstat(folder_, &st) != 0) {
    Fail(errno);
    return;
  }
  folderId_ = IdOf(st);
  if (syncable_) RemoveLeftovers();
  // A name the folder cannot hold fails now, not after the whole file is written.
  if (::fstatat(folder_, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) {
    Fail(errno);
    return;
  }
  int fd = names_->MakeUnnamed(folder_);
  if (fd < 0 && !unnamedUnsupported(errno)) {
    Fail(errno);
    return;
  }
  for (int attempt = 0; fd < 0 && attempt < kAttempts; ++attempt) {
    // Made here under a name nobody had, never through a link. The mode of a
    // new file is what the umask leaves of 0666, as for an unnamed one.
    const std::string name = shortName();
    fd = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary_ = name;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    Fail(errno);
    if (fd >= 0) ::close(fd);
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    return;
  }
  fd_ = fd;
  made_ = IdOf(st);
  // Held while the file may have a short name, so that no other writer
  // takes it for a leftover.
  (void)::flock(fd_, LOCK_SH | LOCK_NB);
}

void StagedFile::RemoveLeftovers() const {
  const int listed = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  const std::time_t now = names_->Now();
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (!isShortName(entry->d_name) || ::fstatat(folder_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        now - st.st_ctime < kLeftoverSeconds) {
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      ::unlinkat(folder_, entry->d_name, 0);
    } else if (S_ISREG(st.st_mode)) {
      // A file some writer still holds is its own, however old.
      const int file = ::openat(folder_, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat opened {};
      if (file >= 0 && ::fstat(file, &opened) == 0 && IdOf(opened) == IdOf(st) &&
          ::flock(file, LOCK_EX | LOCK_NB) == 0 && Names(entry->d_name, IdOf(st))) {
        ::unlinkat(folder_, entry->d_name, 0);
      }
      if (file >= 0) ::close(file);
    }
  }
  ::closedir(dir);
}

StagedFile::~StagedFile() {
  if (!temporary_.empty() && Names(temporary_, made_)) ::unlinkat(folder_, temporary_.c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  if (folder_ >= 0) ::close(folder_);
}

bool StagedFile::Fail(int error) {
  if (error_ == 0) error_ = error;
  return false;
}

bool StagedFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

StdioFile StagedFile::Stream() const {
  const int fd = fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  StdioFile stream(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
  if (!stream && fd >= 0) ::close(fd);
  return stream;
}

bool StagedFile::Names(const std::string& name, const FileId& id) const {
  struct stat st {};
  return ::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(st) == id;
}

bool StagedFile::Place(std::span<const FileId> placedBefore) {
  if (fd_ < 0) return Fail(EBADF);
  struct stat old {};
  const bool stood = ::fstatat(folder_, leaf_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!stood && errno != ENOENT) return Fail(errno);
  if (stood && newOnly_) return Fail(EEXIST);
  if (stood) {
    // A folder, a device, a FIFO or a socket is not a file's to replace.
    if (S_ISDIR(old.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return Fail(EOPNOTSUPP);
    // A file put in place a moment ago under another spelling of this name
    // (a file system that ignores case): the two are one file.
    for (const FileId& placed : placedBefore) {
      if (IdOf(old) == placed) return Fail(EEXIST);
    }
    if (S_ISREG(old.st_mode) && ownership_ == Ownership::Replaced) takeOwnerAndMode(fd_, old);
  }
  // On the disk before its name is: a crash leaves the old file or the new
  // one at the path, never an empty one.
  if (::fsync(fd_) != 0) return Fail(errno);
  // Someone may have put another file (or a link) under the short name:
  // that is not what was written.
  if (!temporary_.empty() && !Names(temporary_, made_)) return Fail(EEXIST);
  return stood ? Replace(old) : Create();
}

bool StagedFile::NameTemporary() {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = shortName();
    if (names_->NameUnnamed(fd_, folder_, name.c_str()) == 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

bool StagedFile::Replace(const struct stat& old) {
  if (temporary_.empty() && !NameTemporary()) return false;
  old_ = IdOf(old);
  // name is still the file looked at: the same inode and the same kind (a
  // freed inode number is soon given to a new file).
  const auto isOld = [&](const std::string& name) {
    struct stat st {};
    return ::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(st) == old_ &&
           (st.st_mode & S_IFMT) == (old.st_mode & S_IFMT);
  };
  // Exchanged, the old file stays under the short name until every file of
  // the commit is in place and on the disk. What the path named may have
  // changed since it was looked at (a folder or a link put there meanwhile):
  // whatever was swapped out that is not the file looked at goes back to the
  // path, and the commit fails.
  if (names_->Exchange(folder_, temporary_.c_str(), leaf_.c_str()) == 0) {
    if (!isOld(temporary_)) {
      (void)names_->Exchange(folder_, temporary_.c_str(), leaf_.c_str());
      return Fail(EAGAIN);
    }
    kept_ = temporary_;
    temporary_.clear();
    placed_ = Placed::kExchanged;
    return true;
  }
  if (!renameFlagsUnsupported(errno)) return Fail(errno);
  // A file system that cannot swap two names: the old file stays under a
  // second name, a hard link to it, so that the path always names the old
  // file or the new one.
  std::string aside;
  for (int attempt = 0; attempt < kAttempts && aside.empty(); ++attempt) {
    const std::string name = shortName();
    if (names_->Link(folder_, leaf_.c_str(), name.c_str()) == 0) {
      aside = name;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!aside.empty()) {
    if (!isOld(aside)) {
      ::unlinkat(folder_, aside.c_str(), 0);
      return Fail(EAGAIN);
    }
    if (names_->Rename(folder_, temporary_.c_str(), leaf_.c_str()) != 0) {
      const int error = errno;
      if (Names(aside, old_)) ::unlinkat(folder_, aside.c_str(), 0);
      return Fail(error);
    }
  } else {
    // No hard links either (FAT file systems): the old file moves aside, and
    // for a moment nothing stands at the path. A kill then leaves the old
    // file under its name alone: one that is not removed as a leftover.
    struct stat st {};
    for (int attempt = 0; attempt < kAttempts && aside.empty(); ++attempt) {
      const std::string name = shortName(".Vemra-");
      if (::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) aside = name;
    }
    if (aside.empty()) return Fail(EEXIST);
    if (names_->Rename(folder_, leaf_.c_str(), aside.c_str()) != 0) return Fail(errno);
    if (!isOld(aside)) {
      (void)names_->Rename(folder_, aside.c_str(), leaf_.c_str());
      return Fail(EAGAIN);
    }
    if (names_->Rename(folder_, temporary_.c_str(), leaf_.c_str()) != 0) {
      const int error = errno;
      (void)names_->Rename(folder_, aside.c_str(), leaf_.c_str());
      return Fail(error);
    }
  }
  kept_ = aside;
  temporary_.clear();
  placed_ = Placed::kKept;
  return true;
}

bool StagedFile::Create() {
  if (temporary_.empty()) {
    // The unnamed file takes the path itself. A link never replaces: a file
    // that appeared at the path meanwhile stays.
    if (names_->NameUnnamed(fd_, folder_, leaf_.c_str()) != 0) return Fail(errno);
  } else if (names_->RenameNoReplace(folder_, temporary_.c_str(), leaf_.c_str()) != 0) {
    if (!renameFlagsUnsupported(errno)) return Fail(errno);
    // Without RENAME_NOREPLACE a hard link does not replace either; without
    // links, a plain rename is all the file system offers.
    if (names_->Link(folder_, temporary_.c_str(), leaf_.c_str()) == 0) {
      ::unlinkat(folder_, temporary_.c_str(), 0);
    } else if (errno == EEXIST || names_->Rename(folder_, temporary_.c_str(), leaf_.c_str()) != 0) {
      return Fail(errno);
    }
  }
  temporary_.clear();
  placed_ = Placed::kCreated;
  return true;
}

void StagedFile::Undo() {
  switch (placed_) {
    case Placed::kNo:
      return;
    case Placed::kExchanged:
      // The old file back at the path, the new one under the short name
      // (removed with this object).
      if (names_->Exchange(folder_, kept_.c_str(), leaf_.c_str()) == 0) temporary_ = kept_;
      break;
    case Placed::kKept:
      // The old file takes its name back from the new one.
      if (Names(kept_, old_)) (void)names_->Rename(folder_, kept_.c_str(), leaf_.c_str());
      break;
    case Placed::kCreated:
      if (Names(leaf_, made_)) ::unlinkat(folder_, leaf_.c_str(), 0);
      break;
  }
  kept_.clear();
  placed_ = Placed::kNo;
}

void StagedFile::Release() {
  if (!kept_.empty() && Names(kept_, old_)) ::unlinkat(folder_, kept_.c_str(), 0);
  kept_.clear();
  // At its path the file is no longer this writer's to hold.
  (void)::flock(fd_, LOCK_UN);
}

bool StagedFile::CommitAll(std::span<StagedFile* const> files, std::size_t* failed) {
  std::vector<FileId> placed;
  const auto undo = [&](std::size_t at) {
    for (std::size_t i = placed.size(); i-- > 0;) files[i]->Undo();
    if (failed != nullptr) *failed = at;
    return false;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Place(placed)) return undo(i);
    placed.push_back(files[i]->made_);
  }
  // The new names on the disk, each folder once, while the old files can
  // still be put back.
  for (std::size_t i = 0; i < files.size(); ++i) {
    StagedFile& file = *files[i];
    bool synced = !file.syncable_;
    for (std::size_t j = 0; j < i && !synced; ++j) {
      synced = files[j]->syncable_ && files[j]->folderId_ == file.folderId_;
    }
    if (!synced && file.names_->SyncFolder(file.folder_) != 0 && !syncUnsupported(errno)) {
      file.Fail(errno);
      return undo(i);
    }
  }
  for (StagedFile* file : files) file->Release();
  return true;
}

}  // namespace vemra::platform
