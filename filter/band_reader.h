// The filter's two page sources: the print system's raster page, read in bands
// of 600 lines, and the spool file of an API-mode job, read record by record
// while its writer may still append to it. Both hand bands to a sink.
#pragma once

#include <cups/raster.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vemra::filter {

// Takes one band: pixels, width, line count, first line; returns the job
// function's code (0 or negative).
using BandSink = std::function<int(std::uint8_t* pixels, int width, int lines, int firstLine)>;

// Set by the termination handler; the readers stop between bands, and the
// spool reader's waits, when set.
extern volatile std::sig_atomic_t terminationRequested;

constexpr int kBandLines = 600;
// How far the lines of pages that are not printed may outgrow the input they
// are read from (compressed lines repeat for a few bytes).
constexpr std::uint64_t kDecodedBound = std::uint64_t(4) << 30;

// Result of reading a page source: 0 or the sink's negative code, or one of these.
enum ReadResult : int {
  kReadOk = 0,
  kRasterInputFailed = 1,   // raster missing, unreadable, of the wrong shape, or cut short
  kNoRecord = 1,            // a spool file without any record
  kSpoolFileFailed = -998,  // spool file missing, malformed or cut short
};

// What the rest of a raster stream held after the first page was printed.
struct FollowingPages {
  unsigned pages = 1;     // pages of the stream, the first one included
  bool counted = true;    // false: counting stopped early (see countPages), so there are at least `pages`
};

// The first raster page of a stream: its header is read (and checked) before
// the job is opened, its bands afterwards, and the rest of the stream, where
// the other pages are, last.
class RasterPage {
 public:
  // Reads from fd; a read that a termination interrupts fails.
  explicit RasterPage(int fd);
  ~RasterPage();
  RasterPage(const RasterPage&) = delete;
  RasterPage& operator=(const RasterPage&) = delete;

  // Reads the first page header; false with a message when there is none.
  bool readHeader(std::string& error);
  // The page must be 8-bit chunky RGB at 600 dpi, 3 bytes a pixel, and fit the
  // platen: as wide as the platen, or narrower and placed on it by its imaging
  // box (the image filters rasterise only the image's box of the page).
  bool checkHeader(int platenWidth, int platenHeight, std::string& error);
  // Reads the page in bands of 600 platen-wide lines into the sink, the raster
  // at its place and white around it, down to the platen's last line (what
  // lies below it is left unread). A page cut short fails.
  int readBands(const BandSink& sink, std::string& error);
  // Lines of the first page below the platen's last line, which are not printed.
  unsigned linesBelowPlaten() const;
  // Reads past what is left of the stream, counting its pages: the lines of
  // the first page below the platen and every later page are read without
  // being looked at. Counting stops at a line longer than 1 MiB, a stream cut
  // short, a termination, or once the lines read out of compressed data have
  // outgrown their input by decodedBound: a small stream may declare many
  // large pages.
  FollowingPages countPages(std::uint64_t decodedBound = kDecodedBound);

 private:
  // The input callback of libcups: reads from fd_ and counts what it read.
  static ssize_t readInput(void* context, unsigned char* buffer, std::size_t bytes);
  // Reads and drops lines of the current page; false when the stream ends
  // first or the bound is passed.
  bool skipLines(std::uint64_t lines, std::uint64_t& decoded, std::uint64_t decodedBound);

  // The first page's lines that lie on the platen.
  unsigned linesOnPlaten() const;

  int fd_;
  std::uint64_t consumed_ = 0;  // bytes read from fd_
  std::vector<unsigned char> scratch_;  // lines read to be dropped
  unsigned firstPageHeight_ = 0;
  unsigned firstPageOnPlaten_ = 0;
  cups_raster_t* raster_;
  cups_page_header2_t header_{};
  int platenWidth_ = 0;
  int platenHeight_ = 0;
  int left_ = 0;  // pixels from the platen's left edge
  int top_ = 0;   // lines from the platen's top edge
};

// Tries of the wait for the spool file to be there: 50 x 100 ms, or
// VEMRA_SPOOL_WAIT_MS in all.
int spoolFileTries();

// How the spool reader waits for its writer. Before the file is open: tries x
// interval for it to be there and readable. Then, for each record, as long as
// the writer holds the file (its lock, which the job takes from open to
// close) and adds to it at least every idleLimit; a writer that has let go
// of an unfinished file is gone, and the job fails at once.
struct SpoolWait {
  int tries = spoolFileTries();
  std::chrono::milliseconds interval{100};
  // Sleeps between tries; tests count the sleeps instead.
  std::function<void(std::chrono::milliseconds)> sleep;
  std::chrono::milliseconds idleLimit = std::chrono::minutes(10);
};

// Reads the spool file's records into the sink, in bands of at most 600 lines.
// The file must belong to owner (the job's user: anyone can put a file in the
// cache folder). Every record header is checked against the page. Once the
// file is open and found the job's, the reader removes it however reading
// ends: read whole, failed, or stopped by a termination.
int readSpoolFile(const std::string& path, uid_t owner, int pageWidth, int pageHeight, const BandSink& sink,
                  const SpoolWait& wait, std::string& error);

}  // namespace vemra::filter
