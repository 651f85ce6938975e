// The save's copy.
#include "apps/viewer/save_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace vemra::viewer {
namespace {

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

std::string failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// A new file beside `to` that nothing else names: mode 0666 less the umask.
int makeTemporary(const std::string& to, std::string& temp) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp = to + ".partial-" + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string saveCopy(int from, const std::string& to) {
  std::string temp;
  Fd out{makeTemporary(to, temp)};
  if (out.fd < 0) return failure("the destination cannot be written", errno);
  const auto abandon = [&](const char* what) {
    const std::string message = failure(what, errno);
    ::unlink(temp.c_str());
    return message;
  };
  std::vector<char> chunk(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(from, chunk.data(), chunk.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("the file cannot be read");
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return abandon("the destination cannot be written");
      }
      done += w;
    }
    at += n;
  }
  if (::fsync(out.fd) != 0) return abandon("the destination cannot be written");
  if (::rename(temp.c_str(), to.c_str()) != 0) return abandon("the destination cannot be replaced");
  Fd dir{::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return {};
}

}  // namespace vemra::viewer
