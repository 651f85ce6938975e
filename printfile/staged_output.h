// An edit's output file, written under a temporary name beside its path and
// put in place only when the edit is done: a failed edit leaves nothing new
// behind and never touches a file that stood at the path before.
//
// The temporary file is created exclusively under a name of its own and
// written through the descriptor it was created with, never opened again by
// name; it reaches the disk before it is renamed into place, and it takes the
// mode, owner and group of a file that stood at the path (the owner and group
// where the caller may set them). Only a regular file or a link at the path
// is replaced. The outputs of one edit are put in place together or not at
// all: a file that stood at a path is kept, swapped with the new one or under
// a second name beside it, until every output is in place.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "printfile/edit_files.h"

namespace vemra::printfile {

// The descriptor an editor writes an output through.
struct WriteDescriptor {
  int fd = -1;
};

// The renames and links that put an output in place, as the file system
// offers them: 0, or -1 with errno. Tests give one that lacks some, as NFS,
// SMB, exFAT and FUSE file systems do.
class FileNames {
 public:
  virtual ~FileNames() = default;
  // Swaps two names (renameat2 with RENAME_EXCHANGE).
  virtual int Exchange(const char* a, const char* b) const;
  // Renames where nothing stands at to (renameat2 with RENAME_NOREPLACE).
  virtual int RenameNoReplace(const char* from, const char* to) const;
  virtual int Rename(const char* from, const char* to) const;
  // A second name for a file (a link at from is not followed).
  virtual int Link(const char* from, const char* to) const;
};
// The system's own.
const FileNames& SystemFileNames();

class StagedOutput {
 public:
  // Creates the temporary file beside path (nothing for a null or empty path).
  explicit StagedOutput(const char* path, const FileNames& names = SystemFileNames());
  // Removes the temporary file unless it was put in place.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Where the edit writes: the temporary file's descriptor, -1 (which no
  // editor can write through) when it could not be made.
  WriteDescriptor Descriptor() const { return {fd_}; }
  // The temporary file's name ("" when there is none).
  const std::string& TemporaryPath() const { return temporary_; }
  // Writes all of bytes through the descriptor; false when the file could
  // not be made or did not take them all.
  bool Write(std::string_view bytes);

  // Puts every output in place, or none of them: a file that stood at a path
  // is back there when a later output cannot be put in place. False when
  // any output could not be, with its index in failed when asked.
  static bool CommitAll(std::span<StagedOutput* const> outputs, std::size_t* failed = nullptr);
  static bool CommitAll(std::initializer_list<StagedOutput*> outputs) {
    return CommitAll(std::span<StagedOutput* const>(outputs.begin(), outputs.size()));
  }
  bool Commit() { return CommitAll({this}); }

 private:
  enum class Placed {
    kNo,
    kCreated,    // where nothing stood
    kExchanged,  // swapped: the file that stood at the path is at kept_
    kKept,       // the file that stood at the path is at kept_, a name of its own
  };

  // Syncs the temporary file, gives it the mode, owner and group of the file
  // at the path and puts it there, keeping that file. placedBefore: the
  // files of this edit already put in place, which the path must not name.
  bool Place(std::span<const FileId> placedBefore);
  bool Replace(const struct stat& old);
  bool Create();
  // Puts back what stood at the path before Place.
  void Undo();
  // Every output is in place: the files that stood at the paths go.
  void Release();
  // The temporary name still names the file this object made.
  bool StillOurs() const;
  // A name beside the path that nothing has.
  std::string UnusedName(const char* tag) const;

  const FileNames* names_;
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  FileId made_;
  Placed placed_ = Placed::kNo;
  std::string kept_;  // where the file that stood at the path waits
  FileId old_;        // that file (a link: the link itself)
};

}  // namespace vemra::printfile
