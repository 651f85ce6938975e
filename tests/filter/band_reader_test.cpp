// The filter's page sources: raster pages in bands of 600 lines, and spool
// files read while their writer appends, with every record header checked.
#include "filter/band_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/delivery/cache_files.h"

namespace vemra::filter {
namespace {

namespace fs = std::filesystem;

struct Band {
  int width, lines, firstLine;
  std::uint8_t firstByte;
};

class Recorder {
 public:
  BandSink sink(int result = 0) {
    return [this, result](std::uint8_t* pixels, int width, int lines, int firstLine) {
      bands.push_back({width, lines, firstLine, pixels[0]});
      return result;
    };
  }
  std::vector<Band> bands;
};

fs::path tempPath(const std::string& name) {
  return fs::temp_directory_path() / ("vemra-filter-" + std::to_string(::getpid()) + "-" + name);
}

// Writes pages of 8-bit RGB raster; line y of every page is filled with byte y % 251.
struct Placement {
  unsigned pageWidthPt = 0, pageHeightPt = 0;
  unsigned box[4] = {0, 0, 0, 0};  // imaging box in points from the bottom left
};

void writeRaster(const fs::path& path, unsigned width, std::vector<unsigned> heights, bool truncate = false,
                 cups_cspace_t space = CUPS_CSPACE_RGB, Placement placement = {}, unsigned dpi = 600,
                 cups_mode_t mode = CUPS_RASTER_WRITE) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  cups_raster_t* raster = cupsRasterOpen(fd, mode);
  for (unsigned height : heights) {
    cups_page_header2_t h{};
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = space == CUPS_CSPACE_RGB ? 24 : 8;
    h.cupsBytesPerLine = width * (h.cupsBitsPerPixel / 8);
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = space;
    h.HWResolution[0] = h.HWResolution[1] = dpi;
    h.PageSize[0] = placement.pageWidthPt;
    h.PageSize[1] = placement.pageHeightPt;
    for (int i = 0; i < 4; ++i) h.ImagingBoundingBox[i] = placement.box[i];
    cupsRasterWriteHeader2(raster, &h);
    std::vector<std::uint8_t> line(h.cupsBytesPerLine);
    const unsigned written = truncate ? height / 2 : height;
    for (unsigned y = 0; y < written; ++y) {
      std::fill(line.begin(), line.end(), static_cast<std::uint8_t>(y % 251));
      cupsRasterWritePixels(raster, line.data(), h.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  ::close(fd);
}

int readRaster(const fs::path& path, int platenWidth, Recorder& recorder, std::string& error,
               std::vector<std::uint8_t>* lastBand = nullptr, int platenHeight = 100000) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  RasterPage page(fd);
  int result = kRasterInputFailed;
  if (page.readHeader(error) && page.checkHeader(platenWidth, platenHeight, error)) {
    BandSink sink = recorder.sink();
    result = page.readBands(
        [&](std::uint8_t* pixels, int width, int lines, int firstLine) {
          if (lastBand) lastBand->assign(pixels, pixels + std::size_t(width) * lines * 3);
          return sink(pixels, width, lines, firstLine);
        },
        error);
  }
  ::close(fd);
  return result;
}

TEST(RasterPage, PagesAreReadInBandsOf600LinesAndOnlyTheFirstPage) {
  struct Case {
    unsigned height;
    std::vector<Band> expected;
  };
  const Case cases[] = {
      {1000, {{60, 600, 0, 0}, {60, 400, 600, 600 % 251}}},
      {300, {{60, 300, 0, 0}}},
      {1200, {{60, 600, 0, 0}, {60, 600, 600, 600 % 251}}},
  };
  for (const Case& c : cases) {
    const fs::path path = tempPath("pages.ras");
    writeRaster(path, 60, {c.height, 700});
    Recorder recorder;
    std::string error;
    EXPECT_EQ(readRaster(path, 60, recorder, error), 0) << error;
    ASSERT_EQ(recorder.bands.size(), c.expected.size()) << c.height;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(recorder.bands[i].lines, c.expected[i].lines);
      EXPECT_EQ(recorder.bands[i].firstLine, c.expected[i].firstLine);
      EXPECT_EQ(recorder.bands[i].firstByte, c.expected[i].firstByte);
    }
    fs::remove(path);
  }
}

TEST(RasterPage, WrongShapesAndCutPagesAreRefused) {
  const fs::path path = tempPath("bad.ras");
  Recorder recorder;
  std::string error;

  writeRaster(path, 60, {100}, false, CUPS_CSPACE_K);
  EXPECT_EQ(readRaster(path, 60, recorder, error), kRasterInputFailed);
  EXPECT_NE(error.find("RGB"), std::string::npos);

  writeRaster(path, 61, {100});
  EXPECT_EQ(readRaster(path, 60, recorder, error), kRasterInputFailed);
  EXPECT_NE(error.find("wide"), std::string::npos);

  error.clear();
  writeRaster(path, 60, {1600}, true);  // 800 of 1600 lines written
  EXPECT_EQ(readRaster(path, 60, recorder, error), kRasterInputFailed);
  EXPECT_NE(error.find("ends at line"), std::string::npos);
  // The first, complete band went through; the cut one did not.
  ASSERT_EQ(recorder.bands.size(), 1u);

  std::ofstream(path, std::ios::trunc) << "not raster";
  EXPECT_EQ(readRaster(path, 60, recorder, error), kRasterInputFailed);
  fs::remove(path);
}

// A compressed raster repeats lines for a few bytes, so a small input can
// claim any height: one whose lines cannot all be numbered as int is refused
// before a line is read.
TEST(RasterPage, AHeightPastTheLargestLineNumberIsRefused) {
  const fs::path path = tempPath("tall.ras");
  for (const unsigned height : {0x80000000u, 0xFFFFFFFFu}) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    cups_raster_t* raster = cupsRasterOpen(out, CUPS_RASTER_WRITE_COMPRESSED);
    cups_page_header2_t h{};
    h.cupsWidth = 60;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = 180;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    h.HWResolution[0] = h.HWResolution[1] = 600;
    cupsRasterWriteHeader2(raster, &h);
    cupsRasterClose(raster);
    ::close(out);

    const int fd = ::open(path.c_str(), O_RDONLY);
    RasterPage page(fd);
    std::string error;
    ASSERT_TRUE(page.readHeader(error)) << error;
    EXPECT_FALSE(page.checkHeader(60, 100000, error)) << height;
    EXPECT_NE(error.find("lines"), std::string::npos) << error;
    ::close(fd);
  }
  fs::remove(path);
}

TEST(RasterPage, ANarrowerPageIsPlacedByItsImagingBoxOnWhite) {
  // A 72-point (600-pixel) platen; the image filter rasterised only the box
  // from 24 points left and 12 points below the top: 300 x 400 pixels.
  const fs::path path = tempPath("placed.ras");
  Placement placement{72, 72, {24, 0, 60, 60}};
  writeRaster(path, 300, {400}, false, CUPS_CSPACE_RGB, placement);
  Recorder recorder;
  std::string error;
  std::vector<std::uint8_t> band;
  EXPECT_EQ(readRaster(path, 600, recorder, error, &band), 0) << error;
  ASSERT_EQ(recorder.bands.size(), 1u);
  EXPECT_EQ(recorder.bands[0].width, 600);
  EXPECT_EQ(recorder.bands[0].firstLine, 100);
  const std::size_t line = 5 * 600 * 3;
  EXPECT_EQ(band[line + 199 * 3], 0xFF);  // white left of the image
  EXPECT_EQ(band[line + 200 * 3], 5);     // the raster's line 5
  EXPECT_EQ(band[line + 499 * 3 + 2], 5);
  EXPECT_EQ(band[line + 500 * 3], 0xFF);  // white right of it

  // A box that would put the raster past the platen's right edge, and a
  // resolution other than 600 dpi, are refused.
  writeRaster(path, 300, {400}, false, CUPS_CSPACE_RGB, Placement{72, 72, {48, 0, 84, 60}});
  EXPECT_EQ(readRaster(path, 600, recorder, error), kRasterInputFailed);
  writeRaster(path, 600, {400}, false, CUPS_CSPACE_RGB, {}, 300);
  EXPECT_EQ(readRaster(path, 600, recorder, error), kRasterInputFailed);
  EXPECT_NE(error.find("600 dpi"), std::string::npos);
  fs::remove(path);
}

TEST(RasterPage, ASinkFailureStopsAtOnce) {
  const fs::path path = tempPath("sink.ras");
  writeRaster(path, 60, {1500});
  const int fd = ::open(path.c_str(), O_RDONLY);
  RasterPage page(fd);
  std::string error;
  ASSERT_TRUE(page.readHeader(error));
  ASSERT_TRUE(page.checkHeader(60, 100000, error));
  Recorder recorder;
  EXPECT_EQ(page.readBands(recorder.sink(-1604), error), -1604);
  EXPECT_EQ(recorder.bands.size(), 1u);
  ::close(fd);
  fs::remove(path);
}

// Lines below the platen are not read: a page of 1500 lines on a platen of
// 1000, placed 100 lines down, is read to its line 900 only.
TEST(RasterPage, APageTallerThanThePlatenIsReadToThePlatensEdge) {
  const fs::path path = tempPath("tall-page.ras");
  Recorder recorder;
  std::string error;
  writeRaster(path, 60, {1500});
  EXPECT_EQ(readRaster(path, 60, recorder, error, nullptr, 1000), 0) << error;
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[1].firstLine, 600);
  EXPECT_EQ(recorder.bands[1].lines, 400);

  recorder.bands.clear();
  writeRaster(path, 30, {1500}, false, CUPS_CSPACE_RGB, Placement{6, 120, {0, 0, 3, 108}});  // 100 lines down
  EXPECT_EQ(readRaster(path, 60, recorder, error, nullptr, 1000), 0) << error;
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[0].firstLine, 100);
  EXPECT_EQ(recorder.bands[1].firstLine, 700);
  EXPECT_EQ(recorder.bands[1].lines, 300);
  fs::remove(path);
}

// Only the first page is printed; the pages after it, and the first page's
// lines below the platen, are read past and counted, compressed or not.
TEST(RasterPage, ThePagesAfterTheFirstAreCountedNotPrinted) {
  struct Case {
    const char* name;
    std::vector<unsigned> heights;
    cups_mode_t mode;
    int platenHeight;
    unsigned printedLines, linesBelow, pages;
  };
  const Case cases[] = {
      {"one page", {700}, CUPS_RASTER_WRITE, 100000, 700, 0, 1},
      {"three pages", {700, 300, 1300}, CUPS_RASTER_WRITE, 100000, 700, 0, 3},
      {"three compressed pages", {700, 300, 1300}, CUPS_RASTER_WRITE_COMPRESSED, 100000, 700, 0, 3},
      {"a first page past the platen", {1500, 300}, CUPS_RASTER_WRITE, 1000, 1000, 500, 2},
      {"a compressed first page past the platen", {1500, 300}, CUPS_RASTER_WRITE_COMPRESSED, 1000, 1000, 500, 2},
  };
  const fs::path path = tempPath("count.ras");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeRaster(path, 60, c.heights, false, CUPS_CSPACE_RGB, {}, 600, c.mode);
    const int fd = ::open(path.c_str(), O_RDONLY);
    RasterPage page(fd);
    std::string error;
    ASSERT_TRUE(page.readHeader(error) && page.checkHeader(60, c.platenHeight, error)) << error;
    Recorder recorder;
    ASSERT_EQ(page.readBands(recorder.sink(), error), 0) << error;
    unsigned printed = 0;
    for (const Band& band : recorder.bands) printed += static_cast<unsigned>(band.lines);
    EXPECT_EQ(printed, c.printedLines);
    EXPECT_EQ(page.linesBelowPlaten(), c.linesBelow);
    const FollowingPages found = page.countPages();
    EXPECT_EQ(found.pages, c.pages);
    EXPECT_TRUE(found.counted);
    ::close(fd);
  }
  fs::remove(path);
}

// A compressed line repeats for a few bytes: the lines read past while
// counting may outgrow their input only by a bound, and no line may be
// longer than 1 MiB. Uncompressed lines are their input and never stop it.
TEST(RasterPage, CountingStopsWhereLinesOutgrowTheirInput) {
  const fs::path path = tempPath("bound.ras");
  auto count = [&](std::uint64_t bound) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    RasterPage page(fd);
    std::string error;
    Recorder recorder;
    EXPECT_TRUE(page.readHeader(error) && page.checkHeader(60, 100000, error)) << error;
    EXPECT_EQ(page.readBands(recorder.sink(), error), 0) << error;
    const FollowingPages found = page.countPages(bound);
    ::close(fd);
    return found;
  };
  writeRaster(path, 60, {100, 2000, 2000});
  FollowingPages found = count(0);
  EXPECT_EQ(found.pages, 3u);
  EXPECT_TRUE(found.counted);

  // 2000 lines of 180 bytes each, from a few bytes for every 256 of them.
  writeRaster(path, 60, {100, 2000, 2000}, false, CUPS_CSPACE_RGB, {}, 600, CUPS_RASTER_WRITE_COMPRESSED);
  found = count(100000);
  EXPECT_EQ(found.pages, 2u);
  EXPECT_FALSE(found.counted);
  found = count(kDecodedBound);
  EXPECT_EQ(found.pages, 3u);
  EXPECT_TRUE(found.counted);

  // A second page of 1.2 MB lines.
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    for (const unsigned width : {60u, 400000u}) {
      cups_page_header2_t h{};
      h.cupsWidth = width;
      h.cupsHeight = 1;
      h.cupsBitsPerColor = 8;
      h.cupsBitsPerPixel = 24;
      h.cupsBytesPerLine = width * 3;
      h.cupsColorOrder = CUPS_ORDER_CHUNKED;
      h.cupsColorSpace = CUPS_CSPACE_RGB;
      h.HWResolution[0] = h.HWResolution[1] = 600;
      cupsRasterWriteHeader2(raster, &h);
      const std::vector<std::uint8_t> line(h.cupsBytesPerLine, 9);
      cupsRasterWritePixels(raster, const_cast<std::uint8_t*>(line.data()), h.cupsBytesPerLine);
    }
    cupsRasterClose(raster);
    ::close(fd);
  }
  found = count(kDecodedBound);
  EXPECT_EQ(found.pages, 2u);
  EXPECT_FALSE(found.counted);
  fs::remove(path);
}

// Any user can submit a raster: a colour space or order that is not one of the
// known values is refused, not read as an enum value it cannot hold (libcups
// itself refuses unknown colour spaces, but passes any colour order).
TEST(RasterPage, UnknownColourSpacesAndOrdersAreRefused) {
  const fs::path path = tempPath("odd-space.ras");
  for (const std::uint32_t field : {offsetof(cups_page_header2_t, cupsColorSpace),
                                    offsetof(cups_page_header2_t, cupsColorOrder)}) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    cups_raster_t* raster = cupsRasterOpen(out, CUPS_RASTER_WRITE);
    cups_page_header2_t h{};
    h.cupsWidth = 60;
    h.cupsHeight = 10;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = 180;
    h.HWResolution[0] = h.HWResolution[1] = 600;
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    const std::uint32_t odd = 1000;
    std::memcpy(reinterpret_cast<char*>(&h) + field, &odd, sizeof odd);
    cupsRasterWriteHeader2(raster, &h);
    const std::vector<std::uint8_t> line(180, 7);
    for (int y = 0; y < 10; ++y) cupsRasterWritePixels(raster, const_cast<std::uint8_t*>(line.data()), 180);
    cupsRasterClose(raster);
    ::close(out);
    Recorder recorder;
    std::string error;
    EXPECT_EQ(readRaster(path, 60, recorder, error), kRasterInputFailed) << field;
    if (field == offsetof(cups_page_header2_t, cupsColorOrder)) {
      EXPECT_NE(error.find("RGB"), std::string::npos) << error;
    }
  }
  fs::remove(path);
}

// Writes spool records as the library does: holds the file's writer lock
// from the start to close(), mode 0222 while a record is appended, 0444 once
// it is complete (and before the first, once the lock is held).
class SpoolWriter {
 public:
  explicit SpoolWriter(fs::path path) : path_(std::move(path)) {
    // Unreadable until the lock is held: a reader that found it readable
    // and unlocked would take the writer for gone.
    file_ = ::fdopen(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0200), "wb");
    lockSpoolFile(::fileno(file_));
    ::chmod(path_.c_str(), 0444);
  }
  ~SpoolWriter() { close(); }
  void record(std::int32_t width, std::int32_t lines, std::int32_t bytesPerPixel, std::int32_t firstLine,
              std::uint8_t fill, std::size_t pixelBytes = SIZE_MAX) {
    ::chmod(path_.c_str(), 0222);
    const std::int32_t head[4] = {width, lines, bytesPerPixel, firstLine};
    std::fwrite(head, sizeof head, 1, file_);
    if (pixelBytes == SIZE_MAX) pixelBytes = std::size_t(width) * lines * 4;
    std::vector<std::uint8_t> pixels(pixelBytes, fill);
    if (!pixels.empty()) std::fwrite(pixels.data(), 1, pixels.size(), file_);
    std::fflush(file_);
    ::chmod(path_.c_str(), 0444);
  }
  void end() {
    ::chmod(path_.c_str(), 0222);
    const std::uint8_t zeros[32] = {};
    std::fwrite(zeros, sizeof zeros, 1, file_);
    std::fflush(file_);
    ::chmod(path_.c_str(), 0444);
  }
  // Lets go of the file: the job closed, or its process ended.
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  fs::path path_;
  FILE* file_;
};

const SpoolWait kShortWait{20, std::chrono::milliseconds(10), {}};

// Counts the reader's sleeps instead of sleeping, and runs a step of the
// writer's at a given sleep.
struct CountedWait {
  int sleeps = 0;
  std::map<int, std::function<void()>> steps;
  SpoolWait wait(int tries = 50, std::chrono::milliseconds idleLimit = std::chrono::minutes(10)) {
    return {tries, std::chrono::milliseconds(100), [this](std::chrono::milliseconds) {
              if (const auto step = steps.find(++sleeps); step != steps.end()) step->second();
            },
            idleLimit};
  }
};

TEST(SpoolFile, RecordsWrittenWhileReadingAreReadAndTheFileDeleted) {
  const fs::path path = tempPath("grow.tmp");
  std::jthread writer([&] {
    SpoolWriter spool(path);
    spool.record(8, 600, 4, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    spool.record(8, 400, 4, 600, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    spool.end();
  });
  Recorder recorder;
  std::string error;
  // The writer pauses 50 ms; the reader waits up to 5 s for the file to be
  // there, so a loaded machine does not turn the pause into a stall.
  const SpoolWait wait{500, std::chrono::milliseconds(10), {}};
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), wait, error), 0) << error;
  writer.join();
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[1].lines, 400);
  EXPECT_EQ(recorder.bands[1].firstLine, 600);
  EXPECT_EQ(recorder.bands[1].firstByte, 2);
  EXPECT_FALSE(fs::exists(path));
}

TEST(SpoolFile, AnEmptyJobEndsWithOne) {
  const fs::path path = tempPath("empty.tmp");
  SpoolWriter(path).end();
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), kShortWait, error), kNoRecord);
  EXPECT_TRUE(recorder.bands.empty());
  EXPECT_FALSE(fs::exists(path));
}

// The reader gives up on a file that is not what the job wrote, and on one
// whose writer let go of it unfinished, and removes it: nothing reads it later.
TEST(SpoolFile, BadOrCutShortFilesFailAndAreRemoved) {
  struct Case {
    const char* name;
    std::int32_t width, lines, bytesPerPixel, firstLine;
    std::size_t pixelBytes;
    bool endRecord;
    std::size_t bandsBefore;
  };
  const Case cases[] = {
      {"three bytes a pixel", 8, 10, 3, 0, 8 * 10 * 4, true, 0},
      {"wider than the page", 9, 10, 4, 0, 9 * 10 * 4, true, 0},
      {"more lines than the page", 8, 1001, 4, 0, 8 * 1001 * 4, true, 0},
      {"negative line count", 8, -5, 4, 0, 0, true, 0},
      {"band below the page", 8, 10, 4, 1000, 8 * 10 * 4, true, 0},
      {"huge counts", 8, 0x7FFFFFFF, 4, 0, 0, true, 0},
      {"pixels cut short", 8, 10, 4, 0, 100, false, 0},
      {"no end record", 8, 10, 4, 0, 8 * 10 * 4, false, 1},
  };
  for (const Case& c : cases) {
    const fs::path path = tempPath("bad.tmp");
    {
      SpoolWriter spool(path);
      spool.record(c.width, c.lines, c.bytesPerPixel, c.firstLine, 9, c.pixelBytes);
      if (c.endRecord) spool.end();
    }
    Recorder recorder;
    std::string error;
    CountedWait counted;
    EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), counted.wait(), error), kSpoolFileFailed)
        << c.name;
    EXPECT_EQ(recorder.bands.size(), c.bandsBefore) << c.name;
    EXPECT_EQ(counted.sleeps, 0) << c.name << ": a writer that is gone is not waited for";
    EXPECT_FALSE(fs::exists(path)) << c.name;
    fs::remove(path);
  }
}

// A client may take its time between bands (and before the first): the
// reader waits as long as the writer holds the file and adds to it within
// the idle limit, far past the 5 s of the wait for the file itself.
TEST(SpoolFile, AWriterThatHoldsTheFileIsWaitedFor) {
  const fs::path path = tempPath("slow.tmp");
  SpoolWriter spool(path);
  CountedWait counted;
  counted.steps[80] = [&] { spool.record(8, 10, 4, 0, 1); };
  counted.steps[200] = [&] { spool.record(8, 10, 4, 10, 2); };
  counted.steps[260] = [&] {
    spool.end();
    spool.close();
  };
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), counted.wait(), error), 0) << error;
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[1].firstByte, 2);
  EXPECT_EQ(counted.sleeps, 260);
  EXPECT_FALSE(fs::exists(path));
}

// A writer that ends without its end record (its process died, or it never
// closed the job) fails the job as soon as the reader needs more: mid-record
// or between records.
TEST(SpoolFile, AWriterThatIsGoneFailsTheJobAtOnce) {
  for (const bool midRecord : {false, true}) {
    const fs::path path = tempPath("gone.tmp");
    SpoolWriter spool(path);
    spool.record(8, 10, 4, 0, 1);
    CountedWait counted;
    counted.steps[5] = [&] {
      if (midRecord) spool.record(8, 10, 4, 10, 2, 50);
      spool.close();
    };
    Recorder recorder;
    std::string error;
    EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), counted.wait(), error), kSpoolFileFailed);
    EXPECT_EQ(counted.sleeps, 5) << midRecord;
    EXPECT_NE(error.find("its writer is gone"), std::string::npos) << error;
    EXPECT_EQ(recorder.bands.size(), 1u);
    EXPECT_FALSE(fs::exists(path));
  }
}

// A writer that holds the file but adds nothing for the idle limit (10
// minutes) is given up on, and its file removed.
TEST(SpoolFile, AWriterThatAddsNothingForTheIdleLimitFailsTheJob) {
  const fs::path path = tempPath("idle.tmp");
  SpoolWriter spool(path);
  CountedWait counted;
  counted.steps[30] = [&] { spool.record(8, 10, 4, 0, 1); };
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), counted.wait(50, std::chrono::seconds(6)), error),
            kSpoolFileFailed);
  EXPECT_EQ(counted.sleeps, 30 + 60);  // the record made the idle count start again
  EXPECT_NE(error.find("added nothing for 6 s"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
}

TEST(SpoolFile, AMissingFileFails) {
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(tempPath("missing.tmp"), ::getuid(), 8, 1000, recorder.sink(), kShortWait, error),
            kSpoolFileFailed);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// Anyone may make names in the spool folder: a pipe or device under the
// spool name must fail the job, not hold the filter in open() or read().
TEST(SpoolFile, AFifoInPlaceOfTheSpoolFileFailsWithoutBlocking) {
  const fs::path path = tempPath("fifo.tmp");
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0444), 0);
  Recorder recorder;
  std::string error;
  auto reading = std::async(std::launch::async, [&] {
    return readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), kShortWait, error);
  });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the reader blocks on the pipe";
    // Release it: a writer that opens and closes the pipe ends the open and the read.
    for (int i = 0; i < 100 && reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  } else {
    EXPECT_EQ(reading.get(), kSpoolFileFailed);
    EXPECT_TRUE(recorder.bands.empty());
  }
  fs::remove(path);
}

// A record may hold a whole page: it reaches the job in bands of at most 600
// lines, so that the filter never holds more than a band of it.
TEST(SpoolFile, ALargeRecordGoesOnInBandsOf600Lines) {
  const fs::path path = tempPath("large.tmp");
  {
    SpoolWriter spool(path);
    spool.record(8, 1300, 4, -50, 3);
    spool.end();
  }
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 2000, recorder.sink(), kShortWait, error), 0) << error;
  ASSERT_EQ(recorder.bands.size(), 3u);
  const int expected[3][2] = {{600, -50}, {600, 550}, {100, 1150}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.bands[i].lines, expected[i][0]) << i;
    EXPECT_EQ(recorder.bands[i].firstLine, expected[i][1]) << i;
    EXPECT_EQ(recorder.bands[i].firstByte, 3);
  }
}

// Anyone may put a file in the cache folder: only the job's user's spool file is read.
TEST(SpoolFile, AFileOfAnotherUserIsRefused) {
  const fs::path path = tempPath("foreign.tmp");
  {
    SpoolWriter spool(path);
    spool.record(8, 10, 4, 0, 1);
    spool.end();
  }
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid() + 1, 8, 1000, recorder.sink(), kShortWait, error), kSpoolFileFailed);
  EXPECT_NE(error.find("not to the job's user"), std::string::npos) << error;
  EXPECT_TRUE(recorder.bands.empty());
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
}

// A job cancelled while the reader waits for its writer's next record ends at
// once, and the spool file goes: the writer learns it from its next call.
TEST(SpoolFile, ATerminationWhileTheWriterHoldsTheFileEndsTheReadAndRemovesIt) {
  const fs::path path = tempPath("cancelled.tmp");
  SpoolWriter spool(path);
  spool.record(8, 10, 4, 0, 1);
  CountedWait counted;
  counted.steps[7] = [] { terminationRequested = 1; };
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(path, ::getuid(), 8, 1000, recorder.sink(), counted.wait(), error), 0);
  terminationRequested = 0;
  EXPECT_EQ(counted.sleeps, 7);
  EXPECT_EQ(recorder.bands.size(), 1u);
  EXPECT_FALSE(fs::exists(path));
}

// A job cancelled while the reader waits for its writer ends at once, not
// after the wait's five seconds.
TEST(SpoolFile, ATerminationEndsTheWaitAtOnce) {
  int sleeps = 0;
  SpoolWait counted{50, std::chrono::milliseconds(100), [&](std::chrono::milliseconds) {
                      if (++sleeps == 3) terminationRequested = 1;
                    }};
  Recorder recorder;
  std::string error;
  EXPECT_EQ(readSpoolFile(tempPath("never.tmp"), ::getuid(), 8, 1000, recorder.sink(), counted, error), 0);
  terminationRequested = 0;
  EXPECT_EQ(sleeps, 3);
  EXPECT_TRUE(recorder.bands.empty());
}

}  // namespace
}  // namespace vemra::filter
