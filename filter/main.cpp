// VemraFilter: the print system starts it once per job with the queue name,
// job id, user, title, copies, options and an optional raster file. It turns
// the first raster page, or an API-mode job's spool file, into the printer's
// print data on standard output, or into a print file for the viewer when the
// queue's name contains "FileOutput".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "filter/band_reader.h"
#include "filter/filter_options.h"
#include "pipeline/cache_files.h"
#include "pipeline/print_job.h"
#include "vemra/print_job.h"

namespace vemra::filter {
namespace {

constexpr int kArgumentsFailed = 1;
constexpr int kPrintFileFailed = -999;
constexpr const char* kSidesImagedKey = "com.apple.print.PrintSettings.PMTotalSidesImaged..n.";

void onTermination(int) { terminationRequested = 1; }

// Reports a failure on standard error and gives the exit status; negative
// codes are written out since the exit status keeps only 8 bits.
int fail(int code, const std::string& message) {
  std::fprintf(stderr, "ERROR: %s (%d)\n", message.c_str(), code);
  return code;
}

// Reads what is left of standard input when it carries the job's document, so
// that the print system's previous filter never blocks on a full pipe.
void drainStandardInput(int argc) {
  if (argc != 6) return;
  char buffer[65536];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

int run(int argc, char** argv) {
  setvbuf(stderr, nullptr, _IONBF, 0);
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

  struct sigaction action {};
  action.sa_handler = onTermination;
  sigaction(SIGTERM, &action, nullptr);

  JobSettings settings = makeJobSettings(argv[4], argv[3], options);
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
    if (!raster->readHeader(error) || !raster->checkHeader(pageWidth, error)) {
      drainStandardInput(argc);
      return fail(kArgumentsFailed, error);
    }
  }

  FILE* output = stdout;
  CacheFile printFile;
  if (std::strstr(argv[0], "FileOutput")) {
    if (!printFile.create(argv[1], ".qovm", error)) {
      std::fprintf(stderr, "DEBUG: fopen error = %s\n", printFile.path().c_str());
      return fail(kPrintFileFailed, error);
    }
    output = printFile.stream();
  }

  QZPrintJob* opened = nullptr;
  if (const int code = QZOpenPrinterFile(&opened, output, settings.option); code < 0) {
    return fail(code, "cannot open the print job");
  }
  // A job that fails is dropped without its end records: the printer must not
  // take a cut page for a whole one.
  std::unique_ptr<QZPrintJob, void (*)(QZPrintJob*)> job(opened, abandonPrintJob);

  int result = 0;
  if (settings.apiMode) {
    const std::string spoolPath = spoolFilePath(settings.spoolNumber);
    result = readSpoolFile(
        spoolPath, pageWidth, pageHeight,
        [&](std::uint8_t* pixels, int width, int lines, int firstLine) {
          return QZProcessImage_RGBA(job.get(), QZ_PACK_SIZE(width, lines), pixels, firstLine, false);
        },
        SpoolWait{}, error);
    drainStandardInput(argc);
  } else {
    result = raster->readBands(
        [&](std::uint8_t* pixels, int width, int lines, int firstLine) {
          return QZProcessImage(job.get(), QZ_PACK_SIZE(width, lines), pixels, firstLine);
        },
        error);
    drainStandardInput(argc);
  }
  if (terminationRequested) {
    std::fflush(stdout);
    std::fprintf(stderr, "DEBUG: job cancelled\n");
    return 0;  // the print file, if any, is removed with printFile
  }
  if (result < 0 || (result == kRasterInputFailed && !settings.apiMode)) {
    return fail(result, error.empty() ? "the page could not be processed" : error);
  }
  if (!error.empty()) std::fprintf(stderr, "DEBUG: %s\n", error.c_str());

  const int closed = QZClosePrinter(job.release());
  if (closed < 0) return fail(closed, "the print job could not be finished");
  if (printFile.active() && !printFile.publish(error)) return fail(kPrintFileFailed, error);
  std::fflush(stdout);
  signal(SIGTERM, SIG_IGN);
  return closed;
}

}  // namespace
}  // namespace vemra::filter

int main(int argc, char** argv) { return vemra::filter::run(argc, argv); }
