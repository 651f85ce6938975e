// Status records: decoding a live-status payload and writing its JSON text, the
// work of every status poll of the maintenance application and the reports.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "comm/json_text.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"

namespace {

// Each benchmark builds one payload of repeating letters A to Z before its loop, so only decoding
// and text writing are timed. The payload goes through the record's From, and the two text
// benchmarks then pass the record through json and JsonText.
std::vector<std::uint8_t> Payload(std::size_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(0x41 + i % 26);
  return payload;
}

void BM_LiveStatusVemraDecode(benchmark::State& state) {
  const auto payload = Payload(760);
  for (auto _ : state) {
    bool ok = false;
    auto status = QzBidi::LiveStatusVemra::From(payload, ok);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_LiveStatusVemraDecode);

void BM_LiveStatusVemraToJsonText(benchmark::State& state) {
  const auto payload = Payload(760);
  for (auto _ : state) {
    // Decoding is repeated inside the loop, so this time includes it; the decode benchmark above
    // gives the share to subtract.
    bool ok = false;
    const auto status = QzBidi::LiveStatusVemra::From(payload, ok);
    auto text = QzBidi::JsonText(QzBidi::json(status));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LiveStatusVemraToJsonText);

void BM_LiveStatusOlderToJsonText(benchmark::State& state) {
  // The older record is fed 864 bytes against 760 above, so the two text timings differ in input
  // size as well as layout.
  const auto payload = Payload(864);
  for (auto _ : state) {
    bool ok = false;
    const auto status = QzBidi::LiveStatus::From(payload, ok);
    auto text = QzBidi::JsonText(QzBidi::json(status));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LiveStatusOlderToJsonText);

}  // namespace
