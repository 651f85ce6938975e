// Test helper: the file-system calls of a staged file as a test wants them.
// Without `unnamed`, no unnamed files can be made (EOPNOTSUPP: FAT, many
// FUSE file systems); without `swaps`, renames with RENAME_EXCHANGE or
// RENAME_NOREPLACE fail with EINVAL (NFS, SMB, FUSE); without `links`, hard
// links fail with EPERM (FAT); putting the new file at the name `failing`
// fails once with EIO, as a full or broken disk would, and syncing a folder
// fails with `syncFails`. `stopAt` kills the process right after the call of that
// moment, as a kill from outside would.
#pragma once

#include <signal.h>

#include <cerrno>
#include <string>

#include "platform/staged_file.h"

namespace vemra::testing {

class StagingNames : public platform::FileNames {
 public:
  enum class Moment {
    kNone,
    kNamed,    // the new file has a name: its short one, or the path where nothing stood
    kSwapped,  // the new file and the one it replaces have swapped names
    kSynced,   // the folder is synced, the replaced file not yet removed
  };

  int MakeUnnamed(int folder) const override { return unnamed ? FileNames::MakeUnnamed(folder) : fail(EOPNOTSUPP); }
  int NameUnnamed(int fd, int folder, const char* name) const override {
    if (!links) return fail(EPERM);
    if (failing == name) return fail(EIO);
    return stop(Moment::kNamed, FileNames::NameUnnamed(fd, folder, name));
  }
  int Exchange(int folder, const char* a, const char* b) const override {
    if (!swaps) return fail(EINVAL);
    if (failsAt(a, b)) return fail(EIO);
    return stop(Moment::kSwapped, FileNames::Exchange(folder, a, b));
  }
  int RenameNoReplace(int folder, const char* from, const char* to) const override {
    if (!swaps) return fail(EINVAL);
    return failsAt(from, to) ? fail(EIO) : FileNames::RenameNoReplace(folder, from, to);
  }
  int Link(int folder, const char* from, const char* to) const override {
    return links ? FileNames::Link(folder, from, to) : fail(EPERM);
  }
  int Rename(int folder, const char* from, const char* to) const override {
    return failsAt(from, to) ? fail(EIO) : FileNames::Rename(folder, from, to);
  }
  int SyncFolder(int folder) const override {
    return syncFails ? fail(EIO) : stop(Moment::kSynced, FileNames::SyncFolder(folder));
  }

  bool unnamed = true;
  bool swaps = true;
  bool links = true;
  std::string failing;
  bool syncFails = false;
  Moment stopAt = Moment::kNone;

 private:
  mutable bool failed_ = false;
  // The new file (under its short name) put at the failing name: once, so
  // that the file moved aside can be put back.
  bool failsAt(const char* from, const char* to) const {
    if (failed_ || failing != to || !std::string(from).starts_with(".vemra-")) return false;
    failed_ = true;
    return true;
  }
  int stop(Moment moment, int result) const {
    if (result == 0 && moment == stopAt) ::raise(SIGKILL);
    return result;
  }
  static int fail(int error) {
    errno = error;
    return -1;
  }
};

}  // namespace vemra::testing
