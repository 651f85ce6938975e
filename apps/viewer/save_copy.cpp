// The save's copy.
#include "apps/viewer/save_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr const char* kChanged = "the file was changed after it was opened";
constexpr const char* kStopped = "the save was stopped";

// A name in the folder that nothing else has, as short as the folder's own
// names may be: ".vemra-" and eight hexadecimal digits.
template <typename Make>
int shortName(const std::string& folder, std::string& name, Make make) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char leaf[24];
    std::snprintf(leaf, sizeof leaf, "/.vemra-%08x", static_cast<unsigned>(random()));
    name = folder + leaf;
    const int result = make(name);
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

// The new file in the destination's folder: unnamed when the file system
// makes such files (then `name` stays empty), else with a short name.
int makeStaged(const std::string& folder, Staging staging, std::string& name) {
  name.clear();
  if (staging == Staging::Unnamed) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // No unnamed files here (old kernel or file system): a short name instead.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  }
  return shortName(folder, name, [](const std::string& n) {
    return ::open(n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
}

}  // namespace

std::string saveCopy(const CacheFile& from, const std::string& to, std::stop_token stop, Staging staging) {
  if (!from.unchanged()) return kChanged;
  const std::string folder = folderOf(to);
  std::string staged;
  Fd out{makeStaged(folder, staging, staged)};
  if (out.fd < 0) return failure("the destination cannot be written", errno);
  const auto abandon = [&](std::string message) {
    if (!staged.empty()) ::unlink(staged.c_str());
    return message;
  };
  const std::uint64_t size = from.size();
  std::vector<char> chunk(1 << 20);
  for (std::uint64_t at = 0; at < size;) {
    if (stop.stop_requested()) return abandon(kStopped);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
    const ssize_t n = ::pread(from.fd(), chunk.data(), want, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(failure("the file cannot be read", errno));
    }
    if (n == 0) return abandon(kChanged);  // shorter than when it was loaded
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return abandon(failure("the destination cannot be written", errno));
      }
      done += w;
    }
    at += static_cast<std::uint64_t>(n);
  }
  // Written to during the copy: what was copied may not be what was shown.
  if (!from.unchanged()) return abandon(kChanged);
  if (::fsync(out.fd) != 0) return abandon(failure("the destination cannot be written", errno));
  // The last moment the destination is still as it was: a stop asked for
  // while the copy was written or synced (a destination that hung, given up
  // by the user) leaves it so.
  if (stop.stop_requested()) return abandon(kStopped);
  if (staged.empty()) {
    // Linked in under a short name (linkat cannot replace), then renamed over.
    const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
    if (shortName(folder, staged, [&](const std::string& n) {
          return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, n.c_str(), AT_SYMLINK_FOLLOW);
        }) != 0) {
      const int error = errno;
      staged.clear();
      return failure("the destination cannot be written", error);
    }
  }
  if (::rename(staged.c_str(), to.c_str()) != 0) return abandon(failure("the destination cannot be replaced", errno));
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return {};
}

}  // namespace vemra::viewer
