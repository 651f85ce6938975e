// Speed and memory of the print-file edits on large files: a white file and a
// colour file of 200 MB each (one layer of 4 KiB raster lines, as a 14-inch
// platen at 1200 dpi gives them) stacked, merged, and the stack split again.
// Throughput counts the bytes read; peak_MiB is the process's largest resident
// memory during the edit (its high-water mark is reset before each run).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "printfile/edit_functions.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 200u << 20;
constexpr std::size_t kEditLineBytes = 4096;

// Writes print-data records straight to a file, as the stream writer lays them out.
class RecordFile {
 public:
  explicit RecordFile(const fs::path& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~RecordFile() { std::fclose(file_); }
  void bytes(const std::vector<std::uint8_t>& b) {
    std::fwrite(b.data(), 1, b.size(), file_);
    size_ += b.size();
  }
  void record(int code, const std::vector<std::uint8_t>& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    bytes({'#', '#', 0, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(n >> 24),
           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    bytes(body);
    bytes(std::vector<std::uint8_t>((4 - size_ % 4) % 4, 0));
  }
  std::size_t size() const { return size_; }

 private:
  FILE* file_;
  std::size_t size_ = 0;
};

// A one-layer file: white planes 0x5B and 0x5C (flags 0x04) or the four
// colour planes (flags 0x10) on every line until it holds about 200 MB.
void writeLargeFile(const fs::path& path, bool white) {
  RecordFile f(path);
  f.bytes(std::vector<std::uint8_t>(2432, 0));
  const std::uint8_t flags = white ? 0x04 : 0x10;
  std::vector<std::uint8_t> start = {0x1B, '|', '1', '0', '@', 12, 'P', 0, 0, 0, 0, 0x5F, flags, 1, 1, 0};
  start.resize(32, 0);
  f.bytes(start);
  std::vector<std::uint8_t> settings(32, 0), platen(32, 0);
  settings[15] = 5;
  platen[0] = 1;
  platen[2] = 8400 >> 8;
  platen[3] = 8400 & 0xFF;
  platen[4] = 9600 >> 8;
  platen[5] = 9600 & 0xFF;
  f.record(0x2D, settings);
  f.record(0x2C, std::vector<std::uint8_t>(32, 0));
  f.record(0x04, platen);
  f.record(0x08, std::vector<std::uint8_t>(8, 0));
  const std::size_t layerStart = f.size();
  std::vector<std::uint8_t> graphicStart = {0, 0, 0, 1, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 0, 0, 0, 0, 0, 0};
  graphicStart[white ? 1 : 0] = 1;
  f.record(0x50, graphicStart);
  f.record(0x0B, {1, 0, 0, 0, 0, 0, 0, 0});
  std::mt19937 random(white ? 1 : 2);
  std::vector<std::uint8_t> raster(kEditLineBytes + 4);
  const std::vector<int> planes = white ? std::vector<int>{0x5B, 0x5C} : std::vector<int>{0x57, 0x58, 0x59, 0x5A};
  std::uint32_t lines = 0;
  while (f.size() < kFileBytes) {
    f.record(0x56, {static_cast<std::uint8_t>(lines >> 8), static_cast<std::uint8_t>(lines), 0, 0, 0, 0, 0, 0});
    for (const int plane : planes) {
      for (std::size_t i = 4; i < raster.size(); ++i) raster[i] = static_cast<std::uint8_t>(random());
      f.record(plane, raster);
    }
    ++lines;
  }
  f.record(0x51, std::vector<std::uint8_t>(16, 0));
  std::vector<std::uint8_t> layout(graphicStart);
  const auto layerBytes = static_cast<std::uint32_t>(f.size() - layerStart);
  for (const std::uint32_t v : {layerBytes, 0u, lines, 0u}) {
    for (int s = 24; s >= 0; s -= 8) layout.push_back(static_cast<std::uint8_t>(v >> s));
  }
  const std::size_t footerStart = f.size();
  f.record(0x54, layout);
  std::vector<std::uint8_t> dots(136, 0);
  for (std::uint8_t i = 0; i < 8; ++i) dots[16u * i] = i;
  f.record(0x53, dots);
  const auto footer = static_cast<std::uint32_t>(f.size() - footerStart);
  f.bytes({0x1B, '|', '1', '0', '$', 0, 0, 0, 0, 0, 0, 0x5F, static_cast<std::uint8_t>(footer >> 24),
           static_cast<std::uint8_t>(footer >> 16), static_cast<std::uint8_t>(footer >> 8),
           static_cast<std::uint8_t>(footer)});
  f.bytes(std::vector<std::uint8_t>((2048 - f.size() % 2048) % 2048 + 2048, 0));
}

// The two input files, made once.
struct LargeFiles {
  fs::path folder, white, colour, stacked;
  LargeFiles() {
    folder = fs::temp_directory_path() / ("vemra-edit-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    white = folder / "white.qovm";
    colour = folder / "colour.qovm";
    stacked = folder / "stacked.qovm";
    writeLargeFile(white, true);
    writeLargeFile(colour, false);
    vemra::printfile::StackData(white.c_str(), colour.c_str(), -1, stacked.c_str());
  }
  ~LargeFiles() { fs::remove_all(folder); }
};

const LargeFiles& largeFiles() {
  static const LargeFiles files;
  return files;
}

// The process's resident high-water mark, reset so that the next edit sets it.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

template <typename Edit>
void runEdit(benchmark::State& state, std::uintmax_t inputBytes, Edit edit) {
  const auto& files = largeFiles();
  double peak = 0;
  for (auto _ : state) {
    resetPeakMemory();
    if (edit(files) != 0) state.SkipWithError("the edit failed");
    peak = std::max(peak, peakMemoryMiB());
    state.PauseTiming();
    for (const auto* name : {"out.qovm", "white-out.qovm", "colour-out.qovm"}) fs::remove(files.folder / name);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputBytes));
  state.counters["peak_MiB"] = peak;
}

void StackTwoFiles(benchmark::State& state) {
  const auto& files = largeFiles();
  runEdit(state, fs::file_size(files.white) + fs::file_size(files.colour), [](const LargeFiles& f) {
    return vemra::printfile::StackData(f.white.c_str(), f.colour.c_str(), 30, (f.folder / "out.qovm").c_str());
  });
}

void MergeTwoFiles(benchmark::State& state) {
  const auto& files = largeFiles();
  runEdit(state, fs::file_size(files.white) + fs::file_size(files.colour), [](const LargeFiles& f) {
    return vemra::printfile::MergeData(f.white.c_str(), f.colour.c_str(), (f.folder / "out.qovm").c_str());
  });
}

void SplitTheStack(benchmark::State& state) {
  const auto& files = largeFiles();
  // The split reads its input twice: once to count, once to copy.
  runEdit(state, fs::file_size(files.stacked), [](const LargeFiles& f) {
    return vemra::printfile::SplitData(f.stacked.c_str(), (f.folder / "white-out.qovm").c_str(),
                                       (f.folder / "colour-out.qovm").c_str());
  });
}

BENCHMARK(StackTwoFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MergeTwoFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SplitTheStack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
