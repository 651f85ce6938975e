// VemraFilter: the print system starts it once per job with the queue name,
// job id, user, title, copies, options and an optional raster file. It turns
// the first raster page, or an API-mode job's spool file, into the printer's
// print data on standard output, or into a print file for the viewer when the
// queue's name contains "FileOutput".
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "filter/band_reader.h"
#include "filter/filter_options.h"
#include "pipeline/delivery/cache_files.h"
#include "pipeline/job/print_job.h"
#include "pipeline/delivery/printer_discovery.h"
#include "platform/folders.h"
#include "vemra/print_job.h"
#include "vemra/stream_writer.h"

namespace vemra::filter {
namespace {

constexpr int kArgumentsFailed = 1;
constexpr int kPrintFileFailed = -999;
// A termination signal came before the print data was whole: the print system
// counts a filter that exits with 0 as a printed job.
constexpr int kTerminated = -997;
constexpr int kUnexpectedFailure = -1;
constexpr const char* kSidesImagedKey = "com.apple.print.PrintSettings.PMTotalSidesImaged..n.";

void onTermination(int) { terminationRequested = 1; }

// Reports a failure on standard error and gives the exit status; negative
// codes are written out since the exit status keeps only 8 bits.
int fail(int code, const std::string& message) {
  std::fprintf(stderr, "ERROR: %s (%d)\n", message.c_str(), code);
  return code;
}

int stopped() {
  std::fflush(stdout);
  return fail(kTerminated, "the job was stopped by a termination signal before its print data was whole");
}

// The system's reason for a failure of the job, to follow its message.
std::string causeOf(int code, const JobFailure& failure) {
  using Where = JobFailure::Where;
  const std::string reason = failure.error == ENOMEM ? "out of memory"
                             : failure.error != 0    ? std::strerror(failure.error)
                                                     : "";
  switch (failure.where) {
    case Where::Temporary:
      return ": temporary data could not be kept in " + platform::temporaryFolder() +
             (reason.empty() ? "" : ": " + reason);
    case Where::Output:
      return ": the print data could not be written" + (reason.empty() ? "" : ": " + reason);
    case Where::Processing:
      if (!reason.empty()) return ": " + reason;
      break;
    case Where::Nowhere:
      break;
  }
  if (code == QZ_JOB_PROCESSING_FAILED) return ": memory or another system resource could not be had";
  return "";
}

// Reads what is left of standard input when it carries the job's document, so
// that the print system's previous filter never fails on a closed pipe: every
// way out of the filter passes here but a termination, which ends the job at
// once.
void drainStandardInput(int argc) {
  if (argc != 6 || terminationRequested) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
}

// Ends the print data's stream to the print system's backend, which then
// ends its job at the printer; standard output goes on to /dev/null.
void releaseStandardOutput() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

// Says in the job's state what of the raster input was not printed: the
// pages after the first, and the first page's lines below the platen. A queue
// added with an older PPD, which had the print system make the copies, sends
// each page once a copy.
void reportWhatWasLeftOut(RasterPage& raster, int platenHeight, int copiesInInput) {
  std::string left;
  if (const unsigned below = raster.linesBelowPlaten(); below > 0) {
    left = "the page's last " + std::to_string(below) + " lines run past the platen's " +
           std::to_string(platenHeight) + " and were not printed";
  }
  FollowingPages found = raster.countPages();
  if (const auto copies = static_cast<unsigned>(copiesInInput); found.counted && found.pages % copies == 0) {
    found.pages /= copies;
  }
  if (found.pages > 1) {
    left = "only page 1 of " + std::string(found.counted ? "" : "at least ") + std::to_string(found.pages) +
           " was printed" + (left.empty() ? "" : "; " + left);
  }
  if (!left.empty()) std::fprintf(stderr, "WARNING: %s\n", left.c_str());
}

// The user id of the job's user; none for a name this system does not know.
std::optional<uid_t> userId(const char* name) {
  const passwd* user = name ? ::getpwnam(name) : nullptr;
  if (user == nullptr) return std::nullopt;
  return user->pw_uid;
}

int run(int argc, char** argv) {
  setvbuf(stderr, nullptr, _IONBF, 0);
  // Caught from the start: a filter that a termination signal kills counts as
  // one that ended well.
  struct sigaction action {};
  action.sa_handler = onTermination;
  sigaction(SIGTERM, &action, nullptr);
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "ERROR: usage: %s job-id user title copies options [file]\n", argv[0]);
    return kArgumentsFailed;
  }
  const char* ppdPath = std::getenv("PPD");
  PpdFile ppd(ppdPath ? ppdOpenFile(ppdPath) : nullptr);
  if (!ppd) {
    std::fprintf(stderr, "ERROR: cannot open the PPD file %s\n", ppdPath ? ppdPath : "(PPD not set)");
    return kArgumentsFailed;
  }
  FilterOptions options(argv[5], ppd.get());
  // A print dialogue that says that no side is imaged asks for no output;
  // jobs without the setting print.
  if (options.jobHas(kSidesImagedKey) && options.get(kSidesImagedKey) == "0") {
    std::fprintf(stderr, "DEBUG: no side imaged, nothing to print\n");
    return 0;
  }

  JobSettings settings = makeJobSettings(argv[4], argv[3], options);
  if (!settings.error.empty()) return fail(kArgumentsFailed, settings.error);
  if (const int code = Vemra_CheckOption(0, settings.option); code < 0) {
    return fail(code, "the job's options are not valid");
  }
  const PRINT_INFO printInfo = Vemra_OptionToPrintInfo(settings.option);
  const int pageWidth = printInfo.platen.width;
  const int pageHeight = printInfo.platen.height;

  // Raster input is checked before anything is written.
  int rasterFd = STDIN_FILENO;
  if (argc == 7 && !settings.apiMode) {
    rasterFd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (rasterFd < 0) {
      std::fprintf(stderr, "ERROR: Unable to open raster file - %s\n", std::strerror(errno));
      sleep(1);
      return kArgumentsFailed;
    }
  }
  std::unique_ptr<RasterPage> raster;
  std::string error;
  if (!settings.apiMode) {
    raster = std::make_unique<RasterPage>(rasterFd);
    if (!raster->readHeader(error) || !raster->checkHeader(pageWidth, pageHeight, error)) {
      return terminationRequested ? stopped() : fail(kArgumentsFailed, error);
    }
  }
  std::optional<uid_t> spoolOwner;
  if (settings.apiMode) {
    spoolOwner = userId(argv[2]);
    if (!spoolOwner) return fail(kSpoolFileFailed, std::string("the job's user ") + argv[2] + " is not known here");
  }

  FILE* output = stdout;
  CacheFile printFile;
  if (pipeline::isFileOutputQueue(argv[0])) {
    // A job killed before its end cannot remove its print file: the next one
    // does.
    removeAbandonedCacheFiles(".qovm");
    if (!printFile.create(argv[1], ".qovm", error)) {
      std::fprintf(stderr, "DEBUG: fopen error = %s\n", printFile.path().c_str());
      return fail(kPrintFileFailed, error);
    }
    output = printFile.stream();
  }

  if (terminationRequested) return stopped();
  QZPrintJob* opened = nullptr;
  if (const int code = QZOpenPrinterFile(&opened, output, settings.option); code < 0) {
    const int reason = errno;
    if (code != QZ_JOB_SINK_NOT_MADE) return fail(code, "cannot open the print job");
    return fail(code, "cannot open the print job: no temporary data can be kept in " + platform::temporaryFolder() +
                          ": " + std::strerror(reason));
  }
  // A job that fails is dropped without its end records: the printer must not
  // take a cut page for a whole one.
  std::unique_ptr<QZPrintJob, void (*)(QZPrintJob*)> job(opened, abandonPrintJob);

  int result = 0;
  if (settings.apiMode) {
    const std::string spoolPath = spoolFilePath(settings.spoolNumber);
    result = readSpoolFile(
        spoolPath, *spoolOwner, pageWidth, pageHeight,
        [&](std::uint8_t* pixels, int width, int lines, int firstLine) {
          return QZProcessImage_RGBA(job.get(), QZ_PACK_SIZE(width, lines), pixels, firstLine, false);
        },
        SpoolWait{}, error);
  } else {
    result = raster->readBands(
        [&](std::uint8_t* pixels, int width, int lines, int firstLine) {
          return QZProcessImage(job.get(), QZ_PACK_SIZE(width, lines), pixels, firstLine);
        },
        error);
  }
  // The print file, if any, is removed with printFile on every way out below
  // until it is published.
  if (terminationRequested) return stopped();
  if (result < 0 || (result == kRasterInputFailed && !settings.apiMode)) {
    return fail(result, (error.empty() ? "the page could not be processed" : error) +
                            causeOf(result, printJobFailure(job.get())));
  }
  if (!error.empty()) std::fprintf(stderr, "DEBUG: %s\n", error.c_str());

  const int closed = endPrintJob(job.get());
  if (closed < 0) {
    return fail(closed, "the print job could not be finished" + causeOf(closed, printJobFailure(job.get())));
  }
  if (printFile.active() && !printFile.publish(error)) return fail(kPrintFileFailed, error);
  // The last buffer of print data leaves here; a failure must fail the job.
  if (std::fflush(stdout) != 0) {
    return fail(QO_SINK_NO_SINK, std::string("cannot write the print data: ") + std::strerror(errno));
  }
  // The print data is whole: the printer may take it while the rest of the
  // input is read.
  releaseStandardOutput();
  // One page, printed copies times by the printer itself: the print
  // system's page log counts the job from this line.
  std::fprintf(stderr, "PAGE: 1 %d\n", settings.option.copies);
  // The job is done: what is left of the input is read to its end whatever
  // comes (a cancel ends the previous filters too).
  signal(SIGTERM, SIG_IGN);
  terminationRequested = 0;
  if (raster) reportWhatWasLeftOut(*raster, pageHeight, ppd->manual_copies ? settings.option.copies : 1);
  return closed;
}

}  // namespace
}  // namespace vemra::filter

int main(int argc, char** argv) {
  int status = 0;
  try {
    status = vemra::filter::run(argc, argv);
  } catch (const std::bad_alloc&) {
    status = vemra::filter::fail(vemra::filter::kUnexpectedFailure, "out of memory");
  } catch (const std::exception& e) {
    status = vemra::filter::fail(vemra::filter::kUnexpectedFailure, e.what());
  } catch (...) {
    status = vemra::filter::fail(vemra::filter::kUnexpectedFailure, "unexpected failure");
  }
  vemra::filter::drainStandardInput(argc);
  return status;
}
