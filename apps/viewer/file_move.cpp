// The save's file move.
#include "apps/viewer/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vemra::viewer {
namespace {

// Moves one file to a chosen path and answers with an empty string, or with a message built from
// errno. moveFile tries a plain rename first and turns to copyThenRename only on EXDEV, the error
// for paths on different file systems. The copy goes to a temporary file that is synced and
// renamed into place before the source is unlinked. Fd closes its descriptor on each way out of
// the copy.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The copy across file systems: a temporary file beside the destination.
std::string copyThenRename(const std::string& from, const std::string& to) {
  Fd in{::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return failure("the file cannot be read");
  // Beside the destination, so that the final rename stays within one file system.
  std::string temp = to + ".partial-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  Fd out{::mkstemp(name.data())};
  if (out.fd < 0) return failure("the destination cannot be written");
  temp = name.data();
  const auto abandon = [&](const char* what) {
    // The message is built before the unlink, which may overwrite the errno it reports.
    const std::string message = failure(what);
    ::unlink(temp.c_str());
    return message;
  };
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("the file cannot be read");
    }
    if (n == 0) break;
    // write may take fewer bytes than it is given, so the rest is offered again.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return abandon("the destination cannot be written");
      }
      done += w;
    }
  }
  ::fchmod(out.fd, 0644);
  if (::fsync(out.fd) != 0) return abandon("the destination cannot be written");
  if (::rename(temp.c_str(), to.c_str()) != 0) return abandon("the destination cannot be replaced");
  Fd dir{::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  ::unlink(from.c_str());
  return {};
}

}  // namespace

std::string moveFile(const std::string& from, const std::string& to) {
  if (from == to) return {};
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return failure("the file cannot be moved");
  return copyThenRename(from, to);
}

}  // namespace vemra::viewer
