// Loading and rendering a full-platen print file with the whole-file reader:
// a 16x18 inch page at 1200 x 1200 dpi in white and colour, ink everywhere,
// written once by our own job functions into the build folder. Reports wall
// time per load and render, the file's size and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "full_platen_file.h"
#include "printfile/extract.h"
#include "printfile/print_file_reader.h"
#include "vemra/job_options.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;
using vemra::printfile::CQopFile;
using vemra::bench::fullPlatenFile;

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void LoadAndRenderFullPlaten(benchmark::State& state) {
  const fs::path& file = fullPlatenFile();
  if (file.empty()) {
    state.SkipWithError("the full-platen print file could not be made");
    return;
  }
  double peak = 0;
  int layers = 0;
  for (auto _ : state) {
    resetPeakMemory();
    CQopFile reader(file.c_str());
    char message[64] = {};
    unsigned colour = 0;
    if (reader.LoadData(message, 0, &colour, false, false, true, 0) != 0) {
      state.SkipWithError(message);
      return;
    }
    if (!reader.ReShow(reader.GetLayerCount(), false, colour)) {
      state.SkipWithError("nothing rendered");
      return;
    }
    benchmark::DoNotOptimize(reader.mBitmap.get());
    layers = reader.GetLayerCount();
    peak = std::max(peak, peakMemoryMiB());
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["peak_rss_MiB"] = peak;
  state.counters["layers"] = layers;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(LoadAndRenderFullPlaten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same file through the extraction, with a preview of at most 1000 x 1000.
void ExtractFullPlaten(benchmark::State& state) {
  const fs::path& file = fullPlatenFile();
  if (file.empty()) {
    state.SkipWithError("the full-platen print file could not be made");
    return;
  }
  const fs::path png = fs::path(VEMRA_BINARY_DIR) / "bench-data" / "full-platen-preview.png";
  for (auto _ : state) {
    EXTRACT_INFO info{};
    if (vemra::printfile::extractData(file.c_str(), &info, png.c_str(), (std::uint64_t(1000) << 32) | 1000) != 0) {
      state.SkipWithError("extraction failed");
      return;
    }
  }
}
BENCHMARK(ExtractFullPlaten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
