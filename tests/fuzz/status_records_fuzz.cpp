// The status records of every model from a reply payload, and their JSON text.
#include "comm/ink_cartridge_records.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"
#include "fuzz/comm_fuzz.h"
#include "fuzz/fuzz_input.h"

using namespace QzBidi;

namespace {

// Turns the payload into one record type and, when the record reports success through `ok`, prints
// it as JSON text. The first input byte, modulo 8, picks the type, and the remaining bytes are the
// payload. A refused payload ends the run quietly.
template <typename Record>
void decode(SequenceRef<std::uint8_t> payload) {
  bool ok = false;
  const Record record = Record::From(payload, ok);
  if (ok) vemra::fuzz::asJsonText(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t kind = choices.byte();
  const auto rest = choices.rest();
  const SequenceRef<std::uint8_t> payload(rest.data(), rest.size());
  switch (kind % 8) {
    case 0: decode<RealtimeStatus>(payload); break;
    case 1: decode<RealtimeStatusEx>(payload); break;
    case 2: decode<LiveStatus>(payload); break;
    case 3: decode<RealtimeStatusVemra>(payload); break;
    case 4: decode<LiveStatusVemra>(payload); break;
    case 5: decode<RealtimeStatusLumbo>(payload); break;
    case 6: decode<LiveStatusLumbo>(payload); break;
    default:
      // This parser has no `ok` flag to test, so both parse and print run inside refusable instead
      // of going through decode.
      vemra::fuzz::refusable(
          [&] { vemra::fuzz::asJsonText(commands::ParseInkCartridgeStatusResponse(payload)); });
      break;
  }
  return 0;
}
