// Halftoning speed: nanoseconds per output pixel-plane for every halftoning
// type over a band of a full-width page, and a plain serpentine
// Floyd-Steinberg on the same 16-bit planes as the yardstick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pipeline/halftone/halftoning.h"
#include "pipeline/stream/line_records.h"
#include "vemra/halftoning.h"

namespace {

constexpr int kHalftoneWidth = 4803;  // a 600-dpi platen line
constexpr int kHalftoneLines = 64;
constexpr int kPlanes = 5;

// The four-level tables the BH13v4 types need, in a private driver folder.
void provideHalftoneTables() {
  // The static's initialiser runs once per process, on the first call, so all later Halftone runs
  // share the same folder and environment setting.
  static const bool done = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("vemra-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"Vemra_CO.qobh", "Vemra_WCMYK.qobh", "Vemra_HR_CO.qobh", "Vemra_HR_WCMYK.qobh"}) {
      std::ofstream(dir / name) << "682,341,0,1023,682,341,0,388\n682,341,0,1023,682,341,0,388\n"
                                   "682,341,0,1023,682,341,0,388\n682,341,0,1023,682,341,0,388\n"
                                   "0,0,0,1023,1023,1023,0,388\n128,80,3,5\n";
    }
    ::setenv("VEMRA_DRIVER_DIR", (dir.string() + "/").c_str(), 1);
    // A plain function pointer is what atexit takes, so the handler can't capture dir and reads
    // this static instead. It is constructed before the handler is registered, so it is still
    // alive when the handler runs at exit.
    static const auto cleanup = dir;
    std::atexit([] { std::filesystem::remove_all(cleanup); });
    return true;
  }();
  (void)done;
}

std::uint16_t sample(int x, int y, int plane) {
  return static_cast<std::uint16_t>((x * 37 + y * 101 + plane * 4099 + ((x * y) & 0x3FF)) % 0xFF01);
}

vemra::pipeline::LineRecords bandOfImage() {
  vemra::pipeline::LineRecords in(kHalftoneLines, kHalftoneWidth, kPlanes, true);
  for (int y = 0; y < kHalftoneLines; ++y) {
    for (int p = 0; p < kPlanes; ++p) {
      for (int x = 0; x < kHalftoneWidth; ++x) in[y].pData16[p][x] = sample(x, y, p);
    }
  }
  return in;
}

// Arguments: halftoning type, horizontal resolution code (0 or 3).
void Halftone(benchmark::State& state) {
  provideHalftoneTables();
  const int type = static_cast<int>(state.range(0));
  const int horizontal = static_cast<int>(state.range(1));
  LAYER_INFO layer{1, 4, -1, 0, 1, 0};
  int err = 0;
  void* h = OpenQOBinarizationParam(static_cast<BINARIZATION_TYPE>(type), RESOLUTION{horizontal, 0}, 0, kHalftoneWidth, 1, 0,
                                    0, nullptr, 1, &layer, &err);
  if (err != 0) {
    state.SkipWithError("open failed");
    return;
  }
  const auto in = bandOfImage();
  const int outPixels = horizontal == 3 ? kHalftoneWidth * 2 : kHalftoneWidth;
  // One output record, overwritten by every line, with two bits a pixel rounded up to whole bytes:
  // 4803 pixels need 1201 bytes, 9606 need 2402.
  vemra::pipeline::LineRecords out(1, (outPixels * 2 + 7) / 8, kPlanes, false);
  int line = 0;
  for (auto _ : state) {
    for (int y = 0; y < kHalftoneLines; ++y) QOBinarization(h, &in[y], out.get(), line++);
    benchmark::ClobberMemory();
  }
  // The inverted rate divides time by the pixel-planes of one iteration, 4803 * 64 * 5 = 1536960
  // at single width, so doubled output stays comparable.
  state.counters["ns_per_pixel_plane"] = benchmark::Counter(
      static_cast<double>(outPixels) * kHalftoneLines * kPlanes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  CloseQOBinarizationParam(h);
}
BENCHMARK(Halftone)->ArgNames({"type", "h"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 3}});

// Serpentine Floyd-Steinberg (7, 3, 5, 1 sixteenths) to 1 bit, 32-bit errors,
// the same packing and the same planes: the textbook baseline. The counter
// reads in seconds per output pixel-plane (shown as "n" for nanoseconds).
void FloydSteinberg(benchmark::State& state) {
  const auto in = bandOfImage();
  // Two error rows per plane, swapped by line parity. Each has a spare cell at both ends, so x - 1
  // and x + 1 stay in bounds at the edges.
  std::vector<std::vector<std::int32_t>> errors(kPlanes, std::vector<std::int32_t>(2 * (kHalftoneWidth + 2)));
  std::vector<std::uint8_t> out((kHalftoneWidth + 7) / 8);
  int line = 0;
  for (auto _ : state) {
    for (int y = 0; y < kHalftoneLines; ++y, ++line) {
      const bool reverse = line & 1;
      for (int p = 0; p < kPlanes; ++p) {
        std::int32_t* cur = errors[p].data() + (line & 1) * (kHalftoneWidth + 2) + 1;
        std::int32_t* next = errors[p].data() + ((line + 1) & 1) * (kHalftoneWidth + 2) + 1;
        // This row still holds the errors the previous line consumed; without clearing, they would
        // be added again.
        std::fill(next - 1, next + kHalftoneWidth + 1, 0);
        const std::uint16_t* src = in[y].pData16[p];
        const int step = reverse ? -1 : 1;
        unsigned acc = 0;
        for (int i = 0; i < kHalftoneWidth; ++i) {
          const int x = reverse ? kHalftoneWidth - 1 - i : i;
          // Errors are stored in sixteenths and divided only here. A lone sample of 16384 gives no
          // dot and adds 114688 to its neighbour, which reads it as 7168.
          const std::int32_t v = src[x] + (cur[x] >> 4);
          const unsigned dot = v >= 0x7F80;
          const std::int32_t e = v - (dot ? 0xFF00 : 0);
          cur[x + step] += e * 7;
          next[x - step] += e * 3;
          next[x] += e * 5;
          next[x + step] += e;
          // The bit comes from x rather than from the order of travel, so both directions pack
          // alike: x = 10 is bit 5 of byte 1.
          acc |= dot << (7 - (x & 7));
          // Forward lines also flush at the last pixel, because 4803 leaves three pixels in byte
          // 600. Reverse lines begin in that partial byte and flush it at x = 4800.
          if ((reverse && (x & 7) == 0) || (!reverse && ((x & 7) == 7 || x == kHalftoneWidth - 1))) {
            out[x >> 3] = static_cast<std::uint8_t>(acc);
            acc = 0;
          }
        }
        benchmark::DoNotOptimize(out.data());
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel_plane"] = benchmark::Counter(
      static_cast<double>(kHalftoneWidth) * kHalftoneLines * kPlanes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FloydSteinberg);

}  // namespace
