// Temporary output files beside their final path, renamed into place.
#include "printfile/staged_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace vemra::printfile {

namespace {
constexpr int kAttempts = 100;
}  // namespace

StagedOutput::StagedOutput(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  path_ = path;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part%08x", static_cast<unsigned>(random()));
    const std::string candidate = path_ + suffix;
    // Created here, never through a link; the mode is what the umask leaves
    // of 0666, as for any file the library writes.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temporary_ = candidate;
      return;
    }
    if (errno != EEXIST) return;
  }
}

StagedOutput::~StagedOutput() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool StagedOutput::Commit() {
  if (temporary_.empty() || std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}

}  // namespace vemra::printfile
