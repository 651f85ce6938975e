// The spool-file page source of API-mode jobs. The writer, in another process,
// holds a lock on the file from the job's open to its close and makes the file
// readable by others (mode 0444) once a record is complete; the reader waits
// for the bytes it needs while the writer holds the file, and trusts nothing
// in the file: it comes from a folder that anyone may write to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "filter/band_reader.h"
#include "pipeline/delivery/cache_files.h"

namespace vemra::filter {

volatile std::sig_atomic_t terminationRequested = 0;

namespace {

constexpr int kDefaultWaitMs = 5000;
constexpr int kWaitStepMs = 100;

void sleepBetweenTries(const SpoolWait& wait) {
  if (wait.sleep) {
    wait.sleep(wait.interval);
  } else {
    std::this_thread::sleep_for(wait.interval);
  }
}

// The file is there for reading: no record half written.
bool readable(const struct stat& info) { return (info.st_mode & S_IROTH) != 0; }

// Waits until the spool file is there and readable, the tries run out or a
// termination is asked for.
void waitForFile(const std::string& path, const SpoolWait& wait) {
  for (int attempt = 0; attempt < wait.tries && !terminationRequested; ++attempt) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && readable(info)) return;
    sleepBetweenTries(wait);
  }
}

enum class Waited { Ready, WriterGone, WriterIdle, Terminated };

// Waits until the open spool file holds `end` bytes with no record half
// written. The writer lets go of its lock only after its last record, so a
// file that is still short when the lock is gone will not grow.
Waited waitForBytes(int fd, std::uint64_t end, const SpoolWait& wait) {
  auto ready = [fd, end](struct stat& info) {
    return ::fstat(fd, &info) == 0 && readable(info) && static_cast<std::uint64_t>(info.st_size) >= end;
  };
  off_t lastSize = -1;
  std::chrono::milliseconds idle{0};
  for (;;) {
    if (terminationRequested) return Waited::Terminated;
    struct stat info {};
    if (ready(info)) return Waited::Ready;
    if (!spoolFileLocked(fd)) return ready(info) ? Waited::Ready : Waited::WriterGone;
    if (info.st_size != lastSize) {
      lastSize = info.st_size;
      idle = std::chrono::milliseconds(0);
    } else if (idle >= wait.idleLimit) {
      return Waited::WriterIdle;
    }
    sleepBetweenTries(wait);
    idle += wait.interval;
  }
}

// Reads exactly size bytes unless the file ends first; returns what was read.
std::size_t readFully(int fd, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Removes the job's spool file when reading ends, however it ends: no one
// reads it after the filter. Only the file that was read goes, not another
// that has taken its name since.
class SpoolRemoval {
 public:
  SpoolRemoval(const std::string& path, int fd) : path_(path), fd_(fd) {}
  ~SpoolRemoval() { remove(); }
  SpoolRemoval(const SpoolRemoval&) = delete;
  SpoolRemoval& operator=(const SpoolRemoval&) = delete;
  // False with errno set when the name could not be removed.
  bool remove() {
    if (done_) return true;
    done_ = true;
    return !pathNamesFile(path_, fd_) || ::unlink(path_.c_str()) == 0;
  }

 private:
  const std::string& path_;
  int fd_;
  bool done_ = false;
};

}  // namespace

int spoolFileTries() {
  int ms = kDefaultWaitMs;
  if (const char* value = std::getenv("VEMRA_SPOOL_WAIT_MS"); value != nullptr && *value != 0) {
    ms = std::clamp(std::atoi(value), kWaitStepMs, kDefaultWaitMs);
  }
  return ms / kWaitStepMs;
}

int readSpoolFile(const std::string& path, uid_t owner, int pageWidth, int pageHeight, const BandSink& sink,
                  const SpoolWait& wait, std::string& error) {
  waitForFile(path, wait);
  if (terminationRequested) return kReadOk;
  // Without O_NONBLOCK a pipe put under the spool name would hold open() until
  // someone writes to it; only a regular file is read.
  FileCloser file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    error = "cannot open the spool file " + path + ": " + std::strerror(errno);
    return kSpoolFileFailed;
  }
  struct stat opened {};
  if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    error = "the spool file " + path + " is not a regular file";
    return kSpoolFileFailed;
  }
  if (opened.st_uid != owner) {
    error = "the spool file " + path + " belongs to user " + std::to_string(opened.st_uid) +
            ", not to the job's user " + std::to_string(owner);
    return kSpoolFileFailed;
  }
  SpoolRemoval removal(path, file.fd);

  // Waits for the bytes up to end; false with the error set when they will not come.
  auto waitFor = [&](std::uint64_t end, const char* what) {
    switch (waitForBytes(file.fd, end, wait)) {
      case Waited::Ready:
      case Waited::Terminated:
        return true;
      case Waited::WriterGone:
        error = std::string("the spool file ends ") + what + ": its writer is gone";
        return false;
      case Waited::WriterIdle:
        error = "the spool file's writer added nothing for " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait.idleLimit).count()) + " s";
        return false;
    }
    return false;
  };

  std::vector<std::uint8_t> pixels;
  std::uint64_t consumed = 0;
  int result = kNoRecord;
  bool sawRecord = false;
  while (!terminationRequested) {
    std::int32_t head[4];
    if (!waitFor(consumed + sizeof head, "without its end record")) return kSpoolFileFailed;
    if (terminationRequested) break;
    if (readFully(file.fd, reinterpret_cast<std::uint8_t*>(head), sizeof head) != sizeof head) {
      error = "the spool file ends without its end record";
      return kSpoolFileFailed;
    }
    consumed += sizeof head;
    const std::int32_t width = head[0], lines = head[1], bytesPerPixel = head[2], firstLine = head[3];
    if (width == 0 && lines == 0) {
      // The end record: the header of zeros and 16 more zero bytes.
      if (!removal.remove()) error = "cannot delete the spool file: " + std::string(std::strerror(errno));
      return sawRecord ? result : kNoRecord;
    }
    if (bytesPerPixel != 4 || width != pageWidth || lines < 1 || lines > pageHeight ||
        firstLine <= -lines || firstLine >= pageHeight) {
      error = "bad spool record: width " + std::to_string(width) + ", lines " + std::to_string(lines) +
              ", bytes a pixel " + std::to_string(bytesPerPixel) + ", first line " + std::to_string(firstLine);
      return kSpoolFileFailed;
    }
    // A record may hold a whole page (hundreds of MB on the largest platen):
    // it goes on in bands, so memory stays at one band.
    const std::uint64_t lineBytes = std::uint64_t(width) * 4u;
    for (std::int32_t done = 0; done < lines && !terminationRequested;) {
      const std::int32_t band = std::min<std::int32_t>(kBandLines, lines - done);
      const std::uint64_t size = lineBytes * std::uint64_t(band);
      pixels.resize(size);
      if (!waitFor(consumed + size, "inside a record")) return kSpoolFileFailed;
      if (terminationRequested) break;
      if (readFully(file.fd, pixels.data(), size) != size) {
        error = "the spool file ends inside a record";
        return kSpoolFileFailed;
      }
      consumed += size;
      sawRecord = true;
      result = sink(pixels.data(), width, band, firstLine + done);
      if (result < 0) return result;
      done += band;
    }
  }
  return kReadOk;
}

}  // namespace vemra::filter
