// The printer clock commands. The printer counts its clock from 2000-01-01;
// times are broken down with the reentrant calls only.
#include "comm/clock_commands.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "comm/date_time.h"
#include "comm/error.h"
#include "platform/bytes.h"

namespace QzBidi::commands {

RequestBytes UpdateLocalTime::CreateRequestPayload() const {
  // The wall clock as the computer shows it, counted from 2000-01-01 00:00 of
  // that same wall clock: the broken-down local time read back as if it were
  // UTC. No second conversion through the zone, whose offset in 2000 may
  // differ from today's (a zone that moved its standard time since then would
  // set the printer off by the move).
  const std::time_t stored = static_cast<std::time_t>(time_);
  std::tm local{};
  Error::VerifyArgument(::localtime_r(&stored, &local) != nullptr);
  const std::int64_t wall = static_cast<std::int64_t>(::timegm(&local));
  RequestBytes payload;
  vemra::ByteWriter w(payload);
  w.be32(printer_clock_argument(wall - kPrinterEpochSeconds));
  w.zeros(4);
  return payload;
}

FetchLocalTimeResponse FetchLocalTime::ParseResponse(Reply payload) const {
  VerifyMinimumReply(payload, RowOf("FetchLocalTime").min_reply);
  vemra::ByteReader r(payload.span());
  FetchLocalTimeResponse response;
  response.result = r.be32();
  response.payload.utc_time = static_cast<std::int64_t>(r.be32()) + kPrinterEpochSeconds;
  if (!r.atEnd()) {
    // Sign, hours, minutes, seconds; a byte the reply lacks counts as 0.
    std::uint8_t offset[4] = {};
    for (auto& b : offset) b = r.atEnd() ? 0 : r.u8();
    const std::int32_t seconds = (offset[1] * 60 + offset[2]) * 60 + offset[3];
    response.payload.utc_offset = offset[0] != 0 ? -seconds : seconds;
  }
  return response;
}

void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(payload.utc_time);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[utc.tm_wday % 7], kMonths[utc.tm_mon % 12],
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
  j = nlohmann::json{{"utc_time", text}, {"utc_offset", payload.utc_offset}};
}

}  // namespace QzBidi::commands
