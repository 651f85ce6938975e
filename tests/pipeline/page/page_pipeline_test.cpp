// The page pipeline end to end: synthetic RGB and RGBA pages through the stage
// block with the generated driver data, for every ink set, resolution and a
// choke of 0 and 4; the stream walker checks every stream, the layers must be
// those of the chosen table row, and 1, 2 or 8 threads must give the same bytes.
#include "pipeline/page/page_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/page/layer_plan.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/page/page_jobs.h"
#include "pipeline/colour/side_file.h"
#include "pipeline/stream_walker.h"
#include "vemra/page_pipeline.h"

namespace vemra::pipeline {
namespace {

constexpr int kPipelineWidth = 240;
constexpr int kHeight = 150;
// Threads of the pages: the most a job takes, whatever the machine has.
constexpr int kThreads = platform::kMaxThreads;
const platform::FixedClock fixedClock{1765540800u};

struct PageJob {
  PRINT_INFO print{};
  OUTPUT_INFO output{};
};

PageJob makeJob(int ink, int resolution, int choke, bool printFile) {
  const _VEMRA_OPTION o = testing::pageOption(ink, resolution, choke);
  PageJob job{Vemra_OptionToPrintInfo(o), Vemra_OptionToOutputInfo(o, printFile)};
  // A small platen keeps the pages quick.
  job.print.platen.width = kPipelineWidth;
  job.print.platen.height = kHeight;
  return job;
}

// A test design: white ground, a colour gradient block, a black bar, a white
// hole inside the block and a grey ramp.
std::vector<std::uint8_t> design(int width, int height, int bytesPerPixel) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * bytesPerPixel, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
      if (x > 20 && x < 150 && y > 10 && y < 120 && !(x > 70 && x < 90 && y > 50 && y < 70)) {
        p[0] = static_cast<std::uint8_t>(x * 255 / width);
        p[1] = static_cast<std::uint8_t>(y * 255 / height);
        p[2] = static_cast<std::uint8_t>(128 + (x + y) % 100);
      } else if (x > 170 && x < 200) {
        p[0] = p[1] = p[2] = 0;
      } else if (y > 130) {
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
      }
      if (bytesPerPixel == 4) p[3] = static_cast<std::uint8_t>(x < 10 ? 0 : x < 30 ? 128 : 255);
    }
  }
  return image;
}

struct PageRun {
  int openError = 0;
  std::vector<int> bandResults;
  int endResult = 0;
  int closeResult = 0;
  LayerPlan plan;
  std::vector<std::uint8_t> bytes;
};

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct SinkClose {
  void operator()(SENDDATA_PARAM* s) const { CloseQOSendDataParam(s); }
};

// Bands: {first line, lines, with data}.
struct Band {
  int first, lines;
  bool data;
};

// Runs the bands of a picture of kPipelineWidth pixels across (3 or 4 bytes a pixel).
PageRun runPicture(const PageJob& job, const std::vector<std::uint8_t>& image, bool rgba, int threads,
                   const std::vector<Band>& bands, bool breakSecondBand = false) {
  PageRun run;
  std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
  auto block = PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &run.openError, job.print, job.output,
                                  {threads, &fixedClock});
  if (!block) return run;
  run.plan = block->layerPlan();
  const int bpp = rgba ? 4 : 3;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const Band& b = bands[i];
    const std::uint8_t* data = b.data ? image.data() + static_cast<std::size_t>(b.first) * kPipelineWidth * bpp : nullptr;
    const int width = (breakSecondBand && i == 1) ? kPipelineWidth - 1 : kPipelineWidth;
    run.bandResults.push_back(rgba ? block->processRgba(data, width, b.lines, b.first, 0, 0)
                                   : block->process(data, width, b.lines, b.first, 0, 0));
  }
  run.endResult = block->endPage(0);
  run.closeResult = block->close();
  block.reset();
  sink.reset();
  std::fflush(file.get());
  const long size = std::ftell(file.get());
  run.bytes.resize(static_cast<std::size_t>(size));
  std::rewind(file.get());
  EXPECT_EQ(std::fread(run.bytes.data(), 1, run.bytes.size(), file.get()), run.bytes.size());
  return run;
}

PageRun runPage(const PageJob& job, bool rgba, int threads, const std::vector<Band>& bands,
                bool breakSecondBand = false) {
  return runPicture(job, design(kPipelineWidth, kHeight, rgba ? 4 : 3), rgba, threads, bands, breakSecondBand);
}

const std::vector<Band> kWholePage{{0, 64, true}, {64, 30, false}, {94, kHeight - 94, true}};

// White selection byte of a layer's graphic start.
int whiteSelection(const LAYER_INFO& e, bool whiteInk) {
  if (!whiteInk || e.firstWhiteChannel < 0) return 0;
  if (e.secondWhiteChannel >= 0) return 3;
  return e.whiteMode != 0 ? 2 : 1;
}

TEST(PagePipeline, EveryInkSetResolutionAndChokeMakesASoundStream) {
  for (int ink = 0; ink <= 3; ++ink) {
    for (int resolution = 0; resolution <= 4; ++resolution) {
      if (resolution == 4 && (ink == 0 || ink == 3)) continue;  // 12HQ is for white inks
      for (const int choke : {0, 4}) {
        if (choke != 0 && ink != 2) continue;  // only white and colour keeps a choke
        for (const bool rgba : {false, true}) {
          const PageJob job = makeJob(ink, resolution, choke, rgba);
          SCOPED_TRACE(::testing::Message() << "ink " << ink << " resolution " << resolution << " choke " << choke
                                          << (rgba ? " RGBA" : " RGB"));
          const PageRun threaded = runPage(job, rgba, kThreads, kWholePage);
          ASSERT_EQ(threaded.openError, 0);
          for (const int r : threaded.bandResults) ASSERT_EQ(r, 0);
          ASSERT_EQ(threaded.endResult, 0);
          ASSERT_EQ(threaded.closeResult, 0);
          const auto walked = vemra::testing::walkStream(threaded.bytes);
          ASSERT_EQ(walked.error, "");
          // Layers and white channels are those of the row the job's settings choose.
          const int row = chooseWhiteLayerRow(layerQuery(job.print, job.output));
          ASSERT_GE(row, 0);
          const WhiteLayerRow& r = whiteLayerTable()[static_cast<std::size_t>(row)];
          EXPECT_EQ(threaded.plan.layers, r[kColLayers]);
          ASSERT_EQ(walked.layerCount, threaded.plan.layers);
          const bool whiteInk = ink == 1 || ink == 2;
          for (int l = 0; l < threaded.plan.layers; ++l) {
            const LAYER_INFO& e = threaded.plan.entries[static_cast<std::size_t>(l)];
            EXPECT_EQ(e.firstWhiteChannel, whiteInk ? r[static_cast<std::size_t>(kColFirstLayer + 4 * l)] : -1);
            const auto& start = walked.layers[static_cast<std::size_t>(l)].graphicStart;
            EXPECT_EQ(start[0], e.colorLayer) << "layer " << l;
            EXPECT_EQ(start[1], whiteSelection(e, whiteInk)) << "layer " << l;
          }
          // The preview record holds a PNG of the preview size (a page outside the table).
          ASSERT_TRUE(walked.preview.has_value());
          const auto& png = walked.preview->body;
          ASSERT_GT(png.size(), 24u);
          EXPECT_EQ(png[1], 'P');
          EXPECT_EQ(png[18] << 8 | png[19], 138);
          EXPECT_EQ(png[22] << 8 | png[23], 163);
          // The same page on the caller alone, or on two threads, gives the same bytes.
          for (const int threads : {1, 2}) {
            const PageRun fewer = runPage(job, rgba, threads, kWholePage);
            EXPECT_TRUE(fewer.bytes == threaded.bytes) << threads << " threads";
          }
        }
      }
    }
  }
}

// Line numbers of the line-number records of a layer.
std::vector<int> lineNumbers(const vemra::testing::WalkedLayer& layer) {
  std::vector<int> numbers;
  for (const auto& r : layer.records) {
    if (r.code == 0x56) numbers.push_back(r.body[0] << 8 | r.body[1]);
  }
  return numbers;
}

TEST(PagePipeline, BlankBandsReachTheEncodersAsBlankLines) {
  for (const int choke : {0, 4}) {
    const PageJob job = makeJob(2, 0, choke, false);  // 600 dpi down: one line per input line
    const PageRun run = runPage(job, false, kThreads, kWholePage);
    const auto walked = vemra::testing::walkStream(run.bytes);
    ASSERT_EQ(walked.error, "");
    // Every line of the design holds ink (the black bar), so each data line has
    // its line record and the 30 blank lines only move the numbering on.
    std::vector<int> expected;
    for (int y = 0; y < kHeight; ++y) {
      if (y < 64 || y >= 94) expected.push_back(y);
    }
    EXPECT_EQ(lineNumbers(walked.layers.back()), expected) << "choke " << choke;
  }
}

TEST(PagePipeline, ChokeChangesOnlyTheWhite) {
  // The colour layer's colour planes are the same with and without choke; its
  // white plane loses the white near the design's edges.
  const PageJob plain = makeJob(2, 0, 0, false), choked = makeJob(2, 0, 4, false);
  const auto a = vemra::testing::walkStream(runPage(plain, false, kThreads, kWholePage).bytes);
  const auto b = vemra::testing::walkStream(runPage(choked, false, kThreads, kWholePage).bytes);
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  auto planeBytes = [](const vemra::testing::WalkedStream& w, bool white) {
    std::size_t bytes = 0;
    for (const auto& layer : w.layers) {
      for (const auto& r : layer.records) {
        // White goes as W1-W4 in a white layer and as the extra planes in a colour layer.
        const bool isWhite = r.code >= 0x5B;
        if (vemra::testing::isRaster(r.code) && isWhite == white) bytes += r.body.size();
      }
    }
    return bytes;
  };
  EXPECT_GT(planeBytes(a, true), planeBytes(b, true));
  EXPECT_GT(planeBytes(b, true), 0u);
}

TEST(PagePipeline, ALatchedBandErrorStopsAllWriting) {
  const PageJob job = makeJob(2, 1, 4, false);
  const PageRun run = runPage(job, false, kThreads, kWholePage, /*breakSecondBand=*/true);
  ASSERT_EQ(run.openError, 0);
  EXPECT_EQ(run.bandResults[0], 0);
  EXPECT_EQ(run.bandResults[1], -22);
  EXPECT_EQ(run.bandResults[2], -22);  // later bands write nothing and give the first failure
  EXPECT_EQ(run.endResult, 0);
  EXPECT_EQ(run.closeResult, -22);
  // No graphic end, layout, dot counts, end block or zero fill.
  const std::vector<std::uint8_t> endMark{0x1B, 0x7C, 0x31, 0x30, 0x24};
  EXPECT_EQ(std::search(run.bytes.begin(), run.bytes.end(), endMark.begin(), endMark.end()), run.bytes.end());
  for (const std::uint8_t code : {0x51, 0x54, 0x53}) {
    const std::vector<std::uint8_t> head{'#', '#', 0, code};
    EXPECT_EQ(std::search(run.bytes.begin(), run.bytes.end(), head.begin(), head.end()), run.bytes.end()) << code;
  }
}

// A write refused once (call number `failAt`, counted from 1), every other
// taken, as by a disk that was full for a moment: a pipeline that wrote on
// after the failure would leave a stream with a hole. Either a client's own
// send function that refuses it (and forwards every other write to
// QOSendData), or the library's QOSendData on a stream that refuses it.
enum class Refuser { ClientSend, LibraryStream };

struct OnceFailing {
  std::FILE* file = nullptr;  // what was written
  SENDDATA_PARAM* sink = nullptr;
  long failAt = 0;  // 0: never
  std::atomic<long> calls{0};  // the back stage writes while the caller reads
  long outputAtFailure = -1;  // the output's length when the write failed
  bool retrying = false;      // the stream tries the refused write's bytes one by one
  // True when this call is the one refused.
  bool refuses() {
    if (++calls != failAt) return false;
    outputAtFailure = std::ftell(file);
    return true;
  }
};
int onceFailingSend(const std::uint8_t* data, int length, void* user, std::int8_t pad, int destination,
                    std::int8_t appendTemp) {
  auto& s = *static_cast<OnceFailing*>(user);
  if (s.refuses()) return -1;
  return QOSendData(data, length, s.sink, pad, destination, appendTemp);
}
// The stream's writes. An unbuffered C stream whose write fails tries the rest
// of the data a byte at a time: those bytes are refused too, so that the
// sink's write comes back short; the next write of more than a byte is taken.
ssize_t onceFailingWrite(void* user, const char* data, std::size_t size) {
  auto& s = *static_cast<OnceFailing*>(user);
  if (s.retrying && size == 1) return -1;
  s.retrying = false;
  if (s.refuses()) {
    s.retrying = true;
    errno = ENOSPC;
    return -1;
  }
  return static_cast<ssize_t>(std::fwrite(data, 1, size, s.file));
}

// What the calls of a page returned, and its bytes.
struct FailingRun {
  std::vector<int> bands;
  int endPage = 0;
  int close = 0;
  std::vector<long> callsBeforeBand;  // the refuser's calls when each band call began
  long callsAfterBands = 0;           // and when the last band call returned
  long outputAtFailure = -1;
  std::vector<std::uint8_t> bytes;
};

FailingRun runFailing(const PageJob& job, const std::vector<Band>& bands, Refuser refuser, int threads, long failAt) {
  std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  OnceFailing failing{file.get(), nullptr, failAt};
  std::unique_ptr<std::FILE, FileClose> stream;
  void* user = &failing;
  QOSendDataFunction send = onceFailingSend;
  if (refuser == Refuser::LibraryStream) {
    // Unbuffered: each of the sink's writes is one write of the stream.
    stream.reset(::fopencookie(&failing, "w", {nullptr, onceFailingWrite, nullptr, nullptr}));
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  }
  std::unique_ptr<SENDDATA_PARAM, SinkClose> out(OpenSendDataParam(stream ? stream.get() : file.get()));
  failing.sink = out.get();
  if (refuser == Refuser::LibraryStream) {
    user = out.get();
    send = QOSendData;
  }
  int err = 0;
  auto block = PagePipeline::open(kPipelineWidth, user, send, &err, job.print, job.output, {threads, &fixedClock});
  EXPECT_NE(block, nullptr);
  FailingRun run;
  if (!block) return run;
  const auto image = design(kPipelineWidth, job.print.platen.height, 3);
  for (const Band& b : bands) {
    run.callsBeforeBand.push_back(failing.calls);
    const std::uint8_t* data = b.data ? image.data() + static_cast<std::size_t>(b.first) * kPipelineWidth * 3 : nullptr;
    run.bands.push_back(block->process(data, kPipelineWidth, b.lines, b.first, 0, 0));
  }
  run.callsAfterBands = failing.calls;
  run.endPage = block->endPage(0);
  run.close = block->close();
  block.reset();
  out.reset();
  stream.reset();
  run.outputAtFailure = failing.outputAtFailure;
  run.bytes = vemra::testing::readWholeStream(file.get());
  return run;
}

// The band (of a run on one thread) whose call wrote call `failAt`: the band
// whose lines those are.
std::size_t bandOfCall(const FailingRun& counted, long failAt) {
  std::size_t band = 0;
  for (std::size_t i = 0; i < counted.callsBeforeBand.size(); ++i) {
    if (counted.callsBeforeBand[i] < failAt) band = i;
  }
  return band;
}

// The same page cut into sub-bands of at most 300 lines, as the pipeline cuts
// each band it is given; and for each of them, whether it ends its band.
std::vector<Band> subBands(const std::vector<Band>& bands, std::vector<bool>& endsBand) {
  std::vector<Band> parts;
  for (const Band& b : bands) {
    for (int done = 0; done < b.lines; done += 300) {
      parts.push_back({b.first + done, std::min(300, b.lines - done), b.data});
      endsBand.push_back(done + 300 >= b.lines);
    }
  }
  return parts;
}

// A failed write of a band's lines is the failure of the call that finds it.
// A client's own send function is called on the caller's thread alone, so on
// any number of threads the band call whose lines they are returns it. The
// library's own stream sink is written from a worker while the caller brings
// on the next band: on one thread the band call whose lines they are reports
// it; on more, a failure in a band's last sub-band (at most 300 lines) is
// reported by the next band call, or the end of the page after the last
// band, and one in an earlier sub-band by the band's own call, which waits
// for each sub-band before the next goes out. Every later band writes nothing
// and gives that code, the end of the page writes nothing, close gives the
// code, and the stream ends where the failed write would have gone on:
// nothing is written after the hole, on any number of threads. Pages of bands
// under 300 lines, and of bands of several sub-bands, with a failure among
// the first sub-band's writes, the first band's last sub-band's, and the last
// band's.
TEST(PagePipeline, AWriteFailureOfABandsLinesStopsThePage) {
  PageJob tall = makeJob(2, 1, 4, false);
  tall.print.platen.height = 1500;
  struct Page {
    const char* name;
    PageJob job;
    std::vector<Band> bands;
  };
  const Page pages[] = {{"bands under 300 lines", makeJob(2, 1, 4, false), kWholePage},
                        {"bands of several sub-bands", tall, {{0, 900, true}, {900, 600, true}}}};
  for (const Page& page : pages) {
    std::vector<bool> endsBand;
    const std::vector<Band> parts = subBands(page.bands, endsBand);
    for (const Refuser refuser : {Refuser::ClientSend, Refuser::LibraryStream}) {
      const FailingRun counted = runFailing(page.job, page.bands, refuser, 1, 0);
      ASSERT_EQ(counted.close, 0);
      // Where each sub-band's writes begin: the same writes, fed sub-band by sub-band.
      const FailingRun byPart = runFailing(page.job, parts, refuser, 1, 0);
      ASSERT_EQ(byPart.bytes, counted.bytes);
      const auto& before = byPart.callsBeforeBand;
      const long lastCall = byPart.callsAfterBands;
      std::vector<long> failures = {(before[0] + before[1]) / 2, (before.back() + lastCall) / 2};
      if (page.bands.size() < parts.size()) failures.insert(failures.begin() + 1, (before[2] + before[3]) / 2);
      for (const long failAt : failures) {
        const std::size_t part = bandOfCall(byPart, failAt);
        const std::size_t failing = bandOfCall(counted, failAt);
        for (const int threads : {1, 2, kThreads}) {
          SCOPED_TRACE(::testing::Message() << page.name << (refuser == Refuser::ClientSend ? ", client's send, " : ", stream, ")
                                            << threads << " threads, write " << failAt << " in band " << failing
                                            << " (sub-band " << part << ")");
          const FailingRun run = runFailing(page.job, page.bands, refuser, threads, failAt);
          ASSERT_LT(run.close, 0);
          const int code = run.close;
          // The call that reports it.
          const bool overlapped = threads > 1 && refuser == Refuser::LibraryStream && endsBand[part];
          const std::size_t reporting = overlapped ? failing + 1 : failing;
          for (std::size_t i = 0; i < run.bands.size(); ++i) {
            EXPECT_EQ(run.bands[i], i < reporting ? 0 : code) << "band " << i;
          }
          EXPECT_EQ(run.endPage, reporting == run.bands.size() ? code : 0);
          // Nothing after the hole: no later line, no trailer, no end block.
          ASSERT_GE(run.outputAtFailure, 0);
          EXPECT_EQ(static_cast<long>(run.bytes.size()), run.outputAtFailure);
          const std::vector<std::uint8_t> endMark{0x1B, 0x7C, 0x31, 0x30, 0x24};
          EXPECT_EQ(std::search(run.bytes.begin(), run.bytes.end(), endMark.begin(), endMark.end()), run.bytes.end());
        }
      }
    }
  }
}

// A client's own send function (here one that notes the thread of each call
// and forwards it to QOSendData) is called only on the thread that called the
// stage function, however many threads the page has and however many
// sub-bands its bands hold; the page it writes is the page the library's own
// sink writes.
TEST(PagePipeline, AClientsSendFunctionIsCalledOnTheCallersThreadOnly) {
  PageJob job = makeJob(2, 1, 4, false);
  job.print.platen.height = 1500;
  const std::vector<Band> bands{{0, 600, true}, {600, 900, true}};
  struct Noting {
    SENDDATA_PARAM* sink = nullptr;
    std::thread::id caller;
    std::atomic<long> calls{0}, elsewhere{0};
  };
  const QOSendDataFunction noting = [](const std::uint8_t* data, int length, void* user, std::int8_t pad,
                                       int destination, std::int8_t appendTemp) {
    auto& n = *static_cast<Noting*>(user);
    ++n.calls;
    if (std::this_thread::get_id() != n.caller) ++n.elsewhere;
    return QOSendData(data, length, n.sink, pad, destination, appendTemp);
  };
  const auto image = design(kPipelineWidth, job.print.platen.height, 3);
  std::vector<std::uint8_t> pages[2];
  for (const bool own : {false, true}) {
    std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
    std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
    Noting n;
    n.sink = sink.get();
    n.caller = std::this_thread::get_id();
    int err = 0;
    auto block = own ? PagePipeline::open(kPipelineWidth, &n, noting, &err, job.print, job.output, {kThreads, &fixedClock})
                     : PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &err, job.print, job.output,
                                          {kThreads, &fixedClock});
    ASSERT_TRUE(block);
    for (const Band& b : bands) {
      ASSERT_EQ(block->process(image.data() + static_cast<std::size_t>(b.first) * kPipelineWidth * 3, kPipelineWidth,
                               b.lines, b.first, 0, 0),
                0);
    }
    ASSERT_EQ(block->endPage(0), 0);
    ASSERT_EQ(block->close(), 0);
    block.reset();
    sink.reset();
    pages[own] = vemra::testing::readWholeStream(file.get());
    if (own) {
      EXPECT_GT(n.calls.load(), 1000);
      EXPECT_EQ(n.elsewhere.load(), 0) << "of " << n.calls.load() << " calls";
    }
  }
  EXPECT_EQ(pages[0], pages[1]);
}

// A page spread over n threads runs on the caller and n - 1 more, however
// many sub-bands, colour runs and halftoning tasks it has at once: counted as
// the threads start (every thread of runTasks and of a task pool starts
// through platform::startThread), a page starts n - 1 threads in all, and no
// more than n - 1 run at once.
TEST(PagePipeline, APageRunsOnNoMoreThreadsThanItsCount) {
  PageJob job = makeJob(2, 1, 4, false);
  job.print.platen.height = 1200;
  std::vector<std::uint8_t> page;
  for (int y = 0; y < 1200; y += kHeight) {
    const auto part = design(kPipelineWidth, kHeight, 3);
    page.insert(page.end(), part.begin(), part.end());
  }
  platform::ThreadCounts& counts = platform::threadCounts();
  for (const int threads : {2, 3, kThreads}) {
    for (int run = 0; run < 3; ++run) {
      const long started = counts.started, running = counts.running;
      counts.most = running;
      std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
      std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
      int err = 0;
      auto block = PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &err, job.print, job.output,
                                      {threads, &fixedClock});
      ASSERT_TRUE(block);
      for (int first = 0; first < 1200; first += 400) {
        ASSERT_EQ(block->process(page.data() + static_cast<std::size_t>(first) * kPipelineWidth * 3, kPipelineWidth,
                                 400, first, 0, 0),
                  0);
      }
      ASSERT_EQ(block->endPage(0), 0);
      ASSERT_EQ(block->close(), 0);
      block.reset();  // joins the page's threads
      EXPECT_EQ(counts.started - started, threads - 1) << threads << " threads, run " << run;
      EXPECT_LE(counts.most - running, threads - 1) << threads << " threads, run " << run;
      EXPECT_EQ(counts.running.load(), running);
    }
  }
}

// Dot counts of the 0x53 entries: 0-3 the white total, 4-7 K, M, C, Y.
std::array<std::uint64_t, 8> dotEntries(const vemra::testing::WalkedStream& walked) {
  std::array<std::uint64_t, 8> totals{};
  const auto* record = walked.find(0x53);
  if (record == nullptr) return totals;
  for (std::size_t e = 0; e < 8; ++e) {
    for (std::size_t s = 0; s < 3; ++s) {
      const std::size_t at = 16 * e + 4 + 4 * s;
      totals[e] += static_cast<std::uint64_t>(record->body[at]) << 24 | record->body[at + 1] << 16 |
                   record->body[at + 2] << 8 | record->body[at + 3];
    }
  }
  return totals;
}

TEST(PagePipeline, DotCountsFollowTheInksAndTheRepeatCounts) {
  const auto colourOnly = dotEntries(vemra::testing::walkStream(
      runPage(makeJob(0, 1, 0, false), false, kThreads, kWholePage).bytes));
  const auto whiteColour = dotEntries(vemra::testing::walkStream(
      runPage(makeJob(2, 1, 0, false), false, kThreads, kWholePage).bytes));
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(colourOnly[static_cast<std::size_t>(e)], 0u) << e;
    EXPECT_GT(colourOnly[static_cast<std::size_t>(e + 4)], 0u) << e;
    EXPECT_GT(whiteColour[static_cast<std::size_t>(e)], 0u) << e;
    EXPECT_GT(whiteColour[static_cast<std::size_t>(e + 4)], 0u) << e;
  }
  // A second W1 layer printed three times, with the colour: the colour counts
  // three times, the white four times over (less a little, as the heavier row
  // lowers the white minimum).
  PageJob once = makeJob(2, 0, 0, false);
  once.output.whiteness = 200;
  once.output.whitePass = 0;
  PageJob repeated = once;
  repeated.output.divide = 1;
  repeated.output.whiteness = 800;
  const auto a = dotEntries(vemra::testing::walkStream(runPage(once, false, kThreads, kWholePage).bytes));
  const auto b =
      dotEntries(vemra::testing::walkStream(runPage(repeated, false, kThreads, kWholePage).bytes));
  EXPECT_GT(a[0], 0u);
  EXPECT_GT(b[0], 3 * a[0]);
  EXPECT_EQ(b[4], 3 * a[4]);
}

// Counts worked out by hand: a colour layer printed once, and a white layer of
// W2 with W3 printed twice at white level 2 (x 1.25), whose white plane both
// heads lay down, so both count it.
TEST(PageInk, EveryWhiteChannelOfALayerCountsItsWhite) {
  LayerDots colour;
  colour.layer = {1, -1, -1, 0, 1, 0};
  colour.dots = {{{10, 20, 30}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {100, 100, 100}}};
  LayerDots white;
  white.layer = {0, 5, 6, 2, 2, 2};
  white.dots = {{{}, {}, {}, {}, {8, 0, 4}}};
  const LayerDots layers[] = {colour, white};
  const PageInk ink = pageInk(layers, false, false);
  const std::array<std::int32_t, 18> groups = {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                               0, 0, 0,       // W1: nothing
                                               40, 0, 20};    // W2 and W3: 8 x 2 x 1.25 each, twice
  EXPECT_EQ(ink.groups, groups);
  // Ink per drop at 600 dpi: large 3.8e-5, medium 2e-5, small 9.92e-6.
  EXPECT_FLOAT_EQ(ink.sums[0], 10 * 3.8e-5 + 20 * 2e-5 + 30 * 9.92e-6);
  EXPECT_FLOAT_EQ(ink.sums[4], 0);
  EXPECT_FLOAT_EQ(ink.sums[5], 40 * 3.8e-5 + 20 * 9.92e-6);
  // At 1200 dpi the white drops are smaller, and a reduced white is raised by 1/0.95.
  const PageInk fine = pageInk(layers, true, true);
  EXPECT_FLOAT_EQ(fine.sums[0], 10 * 1.6e-5 + 20 * 8e-6 + 30 * 3.2e-6);
  EXPECT_FLOAT_EQ(fine.sums[5], (40 * 2e-5 + 20 * 4e-6) / 0.95);
}

// A page of one flat colour.
std::vector<std::uint8_t> flatPage(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(kPipelineWidth) * kHeight * 3);
  for (std::size_t i = 0; i < image.size(); i += 3) {
    image[i] = r;
    image[i + 1] = g;
    image[i + 2] = b;
  }
  return image;
}

struct InkTotals {
  std::uint64_t white = 0, colour = 0;  // dot counts of the 0x53 record
  std::size_t whiteRasters = 0;         // W1-W4 raster records
};

InkTotals inkTotals(const PageJob& job, const std::vector<std::uint8_t>& image) {
  const PageRun run = runPicture(job, image, false, kThreads, {{0, kHeight, true}});
  EXPECT_EQ(run.openError, 0);
  EXPECT_EQ(run.closeResult, 0);
  const auto walked = vemra::testing::walkStream(run.bytes);
  EXPECT_EQ(walked.error, "");
  const auto dots = dotEntries(walked);
  InkTotals t;
  for (std::size_t e = 0; e < 4; ++e) t.white += dots[e];
  for (std::size_t e = 4; e < 8; ++e) t.colour += dots[e];
  for (const auto& layer : walked.layers)
    for (const auto& r : layer.records)
      if (vemra::testing::isRaster(r.code) && r.code >= 0x5B) ++t.whiteRasters;
  return t;
}

TEST(PagePipeline, WhiteGoesUnderTheDesignAndNeverOnBareGarment) {
  // A white-only job turns its page into grey and takes the white from the
  // LUT: a dark design gets white, a lighter one less, bare garment (pure
  // white) none, and no colour ink at all. The other inks for comparison.
  struct Case {
    int ink;
    bool white, colour;
  };
  constexpr Case kCases[] = {
      {VEMRA_INK_WHITE_ONLY, true, false},
      {VEMRA_INK_WHITE_COLOR, true, true},
      {VEMRA_INK_COLOR_ONLY, false, true},
      {VEMRA_INK_BLACK_ONLY, false, true},
  };
  for (const Case& c : kCases) {
    for (const int resolution : {VEMRA_RESOLUTION_0606, VEMRA_RESOLUTION_1212}) {
      SCOPED_TRACE(::testing::Message() << "ink " << c.ink << " resolution " << resolution);
      const PageJob job = makeJob(c.ink, resolution, 0, false);
      const InkTotals dark = inkTotals(job, flatPage(20, 30, 60));
      const InkTotals bare = inkTotals(job, flatPage(255, 255, 255));
      EXPECT_EQ(dark.white > 0, c.white);
      EXPECT_EQ(dark.whiteRasters > 0, c.white);
      EXPECT_EQ(dark.colour > 0, c.colour);
      EXPECT_EQ(bare.white, 0u);
      EXPECT_EQ(bare.whiteRasters, 0u);
      EXPECT_EQ(bare.colour, 0u);
      if (c.ink == VEMRA_INK_WHITE_ONLY) {
        const InkTotals light = inkTotals(job, flatPage(200, 200, 200));
        EXPECT_GT(light.white, 0u);
        EXPECT_LT(light.white, dark.white);
      }
    }
  }
}

TEST(PagePipeline, APageEndsOnce) {
  const PageJob job = makeJob(0, 1, 0, false);
  std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
  int err = 0;
  auto block = PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &err, job.print, job.output);
  ASSERT_TRUE(block);
  const auto image = design(kPipelineWidth, kHeight, 3);
  EXPECT_EQ(block->process(image.data(), kPipelineWidth, kHeight, 0, 0, 0), 0);
  EXPECT_EQ(block->endPage(0), 0);
  const long ended = std::ftell(file.get());
  EXPECT_EQ(block->endPage(0), 0);
  EXPECT_EQ(std::ftell(file.get()), ended);
  EXPECT_EQ(block->process(image.data(), kPipelineWidth, 10, 0, 0, 0), -24);
  EXPECT_EQ(block->close(), -24);
}

// The exported stage functions take any line number from a C client: a band
// whose line after its last would pass the largest int is refused, not numbered by
// overflowing arithmetic, and latches like any band error.
TEST(PagePipeline, ABandRunningPastTheLargestLineNumberIsRefused) {
  for (const bool rgba : {false, true}) {
    const PageJob job = makeJob(2, 1, 4, true);
    std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
    std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
    int err = 0;
    auto block = PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &err, job.print, job.output);
    ASSERT_TRUE(block);
    const auto image = design(kPipelineWidth, 20, rgba ? 4 : 3);
    auto band = [&](const std::uint8_t* data, int lines, int first) {
      return rgba ? block->processRgba(data, kPipelineWidth, lines, first, 0, 0)
                  : block->process(data, kPipelineWidth, lines, first, 0, 0);
    };
    EXPECT_EQ(band(image.data(), 10, INT_MAX - 10), 0) << rgba;  // the line after it is still an int
    EXPECT_EQ(band(image.data(), 10, INT_MAX - 9), QO_STAGE_BAND_LINES) << rgba;
    EXPECT_EQ(band(image.data(), 20, INT_MAX - 10), QO_STAGE_BAND_LINES) << rgba;
    EXPECT_EQ(band(nullptr, INT_MAX, 1), QO_STAGE_BAND_LINES) << rgba;
    EXPECT_EQ(block->close(), QO_STAGE_BAND_LINES) << rgba;
  }
}

// A C client's width is any int: the widest is refused with a code, its line
// sizes worked out without overflowing on the way.
TEST(PagePipeline, TheWidestWidthIsRefusedWithACode) {
  const PageJob job = makeJob(2, 1, 4, false);
  std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
  int err = 0;
  EXPECT_FALSE(PagePipeline::open(INT_MAX, sink.get(), QOSendData, &err, job.print, job.output));
  EXPECT_LT(err, 0);
}

TEST(PagePipeline, LargeBandsGoInSubBandsWithTheSameOutput) {
  // 900 dpi down, where even and odd lines of a band differ: one band of the
  // whole page, in sub-bands of 300 (300, 300, 300, 300, 100), gives the bytes
  // of the page fed in other bands of even heights, which the pipeline cuts
  // into other sub-bands: 100 | 300 x 4; 300 x 3, 100 | 300; 300, 150 | 300,
  // 300, 250.
  PageJob job = makeJob(2, 2, 4, false);
  job.print.platen.height = 1300;
  auto run = [&](const std::vector<int>& split) {
    std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
    std::FILE* f = file.get();
    std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(f));
    int err = 0;
    auto block = PagePipeline::open(kPipelineWidth, sink.get(), QOSendData, &err, job.print, job.output,
                                    {kThreads, &fixedClock});
    EXPECT_EQ(err, 0);
    std::vector<std::uint8_t> page;
    for (int y = 0; y < 1300; y += kHeight) {
      const auto part = design(kPipelineWidth, kHeight, 3);
      page.insert(page.end(), part.begin(), part.end());
    }
    int first = 0;
    for (const int lines : split) {
      EXPECT_EQ(block->process(page.data() + static_cast<std::size_t>(first) * kPipelineWidth * 3, kPipelineWidth, lines, first, 0, 0), 0);
      first += lines;
    }
    EXPECT_EQ(block->endPage(0), 0);
    EXPECT_EQ(block->close(), 0);
    sink.reset();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    return bytes;
  };
  const auto whole = run({1300});
  EXPECT_EQ(vemra::testing::walkStream(whole).error, "");
  for (const std::vector<int>& split : {std::vector<int>{100, 1200}, {1000, 300}, {450, 850}}) {
    EXPECT_TRUE(whole == run(split)) << split[0] << " + " << split[1];
  }
}

TEST(PagePipeline, SideFileMakingJobWritesNoRaster) {
  PageJob job = makeJob(2, 1, 0, false);
  job.output.sideFileMode = 1;
  job.output.outputKind = 0;
  const PageRun run = runPage(job, false, kThreads, kWholePage);
  EXPECT_EQ(run.openError, 0);
  EXPECT_EQ(run.endResult, 0);
  EXPECT_EQ(run.closeResult, 0);
  EXPECT_TRUE(run.bytes.empty());
}

TEST(PagePipeline, FourLayersOfAPrintFileUseFiveWriters) {
  // A caller-made setting: divide and pause with a whiteness of 800 picks a row
  // of three white layers, and the pause appends the colour layer.
  PageJob job = makeJob(2, 1, 0, true);
  job.output.divide = 1;
  job.output.pause = 1;
  job.output.whiteness = 800;
  job.output.whitePass = 4;
  const PageRun run = runPage(job, false, kThreads, kWholePage);
  ASSERT_EQ(run.openError, 0);
  EXPECT_EQ(run.plan.layers, 4);
  EXPECT_EQ(run.closeResult, 0);
  const auto walked = vemra::testing::walkStream(run.bytes);
  ASSERT_EQ(walked.error, "");
  EXPECT_EQ(walked.layerCount, 4);
  EXPECT_EQ(walked.layers.back().graphicStart[0], 1);
}

// Writes a side file of the design (or of a blank page) and returns its path.
std::string writeSideFile(const std::string& name, bool blank) {
  const std::string path = std::string(VEMRA_BINARY_DIR) + "/" + name;
  std::vector<std::uint8_t> bytes;
  int error = 0;
  auto maker = OpenQOMakeTransFileParam(
      [&](std::span<const std::uint8_t> record) {
        bytes.insert(bytes.end(), record.begin(), record.end());
        return 0;
      },
      kPipelineWidth, 1, 2, &error);
  EXPECT_EQ(error, 0);
  const auto image = design(kPipelineWidth, kHeight, 3);
  EXPECT_EQ(QOMakeTransFile(maker.get(), blank ? nullptr : image.data(), kPipelineWidth, kHeight, 0), 0);
  EXPECT_EQ(CloseQOMakeTransFileParam(maker), 0);
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  return path;
}

TEST(PagePipeline, AppliedSideFileScalesTheInks) {
  const PageJob plain = makeJob(2, 1, 0, false);
  auto withSideFile = [&](const std::string& path) {
    PageJob job = plain;
    job.output.sideFileMode = VEMRA_SIDE_FILE_APPLY;
    std::snprintf(job.output.sideFilePath, sizeof job.output.sideFilePath, "%s", path.c_str());
    return runPage(job, false, kThreads, kWholePage);
  };
  const PageRun none = runPage(plain, false, kThreads, kWholePage);
  const PageRun blank = withSideFile(writeSideFile("page-blank.side", true));
  const PageRun own = withSideFile(writeSideFile("page-design.side", false));
  ASSERT_EQ(blank.openError, 0);
  ASSERT_EQ(own.openError, 0);
  EXPECT_EQ(own.closeResult, 0);
  EXPECT_EQ(vemra::testing::walkStream(own.bytes).error, "");
  EXPECT_TRUE(blank.bytes == none.bytes);  // 255 everywhere changes nothing
  EXPECT_FALSE(own.bytes == none.bytes);
  // A missing side file fails the open with the reader's code.
  PageJob missing = plain;
  missing.output.sideFileMode = VEMRA_SIDE_FILE_APPLY;
  std::snprintf(missing.output.sideFilePath, sizeof missing.output.sideFilePath, "/nonexistent/side");
  EXPECT_EQ(runPage(missing, false, kThreads, kWholePage).openError, -851);
}

}  // namespace
}  // namespace vemra::pipeline
