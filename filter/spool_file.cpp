// The spool-file page source of API-mode jobs. The writer, in another process,
// makes the file readable by others (mode 0444) once a record is complete; the
// reader waits for that and for the bytes it needs, and trusts nothing in the
// file: it comes from a folder that anyone may write to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "filter/band_reader.h"

namespace vemra::filter {

volatile std::sig_atomic_t terminationRequested = 0;

bool spoolFileReady(const std::string& path, std::uint64_t size) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IROTH) &&
         static_cast<std::uint64_t>(info.st_size) > size;
}

void waitFileSize(const std::string& path, std::uint64_t size, const SpoolWait& wait) {
  for (int attempt = 0; attempt < wait.tries && !terminationRequested; ++attempt) {
    if (spoolFileReady(path, size)) return;
    if (wait.sleep) {
      wait.sleep(wait.interval);
    } else {
      std::this_thread::sleep_for(wait.interval);
    }
  }
}

namespace {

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

}  // namespace

int readSpoolFile(const std::string& path, uid_t owner, int pageWidth, int pageHeight, const BandSink& sink,
                  const SpoolWait& wait, std::string& error) {
  waitFileSize(path, 0, wait);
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
  waitFileSize(path, 16, wait);

  std::vector<std::uint8_t> pixels;
  std::uint64_t consumed = 0;
  int result = kNoRecord;
  bool sawRecord = false;
  while (!terminationRequested) {
    std::int32_t head[4];
    if (readFully(file.fd, reinterpret_cast<std::uint8_t*>(head), sizeof head) != sizeof head) {
      error = "the spool file ends without its end record";
      return kSpoolFileFailed;
    }
    consumed += sizeof head;
    const std::int32_t width = head[0], lines = head[1], bytesPerPixel = head[2], firstLine = head[3];
    if (width == 0 && lines == 0) {
      // The end record: the header of zeros and 16 more zero bytes.
      if (::unlink(path.c_str()) != 0) error = "cannot delete the spool file: " + std::string(std::strerror(errno));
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
      waitFileSize(path, consumed + size - 1, wait);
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
    waitFileSize(path, consumed + 16, wait);
  }
  return result;
}

}  // namespace vemra::filter
