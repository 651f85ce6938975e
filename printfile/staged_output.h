// An edit's output file, written under a temporary name beside its path and
// put in place only when the edit is done: a failed edit leaves nothing new
// behind and never touches a file that stood at the path before, and an edit
// may write over its own input.
//
// The temporary file is created exclusively under a name of its own and
// written through the descriptor it was created with, never opened again by
// name; it reaches the disk before it is renamed into place, and it takes the
// mode of a file that stood at the path. The outputs of one edit are put in
// place together or not at all.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>

namespace vemra::printfile {

// The descriptor an editor writes an output through.
struct WriteDescriptor {
  int fd = -1;
};

class StagedOutput {
 public:
  // Creates the temporary file beside path (nothing for a null or empty path).
  explicit StagedOutput(const char* path);
  // Removes the temporary file unless it was put in place.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Where the edit writes: the temporary file's descriptor, -1 (which no
  // editor can write through) when it could not be made.
  WriteDescriptor Descriptor() const { return {fd_}; }
  // The temporary file's name ("" when there is none).
  const std::string& TemporaryPath() const { return temporary_; }

  // Puts every output in place, or none of them: a file that stood at a path
  // is back there when a later output cannot be put in place. False when
  // any output could not be.
  static bool CommitAll(std::initializer_list<StagedOutput*> outputs);
  bool Commit() { return CommitAll({this}); }

 private:
  // Syncs the temporary file, gives it the mode of the file at the path and
  // renames it there, keeping that file under the temporary name.
  bool Place();
  // Puts back what stood at the path before Place.
  void Undo();
  // The temporary name still names the file this object made.
  bool StillOurs() const;

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool exchanged_ = false;  // placed; the file that stood at the path is at temporary_
  bool created_ = false;    // placed where no file stood
  bool placed_ = false;
};

}  // namespace vemra::printfile
