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

}  // namespace

StagedOutput::StagedOutput(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  path_ = path;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part%08x", static_cast<unsigned>(random()));
    const std::string candidate = path_ + suffix;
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
      device_ = made.st_dev;
      inode_ = made.st_ino;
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

bool StagedOutput::StillOurs() const {
  struct stat named {};
  return ::lstat(temporary_.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == device_ &&
         named.st_ino == inode_;
}

bool StagedOutput::Place() {
  // Someone may have put another file (or a link) under the temporary name:
  // that is not what the edit wrote.
  if (fd_ < 0 || temporary_.empty() || !StillOurs()) return false;
  struct stat old {};
  const bool stood = ::lstat(path_.c_str(), &old) == 0;
  if (stood && S_ISDIR(old.st_mode)) return false;
  // The new file keeps the mode of the one it replaces where it can (the
  // owner of that file may be another).
  if (stood && S_ISREG(old.st_mode)) (void)::fchmod(fd_, old.st_mode & 0777);
  // On the disk before its name is: a crash leaves the old file or the new
  // one at the path, never an empty one.
  if (::fsync(fd_) != 0) return false;
  if (stood) {
    // Exchanged, the old file stays under the temporary name until every
    // output of the edit is in place.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
      exchanged_ = true;
      placed_ = true;
      return true;
    }
    if (!renameFlagsUnsupported(errno) || std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    temporary_.clear();  // replaced for good: this file system keeps no old file to put back
    placed_ = true;
    return true;
  }
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0 &&
      (!renameFlagsUnsupported(errno) || std::rename(temporary_.c_str(), path_.c_str()) != 0)) {
    return false;
  }
  temporary_.clear();
  created_ = true;
  placed_ = true;
  return true;
}

void StagedOutput::Undo() {
  if (!placed_) return;
  if (exchanged_) {
    // The old file back at the path, the new one under the temporary name
    // (removed with this object).
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) exchanged_ = false;
  } else if (created_) {
    struct stat named {};
    if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_) {
      ::unlink(path_.c_str());
    }
  }
  placed_ = created_ = false;
}

bool StagedOutput::CommitAll(std::initializer_list<StagedOutput*> outputs) {
  std::vector<StagedOutput*> placed;
  for (StagedOutput* output : outputs) {
    if (!output->Place()) {
      for (auto it = placed.rbegin(); it != placed.rend(); ++it) (*it)->Undo();
      return false;
    }
    placed.push_back(output);
  }
  for (StagedOutput* output : placed) {
    // The files that stood at the paths are not needed any more.
    if (output->exchanged_) ::unlink(output->temporary_.c_str());
    output->temporary_.clear();
  }
  return true;
}

}  // namespace vemra::printfile
