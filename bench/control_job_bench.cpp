// Control-job speed: serialising a firmware-sized request job, parsing a long
// reply job from a buffer and from a stream, and walking it piece by piece.
#include <benchmark/benchmark.h>

#include <sstream>

#include "comm/control_job.h"

namespace {

using QzBidi::Command;
using QzBidi::RundoJob;

// A reply job like an event log: many chunk records of 4 KiB.
std::vector<std::uint8_t> longReply(std::size_t records) {
  RundoJob job{{0x0C, 0x43, 1}, {}, {0, 1}};
  // With the 256 records used below, the payload alone is 256 * 4096 = 1048576 bytes.
  for (std::size_t i = 0; i < records; ++i) job.commands.push_back({0x06, std::vector<std::uint8_t>(4096, 0x5A)});
  return job.Serialize();
}

void SerializeFirmwareJob(benchmark::State& state) {
  QzBidi::RundoRequestJob job{{0x0C, 0x43, 1}, {}, {0, 1}};
  job.commands.push_back({{0x1A, std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 1)}, 0});
  for (auto _ : state) benchmark::DoNotOptimize(job.Serialize());
  // Counts the payload only, not what Serialize adds around it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(SerializeFirmwareJob)->Arg(1 << 20)->Arg(8 << 20);

void ParseReplyFromBuffer(benchmark::State& state) {
  // Built outside the timed loop; the three reply benchmarks use the same job, so their rates can
  // be compared.
  const auto bytes = longReply(256);
  for (auto _ : state) benchmark::DoNotOptimize(QzBidi::ParseRundoJob(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ParseReplyFromBuffer);

void ParseReplyFromStream(benchmark::State& state) {
  const auto bytes = longReply(256);
  const std::string text(bytes.begin(), bytes.end());
  for (auto _ : state) {
    // Parsing uses up the stream, so each pass needs a new one. Its copy of the text is made
    // inside the timed loop and is part of the measured cost.
    std::istringstream in(text);
    benchmark::DoNotOptimize(QzBidi::ParseRundoJob(in));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ParseReplyFromStream);

void WalkReplyInPieces(benchmark::State& state) {
  const auto bytes = longReply(256);
  const std::string text(bytes.begin(), bytes.end());
  std::size_t seen = 0;
  // Only adds up the piece lengths and stores no data, so the time is that of the walk itself. It
  // captures seen by reference, and the total runs on over all passes.
  const QzBidi::PieceCallback count = [&](unsigned, const std::uint8_t*, std::size_t n) { seen += n; };
  for (auto _ : state) {
    std::istringstream in(text);
    benchmark::DoNotOptimize(QzBidi::WalkRundoJob(1, in, count));
  }
  // Uses the total, so the compiler cannot drop the counting.
  benchmark::DoNotOptimize(seen);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(WalkReplyInPieces);

}  // namespace
