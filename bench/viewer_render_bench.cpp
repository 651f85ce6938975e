// The viewer's preview after a garment-colour change: the full-platen white
// and colour file loaded once by the viewer's model, then each iteration
// renders the total layer over another garment colour and hands back the
// picture (rows turned, red, green, blue), as the document window's worker
// does for every colour the user picks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "apps/viewer/qop_string.h"
#include "apps/wizard/string_table.h"
#include "full_platen_file.h"

namespace {

void ViewerRenderAfterGarmentChange(benchmark::State& state) {
  const auto& file = vemra::bench::fullPlatenFile();
  if (file.empty()) {
    state.SkipWithError("the full-platen print file could not be made");
    return;
  }
  const auto strings = vemra::wizard::StringFile::parse("");
  vemra::viewer::QopString model(file.string(), *strings);
  if (model.loadData() < 0) {
    state.SkipWithError("the full-platen print file does not load");
    return;
  }
  const int total = static_cast<int>(model.getLayer().size()) - 1;
  const std::uint32_t garments[] = {0x402010, 0x103080, 0x000000, 0x2060A0};
  std::size_t i = 0, pixels = 0;
  // Processor time of every thread.
  const auto processMs = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  const double before = processMs();
  for (auto _ : state) {
    const auto image = model.getImage(garments[i++ % 4], total, false);
    pixels = static_cast<std::size_t>(image.width) * image.height;
    benchmark::DoNotOptimize(image.rgb.data());
  }
  state.counters["pixels_M"] = static_cast<double>(pixels) / 1e6;
  state.counters["all_threads_cpu_ms"] = (processMs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(ViewerRenderAfterGarmentChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
