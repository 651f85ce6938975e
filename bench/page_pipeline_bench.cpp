// Whole-page speed: a 14x16 platen at "1212" with white and colour and a choke
// of 4, from a 600-dpi RGB source in bands of 600 lines, through the page
// pipeline into a temporary file; on two processors and on all of them.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pipeline/stream/output_sink.h"
#include "pipeline/page/page_pipeline.h"
#include "vemra/job_options.h"

namespace {

using namespace vemra::pipeline;

constexpr int kBandLines = 600;

// Lets unique_ptr own the stream. It calls a deleter only for a non-null pointer, so fclose does
// not see null from here.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct SinkClose {
  void operator()(SENDDATA_PARAM* s) const { CloseQOSendDataParam(s); }
};

// A garment design: a white ground with a photo-like block, text-like bars and
// a grey ramp, so white, colour, edges and empty lines all occur.
void fillBand(std::vector<std::uint8_t>& band, int width, int first, int lines) {
  for (int i = 0; i < lines; ++i) {
    const int y = first + i;
    std::uint8_t* row = band.data() + static_cast<std::size_t>(i) * width * 3;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      // The bounds are strict, so the photo-like block covers x 701 to 7699 and y 601 to 7799.
      if (y > 600 && y < 7800 && x > 700 && x < 7700) {
        p[0] = static_cast<std::uint8_t>((x * 7 + y) >> 5);
        // The difference can be negative and the cast keeps the low eight bits: y 601 and x 7699
        // give -5896, shifted to -185, stored as 71.
        p[1] = static_cast<std::uint8_t>((y * 3 - x) >> 5);
        p[2] = static_cast<std::uint8_t>(((x ^ y) & 0xFF));
      } else if (y >= 8000 && y < 9000 && (x / 40) % 3 != 0) {
        // Bars are 80 pixels wide with gaps of 40: x 40 to 119 is inked and x 120 to 159 stays
        // white.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(y % 2 == 0 ? 20 : 60);
      } else {
        p[0] = p[1] = p[2] = 255;
      }
    }
  }
}

// Narrows the calling thread to the first `count` processors it may use and restores the saved
// mask at the end. On Linux new threads inherit the mask, so this must stand before any work that
// starts threads.
struct Processors {
  cpu_set_t saved{};
  explicit Processors(int count) {
    sched_getaffinity(0, sizeof saved, &saved);
    if (count <= 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Takes the lowest processors already allowed: from 4, 5 and 6 a count of 2 picks 4 and 5.
    // With fewer than `count` allowed, it takes them all.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &set);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof set, &set);
  }
  ~Processors() { sched_setaffinity(0, sizeof saved, &saved); }
};

void WholePage1212WhiteColourChoke4(benchmark::State& state) {
  const Processors processors(static_cast<int>(state.range(0)));
  _VEMRA_OPTION o{};
  o.copies = 1;
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 2;  // 14x16
  o.ink = VEMRA_INK_WHITE_COLOR;
  o.resolution = VEMRA_RESOLUTION_1212;
  o.highlight = 1;
  o.mask = 1;
  o.inkVolume = 10;
  o.minimumWhite = 3;
  o.choke = 4;
  o.transparentColor = 0xFFFFFF;
  if (Vemra_CheckOption(1, o) != 0) {
    state.SkipWithError("options refused");
    return;
  }
  Vemra_ModifyOption(&o);
  const PRINT_INFO print = Vemra_OptionToPrintInfo(o);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(o, false);
  const int width = print.platen.width, height = print.platen.height;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * kBandLines * 3);
  long outputBytes = 0;
  for (auto _ : state) {
    std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
    std::unique_ptr<SENDDATA_PARAM, SinkClose> sink(OpenSendDataParam(file.get()));
    int error = 0;
    auto block = PagePipeline::open(width, sink.get(), QOSendData, &error, print, output);
    if (!block) {
      state.SkipWithError("pipeline did not open (driver folder?)");
      return;
    }
    for (int first = 0; first < height; first += kBandLines) {
      const int lines = std::min(kBandLines, height - first);
      state.PauseTiming();
      fillBand(band, width, first, lines);
      state.ResumeTiming();
      if (block->process(band.data(), width, lines, first, 0, 0) < 0) state.SkipWithError("band failed");
    }
    block->endPage(0);
    block->close();
    block.reset();
    sink.reset();
    // Flushed only after the sink is closed, so whatever closing adds is in the measured position.
    std::fflush(file.get());
    outputBytes = std::ftell(file.get());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["output_bytes"] = static_cast<double>(outputBytes);
  // Linux gives ru_maxrss in KiB for the whole process, and it does not fall between runs, so a
  // later run reports at least the earlier peak.
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(WholePage1212WhiteColourChoke4)->ArgName("processors")->Arg(2)->Arg(0)->Unit(benchmark::kSecond)
    ->UseRealTime()->Iterations(1);

}  // namespace
