// Status records of the printer models that came before this one: the basic
// realtime status, the extended one with platen state and jobs, and the live
// status with maintenance activity, ink cartridges, identifiers and climate.
#pragma once

#include <cstdint>
#include <string>

#include "comm/ink_cartridge_records.h"
#include "comm/status_records.h"

namespace QzBidi {

// Platen state word of the older models (32 bits).
struct PlatenStatus {
  bool stopping = false;  // the whole word is 0
  bool operating = false;  // bit 0
  bool line_feeding = false;
  bool loading = false;
  bool unloading = false;
  bool settling = false;  // bit 4
};

PlatenStatus ParsePlatenStatus(std::uint32_t word);
void to_json(json& j, const PlatenStatus& status);
void DecodeField(Payload payload, std::size_t offset, PlatenStatus& out);

// Realtime status, 428 bytes.
struct RealtimeStatus : StatusBlockCommon {
  FirmwareVersion maintenance_firmware_version;
  std::int16_t ink_level_white_12 = 0;
  std::int16_t ink_level_white_34 = 0;
  AutoCleaningStatus auto_cleaning;
  LastMaintained white_ink_circulation;
  LastMaintained white_ink_refill;
  PartsMaintenanceStatus cap_wiper;
  PartsMaintenanceStatus nozzle_guards;
  WiperCleanerReplacementStatus wiper_cleaner_for_color;
  WiperCleanerReplacementStatus wiper_cleaner_for_white;
  FlushingFoamStatus flushing_foam_for_color;
  FlushingFoamStatus flushing_foam_for_white;
  ParameterStatus carriage_speed_adjustment;
  ParameterStatus v_rating_setting;
  ParameterStatus firing_adjustment;
  ParameterStatus platen_rolling_adjustment;
  ParameterStatus white_color_alignment;

  // Accepts 428 bytes or more; a shorter payload gives ok false, all zero.
  static RealtimeStatus From(SequenceRef<std::uint8_t> payload, bool& ok);
};

// Realtime status with the platen state and the two jobs; accepts 692 bytes or
// more (reserved job id 0 below 696).
struct RealtimeStatusEx : RealtimeStatus {
  PlatenStatus platen_status;
  PrintJobStatus current_job;
  PrintJobStatus reserved_job;

  static RealtimeStatusEx From(SequenceRef<std::uint8_t> payload, bool& ok);
};

// Live status; accepts 856 bytes or more (temperature and humidity 0 when cut).
struct LiveStatus : RealtimeStatusEx {
  MaintainingStatus maintaining_status;
  commands::CmykWhiteInkCartridgeStatus ink_cartridge_status;
  std::string digits_18_code;
  std::string serial_number;
  std::int32_t temperature = 0;
  std::int32_t humidity = 0;

  static LiveStatus From(SequenceRef<std::uint8_t> payload, bool& ok);
};

void to_json(json& j, const RealtimeStatus& status);
void to_json(json& j, const RealtimeStatusEx& status);
void to_json(json& j, const LiveStatus& status);

}  // namespace QzBidi
