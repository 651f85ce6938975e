// Ink circulation and humidify schedules and the humidify extension setting:
// request payloads with their checks, reply decoding and the JSON forms.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "comm/command_set.h"
#include "comm/field_limits.h"

namespace QzBidi::commands {

// A weekday, hour or minute byte that means "none".
inline constexpr std::uint8_t kUnset = 255;

class UpdateCirculationSchedule : public ResultCommand<"UpdateCirculationSchedule"> {
 public:
  explicit UpdateCirculationSchedule(const qzbidi_circulation_schedule_tag& schedule) : schedule_(schedule) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_circulation_schedule_tag schedule_;
};

struct FetchCirculationSchedulePayload {
  std::uint32_t result = 0;
  qzbidi_circulation_schedule_tag schedule{};
};
// One key per entry, "hh:mm", valued "normal", "long" or "".
void to_json(nlohmann::json& j, const FetchCirculationSchedulePayload& payload);

class FetchCirculationSchedule {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("FetchCirculationSchedule"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  FetchCirculationSchedulePayload ParseResponse(Reply payload) const;
};

class UpdateHumidifySchedule : public ResultCommand<"UpdateHumidifySchedule"> {
 public:
  explicit UpdateHumidifySchedule(const qzbidi_humidify_schedule_tag& schedule) : schedule_(schedule) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_humidify_schedule_tag schedule_;
};

struct FetchHumidifySchedulePayload {
  std::uint32_t result = 0;
  qzbidi_humidify_schedule_tag schedule{};
};
// One key per weekday, "%d", valued "start,stop" with each time "hh:mm" or "" when unset.
void to_json(nlohmann::json& j, const FetchHumidifySchedulePayload& payload);

class FetchHumidifySchedule {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("FetchHumidifySchedule"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  FetchHumidifySchedulePayload ParseResponse(Reply payload) const;
};

class UpdateHumidifyExtension : public ResultCommand<"UpdateHumidifyExtension"> {
 public:
  explicit UpdateHumidifyExtension(qzbidi_humidify_extension_t setting) : setting_(setting) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_humidify_extension_t setting_;
};

struct FetchHumidifyExtensionResponse {
  std::uint32_t result = 0;
  qzbidi_humidify_extension_t setting = 0;
};

class FetchHumidifyExtension {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("FetchHumidifyExtension"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  FetchHumidifyExtensionResponse ParseResponse(Reply payload) const;
};

}  // namespace QzBidi::commands
