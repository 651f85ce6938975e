// Speed of the per-line work of the stream writer on halftone-like lines:
// trimming, PackBits, zlib and dot counting at 10 % and 50 % dot density.
// Lines are 4200 bytes: a 14-inch platen at 1200 dpi, two bits a pixel.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pipeline/line_coding.h"

namespace {

using vemra::pipeline::DotCounts;

constexpr std::size_t kLineBytes = 4200;
constexpr std::size_t kLines = 256;

// Lines of 2-bit pixels, each a dot of a random size with the given chance,
// with blank margins at both ends as a printed design has.
std::vector<std::vector<std::uint8_t>> halftoneLines(int densityPercent) {
  std::mt19937 random(static_cast<unsigned>(densityPercent));
  std::vector<std::vector<std::uint8_t>> lines(kLines, std::vector<std::uint8_t>(kLineBytes, 0));
  for (auto& line : lines) {
    const std::size_t from = random() % (kLineBytes / 8), to = kLineBytes - random() % (kLineBytes / 8);
    for (std::size_t i = from; i < to; ++i) {
      unsigned byte = 0;
      for (int pixel = 0; pixel < 4; ++pixel) {
        const unsigned level = static_cast<int>(random() % 100) < densityPercent ? 1 + random() % 3 : 0;
        byte = (byte << 2) | level;
      }
      line[i] = static_cast<std::uint8_t>(byte);
    }
  }
  return lines;
}

void reportBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLineBytes));
}

void Trim(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vemra::pipeline::trimLine(lines[i++ % kLines], true));
  }
  reportBytes(state);
}

void PackBits(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(kLineBytes + 1);
  std::size_t i = 0, coded = 0;
  for (auto _ : state) {
    const auto n = vemra::pipeline::packBits(lines[i++ % kLines], out);
    coded += n.value_or(kLineBytes);
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state);
  state.counters["ratio"] = static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kLineBytes);
}

void Zlib(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  vemra::pipeline::ZlibLineCoder coder;
  std::vector<std::uint8_t> out(kLineBytes);
  std::size_t i = 0, coded = 0;
  for (auto _ : state) {
    const auto n = coder.code(lines[i++ % kLines], out);
    coded += n.value_or(kLineBytes);
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state);
  state.counters["ratio"] = static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kLineBytes);
}

void CountDots(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  DotCounts counts{};
  std::size_t i = 0;
  for (auto _ : state) {
    vemra::pipeline::countDots(lines[i++ % kLines], true, counts);
    benchmark::DoNotOptimize(counts);
  }
  reportBytes(state);
}

BENCHMARK(Trim)->Arg(10)->Arg(50);
BENCHMARK(PackBits)->Arg(10)->Arg(50);
BENCHMARK(Zlib)->Arg(10)->Arg(50);
BENCHMARK(CountDots)->Arg(10)->Arg(50);

}  // namespace
