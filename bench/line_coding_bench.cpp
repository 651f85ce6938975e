// Speed of the per-line work of the stream writer on halftone-like lines:
// trimming, PackBits, zlib and dot counting at 10 % and 50 % dot density.
// Lines are 4200 bytes: a 14-inch platen at 1200 dpi, two bits a pixel. The
// line writer benchmark runs all of it on five planes a line into a sink.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <cstdio>

#include "pipeline/stream/line_coding.h"
#include "pipeline/stream/line_writer.h"
#include "pipeline/stream/output_sink.h"

namespace {

using vemra::pipeline::DotCounts;

constexpr std::size_t kCodedLineBytes = 4200;
constexpr std::size_t kCodedLines = 256;

// Lines of 2-bit pixels, each a dot of a random size with the given chance,
// with blank margins at both ends as a printed design has.
std::vector<std::vector<std::uint8_t>> halftoneLines(int densityPercent) {
  std::mt19937 random(static_cast<unsigned>(densityPercent));
  std::vector<std::vector<std::uint8_t>> lines(kCodedLines, std::vector<std::uint8_t>(kCodedLineBytes, 0));
  for (auto& line : lines) {
    const std::size_t from = random() % (kCodedLineBytes / 8), to = kCodedLineBytes - random() % (kCodedLineBytes / 8);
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCodedLineBytes));
}

void Trim(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vemra::pipeline::trimLine(lines[i++ % kCodedLines], true));
  }
  reportBytes(state);
}

void PackBits(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(kCodedLineBytes + 1);
  std::size_t i = 0, coded = 0;
  for (auto _ : state) {
    const auto n = vemra::pipeline::packBits(lines[i++ % kCodedLines], out);
    coded += n.value_or(kCodedLineBytes);
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state);
  state.counters["ratio"] = static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kCodedLineBytes);
}

void Zlib(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  vemra::pipeline::ZlibLineCoder coder;
  std::vector<std::uint8_t> out(kCodedLineBytes);
  std::size_t i = 0, coded = 0;
  for (auto _ : state) {
    const auto n = coder.code(lines[i++ % kCodedLines], out);
    coded += n.value_or(kCodedLineBytes);
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state);
  state.counters["ratio"] = static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kCodedLineBytes);
}

void CountDots(benchmark::State& state) {
  const auto lines = halftoneLines(static_cast<int>(state.range(0)));
  DotCounts counts{};
  std::size_t i = 0;
  for (auto _ : state) {
    vemra::pipeline::countDots(lines[i++ % kCodedLines], true, counts);
    benchmark::DoNotOptimize(counts);
  }
  reportBytes(state);
}

BENCHMARK(Trim)->Arg(10)->Arg(50);
BENCHMARK(PackBits)->Arg(10)->Arg(50);
BENCHMARK(Zlib)->Arg(10)->Arg(50);
BENCHMARK(CountDots)->Arg(10)->Arg(50);

}  // namespace

namespace {

// The whole line writer: five planes a line (K, Y, C, M at two bits, white at
// one bit) masked, trimmed, PackBits-coded, counted and framed into a sink.
void LineWriter(benchmark::State& state) {
  const auto colour = halftoneLines(static_cast<int>(state.range(0)));
  std::FILE* out = std::tmpfile();
  auto* sink = vemra::pipeline::OpenSendDataParam(out);
  int error = 0;
  auto* writer = vemra::pipeline::OpenQOSendCmd(sink, vemra::pipeline::QOSendData, 0, 0, 0, &error);
  const LAYER_INFO layer{1, 4, -1, 0, 1, 0};
  auto* lines = vemra::pipeline::OpenQOSetNLineParam(static_cast<int>(kCodedLineBytes), 5, 1, 99, 0, 0, layer, nullptr,
                                                     writer, &error);
  std::vector<std::vector<std::uint8_t>> planes(5);
  std::size_t i = 0;
  for (auto _ : state) {
    vemra::pipeline::HalftonedLine line;
    for (std::size_t p = 0; p < 5; ++p) {
      planes[p] = colour[(i + p * 37) % kCodedLines];
      line.planes[p] = planes[p];
    }
    ++i;
    if (vemra::pipeline::QOSet_N_LineData(lines, line, false) < 0) state.SkipWithError("write failed");
    if (i % 8192 == 0) std::rewind(out);  // keep the file small; the sink only appends
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 5 * static_cast<std::int64_t>(kCodedLineBytes));
  vemra::pipeline::CloseQOSetNLineParam(lines);
  vemra::pipeline::CloseQOSendCmd(writer);
  vemra::pipeline::CloseQOSendDataParam(sink);
  std::fclose(out);
}

BENCHMARK(LineWriter)->Arg(10)->Arg(50);

}  // namespace
