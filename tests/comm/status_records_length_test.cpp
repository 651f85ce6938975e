// Accept lengths of the status records: one byte short is refused with an
// all-zero record (nothing half-read), and the accept length itself decodes
// with the fields past the payload's end as 0.
#include <gtest/gtest.h>

#include <functional>

#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"
#include "status_payload.h"

namespace QzBidi {
namespace {

using namespace testing;

// Decodes a payload; returns whether it was accepted and the record's JSON.
using Decoder = std::function<std::pair<bool, json>(const Bytes&)>;

template <typename Record>
Decoder DecoderOf() {
  return [](const Bytes& payload) {
    bool ok = true;
    const Record record = Record::From(payload, ok);
    return std::make_pair(ok, json(record));
  };
}

struct LengthCase {
  const char* record;
  std::size_t accept;  // shortest payload taken
  std::size_t full;    // length with every field present
  Decoder decode;
  json blank;  // the record as built before any field is read
};

// Every byte nonzero and different from its neighbours, so a misplaced or
// half-read field shows.
Bytes Pattern(std::size_t length) {
  Bytes payload(length);
  for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(0x41 + i % 26);
  return payload;
}

TEST(StatusLength, ShortByOneIsRefusedAcceptLengthReadsTheTailAsZero) {
  const LengthCase cases[] = {
      {"RealtimeStatusVemra", 704, 708, DecoderOf<RealtimeStatusVemra>(), json(RealtimeStatusVemra{})},
      {"LiveStatusVemra", 752, 760, DecoderOf<LiveStatusVemra>(), json(LiveStatusVemra{})},
      {"RealtimeStatus", 428, 428, DecoderOf<RealtimeStatus>(), json(RealtimeStatus{})},
      {"RealtimeStatusEx", 692, 696, DecoderOf<RealtimeStatusEx>(), json(RealtimeStatusEx{})},
      {"LiveStatus", 856, 864, DecoderOf<LiveStatus>(), json(LiveStatus{})},
      {"RealtimeStatusLumbo", 708, 712, DecoderOf<RealtimeStatusLumbo>(), json(RealtimeStatusLumbo{})},
      {"LiveStatusLumbo", 756, 764, DecoderOf<LiveStatusLumbo>(), json(LiveStatusLumbo{})},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.record);
    const Bytes full = Pattern(c.full);
    const auto [shortOk, refused] = c.decode(Bytes(full.begin(), full.begin() + c.accept - 1));
    EXPECT_FALSE(shortOk);
    EXPECT_EQ(refused, c.blank) << "a refused payload must leave the record untouched";

    const auto [acceptOk, accepted] = c.decode(Bytes(full.begin(), full.begin() + c.accept));
    EXPECT_TRUE(acceptOk);
    Bytes tailZero = full;
    std::fill(tailZero.begin() + c.accept, tailZero.end(), 0);
    EXPECT_EQ(accepted, c.decode(tailZero).second);

    EXPECT_FALSE(c.decode(Bytes{}).first);
    EXPECT_TRUE(c.decode(Pattern(c.full + 100)).first) << "longer replies are taken";
  }
}

TEST(StatusLength, TheSameBytesAreNotTakenForAnotherModelsRecord) {
  bool ok = true;
  // A main-model realtime payload is too short for the variant's record.
  RealtimeStatusLumbo::From(Bytes(704, 0), ok);
  EXPECT_FALSE(ok);
  // A realtime status of the older models is not an extended one.
  RealtimeStatus::From(Bytes(428, 0), ok);
  EXPECT_TRUE(ok);
  RealtimeStatusEx::From(Bytes(428, 0), ok);
  EXPECT_FALSE(ok);
}

TEST(StatusLength, TheVariantsReservedJobIdNeverShowsAsARemainingTime) {
  Bytes payload(708, 0);
  Put(payload, 696, B({0x11, 0x22, 0x33, 0x44}));
  const json status = DecodeToJson<RealtimeStatusLumbo>(payload);
  EXPECT_EQ(status["reserved_job"]["job_id"], 0x11223344u);
  EXPECT_EQ(status["white_ink_circulation_time_until_next_run"], 0);
  EXPECT_EQ(status["long_time_maintenance_time_remaining"], 0);
  EXPECT_EQ(status["printing_time_remaining"], 0);
}

}  // namespace
}  // namespace QzBidi
