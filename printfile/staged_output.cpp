// Temporary output files beside their final path, renamed into place.
#include "printfile/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

namespace vemra::printfile {

namespace {

constexpr int kAttempts = 100;

// The file system cannot exchange or refuse to replace in a rename.
bool renameFlagsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

std::string randomName(const std::string& path, const char* tag) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%s%08x", tag, static_cast<unsigned>(std::random_device{}()));
  return path + suffix;
}

// The name still names that file.
bool stillNames(const char* path, const FileId& id) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && IdOf(st) == id;
}

// The owner and group where the caller may set them (root may; an owner may
// give its file a group it belongs to), then the mode, which a change of
// owner may have cut.
void takeOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

int FileNames::Exchange(const char* a, const char* b) const {
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

int FileNames::RenameNoReplace(const char* from, const char* to) const {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int FileNames::Rename(const char* from, const char* to) const { return std::rename(from, to); }

int FileNames::Link(const char* from, const char* to) const { return ::link(from, to); }

const FileNames& SystemFileNames() {
  static const FileNames system;
  return system;
}

StagedOutput::StagedOutput(const char* path, const FileNames& names) : names_(&names) {
  if (path == nullptr || path[0] == '\0') return;
  path_ = path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string candidate = randomName(path_, ".part");
    // Made here under a name nobody had (as mkstemp does), never through a
    // link, and kept open: the edit writes through this descriptor. The
    // mode of a new output is what the umask leaves of 0666, as for any file
    // the library writes.
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat made {};
      if (::fstat(fd, &made) != 0) {
        ::close(fd);
        ::unlink(candidate.c_str());
        return;
      }
      fd_ = fd;
      made_ = IdOf(made);
      temporary_ = candidate;
      return;
    }
    if (errno != EEXIST) return;
  }
}

StagedOutput::~StagedOutput() {
  if (!temporary_.empty() && StillOurs()) ::unlink(temporary_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

bool StagedOutput::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool StagedOutput::StillOurs() const {
  struct stat named {};
  return ::lstat(temporary_.c_str(), &named) == 0 && S_ISREG(named.st_mode) && IdOf(named) == made_;
}

std::string StagedOutput::UnusedName(const char* tag) const {
  struct stat st {};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = randomName(path_, tag);
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}

bool StagedOutput::Place(std::span<const FileId> placedBefore) {
  // Someone may have put another file (or a link) under the temporary name:
  // that is not what the edit wrote.
  if (fd_ < 0 || temporary_.empty() || !StillOurs()) return false;
  struct stat old {};
  const bool stood = ::lstat(path_.c_str(), &old) == 0;
  if (!stood && errno != ENOENT) return false;
  if (stood) {
    // A folder, a device, a FIFO or a socket is not an output's to replace.
    if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return false;
    // An output put in place a moment ago under another spelling of this
    // name (a file system that ignores case): the two are one file.
    for (const FileId& placed : placedBefore) {
      if (IdOf(old) == placed) return false;
    }
    if (S_ISREG(old.st_mode)) takeOwnerAndMode(fd_, old);
  }
  // On the disk before its name is: a crash leaves the old file or the new
  // one at the path, never an empty one.
  if (::fsync(fd_) != 0) return false;
  return stood ? Replace(old) : Create();
}

bool StagedOutput::Replace(const struct stat& old) {
  old_ = IdOf(old);
  // Exchanged, the old file stays under the temporary name until every
  // output of the edit is in place.
  if (names_->Exchange(temporary_.c_str(), path_.c_str()) == 0) {
    kept_ = temporary_;
    temporary_.clear();
    placed_ = Placed::kExchanged;
    return true;
  }
  if (!renameFlagsUnsupported(errno)) return false;
  // A file system that cannot swap two names: the old file stays under a
  // second name beside the path, a hard link to it, so that the path always
  // names the old file or the new one.
  std::string aside;
  for (int attempt = 0; attempt < kAttempts && aside.empty(); ++attempt) {
    const std::string candidate = randomName(path_, ".keep");
    if (names_->Link(path_.c_str(), candidate.c_str()) == 0) {
      aside = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!aside.empty()) {
    if (names_->Rename(temporary_.c_str(), path_.c_str()) != 0) {
      if (stillNames(aside.c_str(), old_)) ::unlink(aside.c_str());
      return false;
    }
  } else {
    // No hard links either (FAT file systems): the old file moves aside, and
    // for a moment nothing stands at the path.
    aside = UnusedName(".keep");
    if (aside.empty() || names_->Rename(path_.c_str(), aside.c_str()) != 0) return false;
    if (names_->Rename(temporary_.c_str(), path_.c_str()) != 0) {
      (void)names_->Rename(aside.c_str(), path_.c_str());
      return false;
    }
  }
  kept_ = aside;
  temporary_.clear();
  placed_ = Placed::kKept;
  return true;
}

bool StagedOutput::Create() {
  if (names_->RenameNoReplace(temporary_.c_str(), path_.c_str()) != 0) {
    // A file that appeared at the path meanwhile is not replaced.
    if (!renameFlagsUnsupported(errno)) return false;
    // Without RENAME_NOREPLACE a hard link does not replace either; without
    // links, a plain rename is all the file system offers.
    if (names_->Link(temporary_.c_str(), path_.c_str()) == 0) {
      ::unlink(temporary_.c_str());
    } else if (errno == EEXIST || names_->Rename(temporary_.c_str(), path_.c_str()) != 0) {
      return false;
    }
  }
  temporary_.clear();
  placed_ = Placed::kCreated;
  return true;
}

void StagedOutput::Undo() {
  switch (placed_) {
    case Placed::kNo:
      return;
    case Placed::kExchanged:
      // The old file back at the path, the new one under the temporary name
      // (removed with this object).
      if (names_->Exchange(kept_.c_str(), path_.c_str()) == 0) temporary_ = kept_;
      break;
    case Placed::kKept:
      // The old file takes its name back from the new one.
      if (stillNames(kept_.c_str(), old_)) (void)names_->Rename(kept_.c_str(), path_.c_str());
      break;
    case Placed::kCreated:
      if (stillNames(path_.c_str(), made_)) ::unlink(path_.c_str());
      break;
  }
  kept_.clear();
  placed_ = Placed::kNo;
}

void StagedOutput::Release() {
  // The files that stood at the paths are not needed any more.
  if (!kept_.empty() && stillNames(kept_.c_str(), old_)) ::unlink(kept_.c_str());
  kept_.clear();
}

bool StagedOutput::CommitAll(std::span<StagedOutput* const> outputs, std::size_t* failed) {
  std::vector<StagedOutput*> placed;
  std::vector<FileId> files;
  for (StagedOutput* output : outputs) {
    if (!output->Place(files)) {
      for (auto it = placed.rbegin(); it != placed.rend(); ++it) (*it)->Undo();
      if (failed != nullptr) *failed = placed.size();
      return false;
    }
    placed.push_back(output);
    files.push_back(output->made_);
  }
  for (StagedOutput* output : placed) output->Release();
  return true;
}

}  // namespace vemra::printfile
