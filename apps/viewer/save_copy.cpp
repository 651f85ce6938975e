// The save's copy.
#include "apps/viewer/save_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/staged_file.h"

namespace vemra::viewer {
namespace {

std::string failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

constexpr const char* kChanged = "the file was changed after it was opened";
constexpr const char* kStopped = "the save was stopped";

// A file system that makes no unnamed files: the copy has a short name from the start.
class WithoutUnnamedFiles final : public platform::FileNames {
 public:
  int MakeUnnamed(int) const override {
    errno = EOPNOTSUPP;
    return -1;
  }
};

}  // namespace

std::string saveCopy(const CacheFile& from, const std::string& to, std::stop_token stop, Staging staging) {
  if (!from.unchanged()) return kChanged;
  static const WithoutUnnamedFiles withoutUnnamedFiles;
  // Stopped or failed, the staged copy goes with this object.
  platform::StagedFile out(to.c_str(), staging == Staging::Named ? withoutUnnamedFiles : platform::SystemFileNames(),
                           platform::Ownership::Caller);
  if (out.Descriptor() < 0) return failure("the destination cannot be written", out.Error());
  const std::uint64_t size = from.size();
  std::vector<char> chunk(1 << 20);
  for (std::uint64_t at = 0; at < size;) {
    if (stop.stop_requested()) return kStopped;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
    const ssize_t n = ::pread(from.fd(), chunk.data(), want, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("the file cannot be read", errno);
    }
    if (n == 0) return kChanged;  // shorter than when it was loaded
    if (!out.Write({chunk.data(), static_cast<std::size_t>(n)})) {
      return failure("the destination cannot be written", out.Error());
    }
    at += static_cast<std::uint64_t>(n);
  }
  // Written to during the copy: what was copied may not be what was shown.
  if (!from.unchanged()) return kChanged;
  if (::fsync(out.Descriptor()) != 0) return failure("the destination cannot be written", errno);
  // The last moment the destination is still as it was: a stop asked for
  // while the copy was written or synced (a destination that hung, given up
  // by the user) leaves it so.
  if (stop.stop_requested()) return kStopped;
  if (!out.Commit()) return failure("the destination cannot be replaced", out.Error());
  return {};
}

}  // namespace vemra::viewer
