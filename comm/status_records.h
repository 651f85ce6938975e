// The main model's realtime-status and live-status records, and the parts that
// every model's status records share: printer, platen and maintenance-activity
// bits, the settings enumerations, maintenance history entries, jobs, sensors.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "comm/date_time.h"
#include "comm/json_text.h"
#include "comm/payload_view.h"
#include "comm/record_values.h"
#include "comm/sequence_ref.h"

namespace QzBidi {

// Settings enumerations: one byte each, kept as sent even when not named below.
enum class PrintDirection : std::uint8_t { bidirectional = 0, unidirectional = 2, automatic = 6 };
enum class ScreenTimeout : std::uint8_t {
  none = 0, after_5_minutes = 1, after_10_minutes = 2, after_15_minutes = 3, after_30_minutes = 4
};
enum class MenuTimeout : std::uint8_t { after_a_minute = 0, after_3_minutes = 1, after_5_minutes = 2 };
enum class TemperatureUnit : std::uint8_t { fahrenheit = 0, celsius = 1 };
enum class AutoCleaningStartTiming : std::uint8_t { conduct_before_printing = 0, conduct_after_printing = 1 };

// Each renders as its text, or null for a value outside its table.
void to_json(json& j, const PrintDirection& value);
void to_json(json& j, const ScreenTimeout& value);
void to_json(json& j, const MenuTimeout& value);
void to_json(json& j, const TemperatureUnit& value);
void to_json(json& j, const AutoCleaningStartTiming& value);

// Printer state word (32 bits); bit 0 is the least significant bit.
struct PrinterStatus {
  bool initialized = false;                 // bit 0
  bool standby = false;                     // bit 1
  bool ready = false;                       // bit 2
  bool printing = false;                    // bit 3
  bool menu_active = false;                 // bit 4
  bool error = false;                       // bit 5
  bool platen_operation_completed = false;  // bit 6
};

// Platen state word of the main and variant models (32 bits; bit 0 unused).
struct PlatenStatusVemra {
  bool line_feeding = false;                 // bit 1
  bool loading = false;                      // bit 2
  bool unloading = false;                    // bit 3
  bool stopping_at_unload_position = false;  // bit 7
};

// Maintenance-activity word (64 bits).
struct MaintainingStatus {
  bool under_maintenance = false;  // any bit set, named below or not
  bool auto_cleaning = false;      // bit 0
  bool white_ink_circulation = false;
  bool white_tank_agitation = false;
  bool closure_cleaning = false;
  bool subtank_refill = false;
  bool white_ink_refill = false;  // bit 5
};

PrinterStatus ParsePrinterStatus(std::uint32_t word);
PlatenStatusVemra ParsePlatenStatusVemra(std::uint32_t word);
MaintainingStatus ParseMaintainingStatus(std::uint64_t word);

void to_json(json& j, const PrinterStatus& status);
void to_json(json& j, const PlatenStatusVemra& status);
void to_json(json& j, const MaintainingStatus& status);

// Maintenance history entries and other sub-records.
struct AutoCleaningStatus {
  std::uint32_t prints_since_last_maintained = 0;
  DateTime last_maintained_at{};
};
struct LastMaintained {
  DateTime last_maintained_at{};
};
struct PartsMaintenanceStatus {
  std::uint32_t prints_since_last_cleaned = 0;
  DateTime last_cleaned_at{};
};
struct PartsReplacementStatus {
  std::uint32_t prints_since_last_cleaned = 0;
  DateTime last_cleaned_at{};
};
struct WiperCleanerReplacementStatus {
  std::uint32_t usages_since_last_replaced = 0;
  DateTime last_replaced_at{};
};
struct FlushingFoamStatus {
  std::uint32_t usages_since_last_replaced = 0;
};
struct MistFanFilterStatus {
  std::uint32_t prints_since_last_replaced = 0;
};
struct ParameterStatus {
  DateTime last_updated_at{};
};
struct PrintJobStatus {
  std::string name;
  std::uint32_t job_id = 0;
};
struct EnvironmentStatus {
  std::int32_t temperature = 0;
  std::int32_t humidity = 0;
};

void to_json(json& j, const AutoCleaningStatus& status);
void to_json(json& j, const LastMaintained& status);
void to_json(json& j, const PartsMaintenanceStatus& status);
void to_json(json& j, const PartsReplacementStatus& status);
void to_json(json& j, const WiperCleanerReplacementStatus& status);
void to_json(json& j, const FlushingFoamStatus& status);
void to_json(json& j, const MistFanFilterStatus& status);
void to_json(json& j, const ParameterStatus& status);
void to_json(json& j, const PrintJobStatus& status);
void to_json(json& j, const EnvironmentStatus& status);

// Members that every model's status block has at the same offsets (4 to 347,
// but for the second version and the last two levels, which each model names
// its own way). Members keep their JSON keys as names.
struct StatusBlockCommon {
  PrinterStatus printer_status;
  std::array<std::uint16_t, 20> errors_fatal{};
  std::array<std::uint16_t, 20> errors_fatal_2{};
  std::array<std::uint16_t, 20> errors_usual{};
  std::array<std::uint16_t, 20> errors_wait_ok{};
  std::array<std::uint16_t, 20> errors_wait_ok_2{};
  std::array<std::uint16_t, 20> warnings{};
  PrintDirection print_direction{};
  std::uint8_t backlight = 0;
  ScreenTimeout screen_timeout{};
  MenuTimeout menu_timeout{};
  std::uint8_t speaker_volume = 0;
  TemperatureUnit temperature_in{};
  bool low_temperature_mode_enabled = false;
  std::uint8_t auto_cleaning_setting = 0;
  AutoCleaningStartTiming auto_cleaning_start_timing{};
  std::uint8_t flushing_interval = 0;
  std::uint8_t flushing_volume = 0;
  bool auto_job_delete_enabled = false;
  bool receiving_print_enabled = false;
  bool print_button_enabled = false;
  bool menu_operation_locked = false;
  bool dhcp_enabled = false;
  std::string hostname;
  Ipv4Address ip_address;
  Ipv4Address subnet_mask;
  Ipv4Address default_gateway;
  std::uint32_t total_prints = 0;
  FirmwareVersion main_firmware_version;
  FirmwareVersion lcd_firmware_version;
  FirmwareVersion head_firmware_version;
  FirmwareVersion message_data_version;
  FirmwareVersion font_data_version;
  FirmwareVersion test_print_data_version;
  std::int16_t ink_level_black = 0;
  std::int16_t ink_level_yellow = 0;
  std::int16_t ink_level_cyan = 0;
  std::int16_t ink_level_magenta = 0;
};

// The common block of the main model's realtime and live payloads (696 bytes).
struct RealtimeStatusVemraBase : StatusBlockCommon {
  FirmwareVersion actuator_firmware_version;
  std::int16_t ink_level_white = 0;
  std::int16_t cleaning_solution_level = 0;
  AutoCleaningStatus auto_cleaning;
  LastMaintained white_ink_circulation;
  LastMaintained white_ink_refill;
  PartsMaintenanceStatus cap_wiper;
  PartsMaintenanceStatus nozzle_guards;
  PartsReplacementStatus maintenance_unit_parts;
  MistFanFilterStatus mist_fan_filter;
  ParameterStatus v_rating_setting;
  ParameterStatus firing_adjustment;
  ParameterStatus platen_rolling_adjustment;
  ParameterStatus white_color_alignment;
  PlatenStatusVemra platen_status;
  PrintJobStatus current_job;
  PrintJobStatus reserved_job;
};

void to_json(json& j, const RealtimeStatusVemraBase& status);

// Realtime status of the main model: the common block and three remaining times.
struct RealtimeStatusVemra : RealtimeStatusVemraBase {
  std::int32_t white_ink_circulation_time_until_next_run = 0;
  std::int32_t long_time_maintenance_time_remaining = 0;
  std::int32_t printing_time_remaining = 0;

  // Accepts 704 bytes or more (printing_time_remaining 0 below 708); a shorter
  // payload gives ok false and an all-zero record.
  static RealtimeStatusVemra From(SequenceRef<std::uint8_t> payload, bool& ok);
};

// Live status of the main model: the common block, maintenance activity,
// identifiers and three environment readings.
struct LiveStatusVemra : RealtimeStatusVemraBase {
  MaintainingStatus maintaining_status;
  std::string digits_18_code;
  std::string serial_number;
  EnvironmentStatus outside;
  EnvironmentStatus right_side;
  EnvironmentStatus left_side;

  // Accepts 752 bytes or more (what is missing of left_side reads as 0).
  static LiveStatusVemra From(SequenceRef<std::uint8_t> payload, bool& ok);
};

void to_json(json& j, const RealtimeStatusVemra& status);
void to_json(json& j, const LiveStatusVemra& status);

// Readers of the shared parts inside layout tables (see record_layout.h).
void DecodeField(Payload payload, std::size_t offset, PrinterStatus& out);
void DecodeField(Payload payload, std::size_t offset, PlatenStatusVemra& out);
void DecodeField(Payload payload, std::size_t offset, MaintainingStatus& out);
void DecodeField(Payload payload, std::size_t offset, DateTime& out);

}  // namespace QzBidi
