// The one way the library and the viewer write a file: whole at its name, or
// not at all. The new file is made in the destination's folder without a name
// (O_TMPFILE), written through its descriptor, synced, and only then given a
// name: straight at the path where nothing stands, else a short name of its
// own (".vemra-" and eight hexadecimal digits, whatever the path's length)
// that is swapped with the path. Where the file system makes no unnamed
// files, the file has that short name from the start.
//
// So a process killed at any moment leaves at each path the file that stood
// there or the new one, whole, and beside it nothing, except in the instant
// of the commit (a short name then holds the new file or the one it
// replaced); where unnamed files cannot be made, a kill while the file is
// written leaves its short name too. The next writer into a folder it can
// list removes such names once they have stood unchanged for ten minutes
// and no writer holds them. Where the file system has neither name swaps
// nor links, a kill in the instant of the commit may leave the old file
// alone under a name of the same length beginning ".Vemra-", which stays. A failure leaves every path as it stood and
// nothing the writer made.
//
// Only a regular file or a link at a path is replaced (a link is replaced,
// never written through); a folder, a device, a FIFO or a socket there fails
// the commit, and so does anything put at the path while the commit runs
// (what was put there stays). A file that replaces a regular file takes its
// owner, group and permission bits where the caller may set them
// (Ownership::Replaced); the set-user-ID, set-group-ID and sticky bits are
// not kept. Where the group cannot be kept, the caller's group gets no more
// than the old file gave everyone else. The outputs of one call are put in
// place together or not at all, and their folders are synced before the
// files they replace go: a failed sync puts the old files back and fails the
// commit.
#pragma once

#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_id.h"
#include "platform/stdio_file.h"

namespace vemra::platform {

// The file-system calls that make, name and sync a staged file: 0 (or a
// descriptor), or -1 with errno. Names are within the folder's descriptor.
// Tests give ones that fail as some file systems do (no unnamed files, no
// name swaps, no links: NFS, SMB, FAT, FUSE), as a full disk does, or that
// stop the process at a chosen moment.
class FileNames {
 public:
  virtual ~FileNames() = default;
  // An unnamed file in the folder, open for reading and writing.
  virtual int MakeUnnamed(int folder) const;
  // Gives the unnamed file fd the name in the folder (never replacing one).
  virtual int NameUnnamed(int fd, int folder, const char* name) const;
  // Swaps two names (renameat2 with RENAME_EXCHANGE).
  virtual int Exchange(int folder, const char* a, const char* b) const;
  // Renames where nothing stands at to (renameat2 with RENAME_NOREPLACE).
  virtual int RenameNoReplace(int folder, const char* from, const char* to) const;
  virtual int Rename(int folder, const char* from, const char* to) const;
  // A second name for a file (a link at from is not followed).
  virtual int Link(int folder, const char* from, const char* to) const;
  // Puts the folder's names on the disk.
  virtual int SyncFolder(int folder) const;
  // The time, against which the age of a short name left behind is told.
  virtual std::time_t Now() const;
};
// The system's own.
const FileNames& SystemFileNames();

// Whose owner, group and permission bits a file that replaces another takes.
enum class Ownership {
  Replaced,  // those of the regular file it replaces
  Caller,    // the caller's, with the mode the umask leaves of 0666
};

class StagedFile {
 public:
  // Makes the new file in path's folder; nothing for a null or empty path.
  // Descriptor() is -1 and Error() says why when it could not be made, or
  // when the path cannot name a file there (too long, a folder missing).
  explicit StagedFile(const char* path, const FileNames& names = SystemFileNames(),
                      Ownership ownership = Ownership::Replaced);
  // Removes what was made unless it was put in place.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Where the new file is written: its descriptor, or -1.
  int Descriptor() const { return fd_; }
  // The errno of the first failure (0 when none).
  int Error() const { return error_; }
  // Writes all of bytes through the descriptor; false when the file could
  // not be made or did not take them all.
  bool Write(std::string_view bytes);
  // A C stream that writes into the file through a copy of its descriptor,
  // for what writes through one (libpng, the print job); null when the file
  // could not be made. Closed, and its close checked, before the commit.
  StdioFile Stream() const;

  // Puts every file in place, or none of them: a file that stood at a path
  // is back there when a later one cannot be put in place or a folder
  // cannot be synced. False with the failing file's index in failed.
  static bool CommitAll(std::span<StagedFile* const> files, std::size_t* failed = nullptr);
  static bool CommitAll(std::initializer_list<StagedFile*> files) {
    return CommitAll(std::span<StagedFile* const>(files.begin(), files.size()));
  }
  bool Commit() { return CommitAll({this}); }
  // Puts the file at the path only where nothing stands there: a file or a
  // link that took the name meanwhile is neither replaced nor removed, and
  // the commit fails with EEXIST.
  bool CommitNew() {
    newOnly_ = true;
    return Commit();
  }

 private:
  enum class Placed {
    kNo,
    kCreated,    // where nothing stood
    kExchanged,  // swapped: the file that stood at the path is at kept_
    kKept,       // the file that stood at the path is at kept_, a name of its own
  };

  // Syncs the new file, gives it the owner, group and mode of the file at
  // the path and puts it there, keeping that file. placedBefore: the files
  // of this commit already put in place, which the path must not name.
  bool Place(std::span<const FileId> placedBefore);
  bool Replace(const struct stat& old);
  bool Create();
  // Removes the short names of writers killed before they could: files
  // no writer holds and links, unchanged for longer than a commit takes.
  void RemoveLeftovers() const;
  // Names the unnamed file with a short name of its own.
  bool NameTemporary();
  // Puts back what stood at the path before Place.
  void Undo();
  // Every file is in place: the files that stood at the paths go.
  void Release();
  // name in the folder still names the file id.
  bool Names(const std::string& name, const FileId& id) const;
  bool Fail(int error);

  const FileNames* names_;
  Ownership ownership_;
  bool newOnly_ = false;  // put in place only where nothing stands
  int folder_ = -1;       // the destination's folder
  bool syncable_ = true;  // the folder could be opened for reading, which a sync needs
  FileId folderId_;
  std::string leaf_;       // the path's name in its folder
  std::string temporary_;  // the new file's short name; empty while it has none
  int fd_ = -1;
  FileId made_;
  Placed placed_ = Placed::kNo;
  std::string kept_;  // where the file that stood at the path waits
  FileId old_;        // that file (a link: the link itself)
  int error_ = 0;
};

}  // namespace vemra::platform
