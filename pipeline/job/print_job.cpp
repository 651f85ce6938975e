// The print API: a job is opened in one of three modes and fed band by band.
// Direct mode and caller-stream mode run the page pipeline into a file or the
// caller's stream; API mode spools RGBA bands into a numbered spool file in the
// cache folder and has the print system run the filter on it.
#include "vemra/print_job.h"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/job/print_job.h"

#include "pipeline/delivery/cache_files.h"
#include "pipeline/job/print_job_pipeline.h"
#include "pipeline/delivery/printer_discovery.h"
#include "pipeline/delivery/system_print_path.h"
#include "platform/folders.h"
#include "platform/process_table.h"
#include "platform/staged_file.h"

namespace {

using vemra::CacheFile;

constexpr const char* kViewerProcess = "VemraFileViewer";
constexpr std::time_t kSpoolLifetime = 86400;

}  // namespace

struct QZPrintJob {
  enum class Mode { Direct, CallerStream, Api };
  Mode mode = Mode::Direct;
  long jobNumber = 0;
  bool notColourOnly = false;
  int pageWidth = 0;
  int pageHeight = 0;
  int nextLine = 0;
  // Direct mode: the print file for the viewer, or the option's path: a new
  // file staged in its folder (none for a device or a FIFO, written in place).
  CacheFile cacheFile;
  std::unique_ptr<vemra::platform::StagedFile> staged;
  FILE* outputFile = nullptr;
  // API mode: the spool file and the print-system submission running beside it.
  CacheFile spoolFile;
  int spoolError = 0;  // the first failed append: later records would stand behind a broken one
  std::string queue;
  std::jthread submission;
  int submissionResult = 0;
  int submittedJob = 0;  // the print system's job id once submitted
  std::string submissionError;
  // Direct and caller-stream mode.
  vemra::JobPipeline pipeline;

  ~QZPrintJob() {
    if (outputFile) std::fclose(outputFile);
  }
};

namespace {

using Mode = QZPrintJob::Mode;

// Removes spool files that a job left behind more than a day ago.
void removeStaleSpoolFiles(std::time_t now) {
  const std::string folder = vemra::platform::cacheFolder();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    const std::string path = folder + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime <= now - kSpoolLifetime) {
      ::unlink(path.c_str());
    }
  }
}

// Steps shared by every open: validation, normalisation, the working records.
int prepareJob(QZPrintJob& job, _VEMRA_OPTION& option, bool fileOutput, PRINT_INFO& printInfo,
               OUTPUT_INFO& outputInfo) {
  if (const int code = Vemra_CheckOption(0, option); code < 0) return code;
  Vemra_ModifyOption(&option);
  printInfo = Vemra_OptionToPrintInfo(option);
  outputInfo = Vemra_OptionToOutputInfo(option, fileOutput);
  job.notColourOnly = option.ink != VEMRA_INK_COLOR_ONLY;
  job.pageWidth = printInfo.platen.width;
  job.pageHeight = printInfo.platen.height;
  return 0;
}

// Mode of the spool file while a record is written: the owner's alone (no one
// else may open it for writing), and not readable by others, which tells the
// filter to wait.
constexpr mode_t kSpoolWriting = 0200;
constexpr mode_t kSpoolComplete = 0444;

// The print system gave up on the job (cancelled, or its filter failed) when
// the filter has removed the spool file: nothing written from then on prints.
bool filterGaveUp(const QZPrintJob& job) { return !job.spoolFile.stillNamed(); }

// Writes one spool record: unreadable while it is written, readable after.
// The first failure is kept: a record behind a broken one would be misread.
int appendSpoolRecord(QZPrintJob& job, int width, int rows, int firstLine, const std::uint8_t* rgba) {
  if (job.spoolError < 0) return job.spoolError;
  if (filterGaveUp(job)) return job.spoolError = QZ_JOB_GIVEN_UP;
  FILE* spool = job.spoolFile.stream();
  const int fd = ::fileno(spool);
  ::fchmod(fd, kSpoolWriting);
  const std::int32_t head[4] = {width, rows, 4, firstLine};
  const std::size_t bytes = std::size_t(width) * std::size_t(rows) * 4;
  const bool written = std::fwrite(head, sizeof head, 1, spool) == 1 &&
                       std::fwrite(rgba, 1, bytes, spool) == bytes && std::fflush(spool) == 0;
  ::fchmod(fd, kSpoolComplete);
  if (!written) job.spoolError = QZ_JOB_PROCESSING_FAILED;
  return job.spoolError;
}

// Ends an API-mode job: the end record, then the submission's outcome. A job
// that cannot be printed whole leaves neither a spool file nor a print job.
int closeApiJob(QZPrintJob& job) {
  std::string error;
  if (job.spoolError == 0 && filterGaveUp(job)) job.spoolError = QZ_JOB_GIVEN_UP;
  if (job.spoolError == 0) {
    FILE* spool = job.spoolFile.stream();
    ::fchmod(::fileno(spool), kSpoolWriting);
    const std::uint8_t end[32] = {};
    if (std::fwrite(end, sizeof end, 1, spool) != 1 || std::fflush(spool) != 0) {
      job.spoolError = QZ_JOB_PROCESSING_FAILED;
    }
  }
  job.submission.join();
  if (job.spoolError < 0) {
    // The filter may be waiting for the spool file: the print job goes first.
    if (job.submissionResult == 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, job.queue.c_str(), job.submittedJob, 0);
    job.spoolFile.discard();
    return job.spoolError;
  }
  if (job.submissionResult < 0) {
    job.spoolFile.discard();
    std::fprintf(stderr, "VemraApi: the job for queue %s was not submitted: %s\n", job.queue.c_str(),
                 job.submissionError.c_str());
    return QZ_JOB_SUBMIT_FAILED;
  }
  if (!job.spoolFile.publish(error, kSpoolComplete)) return QZ_JOB_PROCESSING_FAILED;
  return 0;
}

// What a job may stream into in place: a printer's device, a pipe.
bool isStream(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode); }

// A device or a FIFO at path, written in place. Opened without waiting, so
// that a FIFO nobody reads fails the open at once instead of holding the
// caller; its writes then wait for the reader as any writer's do.
FILE* openStream(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !isStream(st) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

// The option's output. A device or a FIFO, named or reached through a link,
// is a stream the caller sends the job into: written in place, and never
// removed. A regular file, a link to anything else or a new name gets a
// staged file, put in place when the job closes whole, so that a failed job
// leaves the path as it stood. A folder or a socket is refused.
FILE* openOutput(const std::string& path, std::unique_ptr<vemra::platform::StagedFile>& staged) {
  struct stat named {}, reached {};
  if (::lstat(path.c_str(), &named) == 0) {
    if (isStream(named) || (S_ISLNK(named.st_mode) && ::stat(path.c_str(), &reached) == 0 && isStream(reached))) {
      return openStream(path);
    }
    if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) return nullptr;
  } else if (errno != ENOENT) {
    return nullptr;
  }
  staged = std::make_unique<vemra::platform::StagedFile>(path.c_str());
  return staged->Stream().release();
}

// Checks a band against the page and cuts it to the page's lines: returns
// false for a band wholly outside the page; data moves past skipped rows.
struct Band {
  int rows = 0;
  int firstLine = 0;
  std::size_t skippedRows = 0;
};
// Bands go top to bottom: one that starts above the next line expected would
// be printed below the lines already sent (or over them twice), so it is refused.
int fitBand(const QZPrintJob& job, std::uint64_t size, int firstLine, Band& band, bool& outside) {
  const auto width = static_cast<std::int64_t>(size & 0xFFFFFFFFu);
  const auto lines = static_cast<std::int64_t>(size >> 32);
  if (width != job.pageWidth || lines < 1 || lines > job.pageHeight) return QZ_JOB_BAND_OUTSIDE_PAGE;
  outside = firstLine + lines <= 0 || firstLine >= job.pageHeight;
  if (outside) return 0;
  std::int64_t first = firstLine, rows = lines;
  if (first < 0) {
    band.skippedRows = static_cast<std::size_t>(-first);
    rows += first;
    first = 0;
  }
  if (first < job.nextLine) return QZ_JOB_BAND_OUTSIDE_PAGE;
  if (first + rows > job.pageHeight) rows = job.pageHeight - first;
  band.rows = static_cast<int>(rows);
  band.firstLine = static_cast<int>(first);
  return 0;
}

}  // namespace

void vemra::abandonPrintJob(QZPrintJob* job) { delete job; }

int vemra::endPrintJob(QZPrintJob* job) {
  if (!job || job->mode != Mode::CallerStream || !job->pipeline.isOpen()) return QZ_JOB_CLOSE_FAILED;
  return job->pipeline.close();
}

vemra::JobFailure vemra::printJobFailure(const QZPrintJob* job) { return job ? job->pipeline.failure() : JobFailure{}; }

extern "C" {

VEMRA_API int QZOpenPrinter(QZPrintJob** out, const char* queue, _VEMRA_OPTION option) {
  if (!out) return QZ_JOB_NULL_HANDLE;
  *out = nullptr;
  if (const int code = Vemra_CheckOption(0, option); code < 0) return code;
  FixJobName(&option);
  const std::string queueName = queue ? queue : "";
  const bool fileOutput = vemra::pipeline::isFileOutputQueue(queueName);
  auto job = std::make_unique<QZPrintJob>();
  PRINT_INFO printInfo;
  OUTPUT_INFO outputInfo;
  if (const int code = prepareJob(*job, option, fileOutput, printInfo, outputInfo); code < 0) return code;

  std::string error;
  FILE* output = nullptr;
  if (option.outputPath[0]) {
    job->mode = Mode::Direct;
    const std::string path(option.outputPath, strnlen(option.outputPath, sizeof option.outputPath));
    job->outputFile = openOutput(path, job->staged);
    if (!job->outputFile) return QZ_JOB_FILE_NOT_CREATED;
    output = job->outputFile;
  } else if (fileOutput) {
    job->mode = Mode::Direct;
    if (!vemra::platform::processRunning(kViewerProcess)) return QZ_JOB_VIEWER_NOT_RUNNING;
    job->jobNumber = static_cast<long>(std::time(nullptr));
    if (!job->cacheFile.createNumbered(job->jobNumber, ".qovm", error)) return QZ_JOB_FILE_NOT_CREATED;
    output = job->cacheFile.stream();
  } else {
    job->mode = Mode::Api;
    const std::time_t now = std::time(nullptr);
    if (!vemra::ensureCacheFolder(error)) return QZ_JOB_FILE_NOT_CREATED;
    removeStaleSpoolFiles(now);
    job->jobNumber = static_cast<long>(now);
    if (!job->spoolFile.createNumbered(job->jobNumber, ".tmp", error, kSpoolWriting)) return QZ_JOB_FILE_NOT_CREATED;
    // The filter waits for the bands as long as the job holds this lock: it
    // is taken before anyone may read the file, which, empty, is complete.
    const int spoolFd = ::fileno(job->spoolFile.stream());
    if (!vemra::lockSpoolFile(spoolFd) || ::fchmod(spoolFd, kSpoolComplete) != 0) return QZ_JOB_FILE_NOT_CREATED;
    job->queue = queueName;
    // The print system starts the filter while the bands are still spooled.
    QZPrintJob* raw = job.get();
    job->submission = std::jthread([raw, queueName, option] {
      raw->submissionResult =
          vemra::submitApiJob(queueName, option, raw->jobNumber, raw->submittedJob, raw->submissionError);
    });
    *out = job.release();
    return 0;
  }
  // A failed open takes its print file or staged file with it; a device or
  // a FIFO is only closed.
  if (const int code = job->pipeline.open(output, printInfo, outputInfo, option); code < 0) return code;
  *out = job.release();
  return 0;
}

VEMRA_API int QZOpenPrinterFile(QZPrintJob** out, FILE* stream, _VEMRA_OPTION option) {
  if (!out) return QZ_JOB_NULL_HANDLE;
  *out = nullptr;
  if (!stream) return QZ_JOB_FILE_NOT_CREATED;
  if (const int code = Vemra_CheckOption(0, option); code < 0) return code;
  auto job = std::make_unique<QZPrintJob>();
  job->mode = Mode::CallerStream;
  PRINT_INFO printInfo;
  OUTPUT_INFO outputInfo;
  if (const int code = prepareJob(*job, option, stream != stdout, printInfo, outputInfo); code < 0) return code;
  if (const int code = job->pipeline.open(stream, printInfo, outputInfo, option); code < 0) return code;
  *out = job.release();
  return 0;
}

VEMRA_API int QZProcessImage(QZPrintJob* job, uint64_t size, const uint8_t* rgb, int firstLine) {
  if (!job) return QZ_JOB_NULL_HANDLE;
  if (job->mode == Mode::Api || !job->pipeline.isOpen()) return QZ_JOB_NO_PIPELINE;
  Band band;
  bool outside = false;
  if (const int code = fitBand(*job, size, firstLine, band, outside); code < 0 || outside) return code;
  // No pixels make blank lines.
  const std::uint8_t* data = rgb ? rgb + band.skippedRows * std::size_t(job->pageWidth) * 3 : nullptr;
  try {
    return job->pipeline.processRgb(data, job->pageWidth, band.rows, band.firstLine, job->nextLine);
  } catch (...) {
    // A band cut short leaves the page without its lines: nothing may follow it.
    return job->pipeline.latchFailure();
  }
}

VEMRA_API int QZProcessImage_RGBA(QZPrintJob* job, uint64_t size, uint8_t* rgba, int firstLine, bool fixWhite) {
  if (!job) return QZ_JOB_NULL_HANDLE;
  if (job->mode != Mode::Api && !job->pipeline.isOpen()) return QZ_JOB_NO_PIPELINE;
  if (!rgba) return QZ_JOB_NULL_HANDLE;  // the band is composed in place: it needs its pixels
  Band band;
  bool outside = false;
  if (const int code = fitBand(*job, size, firstLine, band, outside); code < 0 || outside) return code;
  std::uint8_t* data = rgba + band.skippedRows * std::size_t(job->pageWidth) * 4;
  const std::size_t pixels = std::size_t(band.rows) * std::size_t(job->pageWidth);
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* p = data + i * 4;
    if (job->notColourOnly) {
      if (fixWhite && p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
    } else {
      // Colour-only ink: compose on the white garment.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(255 - (255 - p[c]) * p[3] / 255);
      p[3] = 255;
    }
  }
  if (job->mode == Mode::Api) {
    const int result = appendSpoolRecord(*job, job->pageWidth, band.rows, band.firstLine, data);
    if (result == 0) job->nextLine = band.firstLine + band.rows;
    return result;
  }
  try {
    return job->pipeline.processRgba(data, job->pageWidth, band.rows, band.firstLine, job->nextLine);
  } catch (...) {
    return job->pipeline.latchFailure();
  }
}

VEMRA_API int QZClosePrinter(QZPrintJob* handle) {
  if (!handle) return QZ_JOB_CLOSE_FAILED;
  std::unique_ptr<QZPrintJob> job(handle);
  std::string error;
  if (job->mode == Mode::Api) return closeApiJob(*job);
  if (!job->pipeline.isOpen()) return QZ_JOB_CLOSE_FAILED;
  const int result = job->pipeline.close();
  if (job->outputFile) {
    const bool closed = std::fclose(job->outputFile) == 0;
    job->outputFile = nullptr;
    // A failed job's staged file goes with the job: the path keeps what stood there.
    if (result < 0) return result;
    if (!closed) return QZ_JOB_PROCESSING_FAILED;
    // A new file has the mode the caller's umask gives; one that replaces a
    // file keeps that file's mode, owner and group.
    if (job->staged && !job->staged->Commit()) return QZ_JOB_PROCESSING_FAILED;
  }
  if (job->cacheFile.active()) {
    if (result < 0) return result;  // the unpublished print file is removed with the job
    if (!job->cacheFile.publish(error)) return QZ_JOB_PROCESSING_FAILED;
  }
  return result;
}

VEMRA_API int QZCheckStatus(void) { return 0; }
VEMRA_API int GetInfoVersion(void) { return 4; }

}  // extern "C"

namespace {

// This model's queues on any connection.
constexpr QZX_PRINTER_TYPE kThisModelAnyConnection = 0xFFFFFFFFE0000008ull;

bool forwardQueueName(QZX_PRINTER_TYPE, const char* queue, void* user) {
  (*static_cast<void (**)(const char*)>(user))(queue);
  return true;
}

}  // namespace

extern "C" {

VEMRA_API int QZGetCustom(void) { return QZX_GetCustomMode(8); }

VEMRA_API void QZEnumPrinters(void (*callback)(const char* queue)) {
  if (!callback) return;
  QZX_EnumPrinter(kThisModelAnyConnection, forwardQueueName, &callback);
}

}  // extern "C"
