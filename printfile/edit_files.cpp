// Opening an edit's inputs and judging its output paths.
#include "printfile/edit_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace vemra::printfile {

namespace {

// What an output path names now: the folder entry and the file it reaches.
struct Named {
  std::string path;
  std::optional<FileId> folder;  // the folder holding the entry
  std::string name;              // the entry's name in it
  std::optional<FileId> entry;   // the entry itself (a link is not followed)
  std::optional<FileId> target;  // what the entry reaches (a link is followed)
  bool replaceable = true;       // nothing there, a regular file or a link

  explicit Named(const char* p) : path(p) {
    const auto slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    if (::stat(folderPath.c_str(), &st) == 0) folder = IdOf(st);
    if (::lstat(p, &st) == 0) {
      entry = IdOf(st);
      replaceable = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
    }
    if (::stat(p, &st) == 0) target = IdOf(st);
  }

  bool Reaches(const FileId& id) const { return entry == id || target == id; }
  bool SameAs(const Named& other) const {
    if (folder && other.folder) {
      if (*folder == *other.folder && name == other.name) return true;
    } else if (path == other.path) {
      return true;
    }
    return (entry && other.Reaches(*entry)) || (target && other.Reaches(*target));
  }
};

}  // namespace

int OpenRegularFile(const char* path, struct stat& info) {
  if (path == nullptr || path[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode) || info.st_size < 0) {
    error = EINVAL;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

platform::StdioFile OpenRegularStream(const char* path, struct stat& info) {
  const int fd = OpenRegularFile(path, info);
  if (fd < 0) return nullptr;
  platform::StdioFile file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

OutputFault CheckOutputs(std::span<const FileId> inputs, std::span<const char* const> outputs) {
  std::vector<Named> named;
  for (const char* path : outputs) {
    if (path == nullptr || path[0] == '\0') continue;
    named.emplace_back(path);
    if (!named.back().replaceable) return OutputFault::kNotAFile;
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (const FileId& input : inputs) {
      if (named[i].Reaches(input)) return OutputFault::kSameFile;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (named[i].SameAs(named[j])) return OutputFault::kSameFile;
    }
  }
  return OutputFault::kNone;
}

}  // namespace vemra::printfile
