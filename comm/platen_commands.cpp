// Payloads of the platen commands: 16 bytes, the operation bytes first.
#include "comm/platen_commands.h"

namespace QzBidi::commands {
namespace {

constexpr std::size_t kPlatenPayloadSize = 16;

RequestBytes platenPayload(std::int32_t first, std::int32_t second) {
  RequestBytes payload(kPlatenPayloadSize, 0);
  payload[0] = static_cast<std::uint8_t>(first);
  payload[1] = static_cast<std::uint8_t>(second);
  return payload;
}

}  // namespace

RequestBytes AdjustPlatenHeight::CreateRequestPayload() const { return platenPayload(height_, timing_); }
RequestBytes DrivePlatenUnit::CreateRequestPayload() const { return platenPayload(operation_, 0); }

}  // namespace QzBidi::commands
