// The printer clock commands: setting it from a host time and reading it with
// the printer's offset from UTC.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "comm/command_set.h"

namespace QzBidi::commands {

// Sets the printer clock to the computer's wall clock at a time (seconds since
// 1970): the local date and time as the computer shows it, in summer and
// winter alike, counted from 2000-01-01 00:00:00 on that same wall clock. A
// wall-clock time before 2000 (which the printer's word cannot hold) is
// refused (1000).
class UpdateLocalTime : public ResultCommand<"UpdateLocalTime"> {
 public:
  explicit UpdateLocalTime(std::int64_t time) : time_(time) {}
  RequestBytes CreateRequestPayload() const;

 private:
  std::int64_t time_;
};

// The printer clock as UTC seconds since 1970 and the printer's offset from UTC.
struct FetchLocalTimePayload {
  std::int64_t utc_time = 0;
  std::int32_t utc_offset = 0;
};
struct FetchLocalTimeResponse {
  std::uint32_t result = 0;
  FetchLocalTimePayload payload;
};
// "utc_time" in the calendar text form "Sat Jan  1 00:00:00 2000\n", "utc_offset" in seconds.
void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload);

class FetchLocalTime {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("FetchLocalTime"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  FetchLocalTimeResponse ParseResponse(Reply payload) const;
};

}  // namespace QzBidi::commands
