// An edit's output file, written under a temporary name beside its path and
// put in place only when the edit is done: a failed edit leaves nothing new
// behind and never touches a file that stood at the path before, and an edit
// may write over its own input.
#pragma once

#include <string>

namespace vemra::printfile {

class StagedOutput {
 public:
  // Creates the temporary file beside path (nothing for a null or empty path).
  explicit StagedOutput(const char* path);
  // Removes the temporary file unless it was put in place.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Where the edit writes: the temporary file, or "" (which no editor can
  // open) when it could not be made.
  const char* Path() const { return temporary_.c_str(); }
  // Renames the temporary file to the path; false when it cannot be.
  bool Commit();

 private:
  std::string path_;
  std::string temporary_;
};

}  // namespace vemra::printfile
