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

#include "printfile/extract.h"
#include "printfile/print_file_reader.h"
#include "vemra/job_options.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;
using vemra::printfile::CQopFile;

constexpr int kPageSize16x18 = 1;
constexpr int kWidth = 9600, kHeight = 10800;  // 600-dpi pixels of the 16x18 platen

_VEMRA_OPTION fullPlatenOption() {
  _VEMRA_OPTION o{};
  o.copies = 1;
  std::snprintf(o.jobName, sizeof o.jobName, "full platen");
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = kPageSize16x18;
  o.ink = VEMRA_INK_WHITE_COLOR;
  o.resolution = VEMRA_RESOLUTION_1212;
  o.highlight = 5;  // two white layers under the colour layer
  o.mask = 3;
  o.inkVolume = 10;
  o.minimumWhite = 4;
  o.saturation = o.brightness = o.contrast = 20;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

// One band of the design: hues across, light to dark down the page, so that
// every ink is laid everywhere in varying amounts.
void designBand(std::vector<std::uint8_t>& rgb, int first, int lines) {
  rgb.resize(static_cast<std::size_t>(kWidth) * lines * 3);
  for (int y = 0; y < lines; ++y) {
    const int shade = 40 + 200 * (first + y) / kHeight;
    std::uint8_t* p = rgb.data() + static_cast<std::size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x, p += 3) {
      const int hue = 6 * 256 * x / kWidth, part = hue % 256;
      int r = 255, g = part, b = 0;
      switch (hue / 256) {
        case 1: r = 255 - part; g = 255; break;
        case 2: r = 0; g = 255; b = part; break;
        case 3: r = 0; g = 255 - part; b = 255; break;
        case 4: r = part; g = 0; b = 255; break;
        case 5: r = 255; g = 0; b = 255 - part; break;
        default: break;
      }
      p[0] = static_cast<std::uint8_t>(r * shade / 255);
      p[1] = static_cast<std::uint8_t>(g * shade / 255);
      p[2] = static_cast<std::uint8_t>(b * shade / 255);
    }
  }
}

// The print file, written on first use and kept in the build folder.
const fs::path& fullPlatenFile() {
  static const fs::path path = [] {
    const fs::path folder = fs::path(VEMRA_BINARY_DIR) / "bench-data";
    const fs::path file = folder / "full-platen-16x18-1212-white-colour-v2.qovm";
    if (fs::exists(file) && fs::file_size(file) > 0) return file;
    fs::create_directories(folder);
    const fs::path partial = folder / "full-platen.partial";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(partial.c_str(), "wb"), std::fclose);
    QZPrintJob* job = nullptr;
    if (!out || QZOpenPrinterFile(&job, out.get(), fullPlatenOption()) != 0) return fs::path();
    std::vector<std::uint8_t> band;
    constexpr int kBand = 600;
    for (int first = 0; first < kHeight; first += kBand) {
      designBand(band, first, kBand);
      if (QZProcessImage(job, QZ_PACK_SIZE(kWidth, kBand), band.data(), first) != 0) break;
    }
    const bool closed = QZClosePrinter(job) == 0;
    out.reset();
    if (!closed) return fs::path();
    fs::rename(partial, file);
    return file;
  }();
  return path;
}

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
