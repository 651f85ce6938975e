// Layout tables shared by the status records of every model: the lines of the
// common block that all models place alike, and the main model's own lines,
// which the variant model repeats 4 bytes further on.
#pragma once

#include <tuple>

#include "comm/record_layout.h"
#include "comm/status_records.h"

namespace QzBidi::status_layout {

// Offsets 4 to 347, but for 316, 348 and 350 (named differently per model).
inline constexpr auto kCommonLines = std::make_tuple(
    QZ_FIELD(4, printer_status),
    QZ_FIELD(8, errors_fatal),
    QZ_FIELD(48, errors_fatal_2),
    QZ_FIELD(88, errors_usual),
    QZ_FIELD(128, errors_wait_ok),
    QZ_FIELD(168, errors_wait_ok_2),
    QZ_FIELD(208, warnings),
    QZ_FIELD(248, print_direction),
    QZ_FIELD(249, backlight),
    QZ_FIELD(250, screen_timeout),
    QZ_FIELD(251, menu_timeout),
    QZ_FIELD(252, speaker_volume),
    QZ_FIELD(253, temperature_in),
    QZ_FIELD(254, low_temperature_mode_enabled),
    QZ_FIELD(255, auto_cleaning_setting),
    QZ_FIELD(256, auto_cleaning_start_timing),
    QZ_FIELD(257, flushing_interval),
    QZ_FIELD(258, flushing_volume),
    QZ_FIELD(259, auto_job_delete_enabled),
    QZ_FIELD(260, receiving_print_enabled),
    QZ_FIELD(261, print_button_enabled),
    QZ_FIELD(262, menu_operation_locked),
    QZ_FIELD(263, dhcp_enabled),
    QZ_TEXT(264, 32, hostname),
    QZ_FIELD(296, ip_address),
    QZ_FIELD(300, subnet_mask),
    QZ_FIELD(304, default_gateway),
    QZ_FIELD(308, total_prints),
    QZ_FIELD(312, main_firmware_version),
    QZ_FIELD(320, lcd_firmware_version),
    QZ_FIELD(324, head_firmware_version),
    QZ_FIELD(328, message_data_version),
    QZ_FIELD(332, font_data_version),
    QZ_FIELD(336, test_print_data_version),
    QZ_FIELD(340, ink_level_black),
    QZ_FIELD(342, ink_level_yellow),
    QZ_FIELD(344, ink_level_cyan),
    QZ_FIELD(346, ink_level_magenta));

// The main model's names for 316, 348 and 350 (the variant model's too).
inline constexpr auto kVemraNamedLines = std::make_tuple(
    QZ_FIELD(316, actuator_firmware_version),
    QZ_FIELD(348, ink_level_white),
    QZ_FIELD(350, cleaning_solution_level));

// The main model's maintenance history, 352 to 427. Bytes 392-399 and
// 404-411 are not interpreted.
inline constexpr auto kVemraHistoryLines = std::make_tuple(
    QZ_FIELD(352, auto_cleaning.prints_since_last_maintained),
    QZ_FIELD(356, auto_cleaning.last_maintained_at),
    QZ_FIELD(360, white_ink_circulation.last_maintained_at),
    QZ_FIELD(364, white_ink_refill.last_maintained_at),
    QZ_FIELD(368, cap_wiper.last_cleaned_at),
    QZ_FIELD(372, cap_wiper.prints_since_last_cleaned),
    QZ_FIELD(376, nozzle_guards.last_cleaned_at),
    QZ_FIELD(380, nozzle_guards.prints_since_last_cleaned),
    QZ_FIELD(384, maintenance_unit_parts.last_cleaned_at),
    QZ_FIELD(388, maintenance_unit_parts.prints_since_last_cleaned),
    QZ_FIELD(400, mist_fan_filter.prints_since_last_replaced),
    QZ_FIELD(412, v_rating_setting.last_updated_at),
    QZ_FIELD(416, firing_adjustment.last_updated_at),
    QZ_FIELD(420, platen_rolling_adjustment.last_updated_at),
    QZ_FIELD(424, white_color_alignment.last_updated_at));

// Platen state and the two jobs, 428 to 695: the same place in the main model's
// block and in the older extended status (each with its own platen record).
inline constexpr auto kPlatenAndJobLines = std::make_tuple(
    QZ_FIELD(428, platen_status),
    QZ_TEXT(432, 128, current_job.name),
    QZ_FIELD(560, current_job.job_id),
    QZ_TEXT(564, 128, reserved_job.name),
    QZ_FIELD(692, reserved_job.job_id));

// What follows the main model's common block at 696 in each payload.
inline constexpr auto kVemraRealtimeTailLines = std::make_tuple(
    QZ_FIELD(696, white_ink_circulation_time_until_next_run),
    QZ_FIELD(700, long_time_maintenance_time_remaining),
    QZ_FIELD(704, printing_time_remaining));

inline constexpr auto kVemraLiveTailLines = std::make_tuple(
    QZ_FIELD(696, maintaining_status),
    QZ_TEXT(704, 20, digits_18_code),
    QZ_TEXT(724, 12, serial_number),
    QZ_FIELD(736, outside.temperature),
    QZ_FIELD(740, outside.humidity),
    QZ_FIELD(744, right_side.temperature),
    QZ_FIELD(748, right_side.humidity),
    QZ_FIELD(752, left_side.temperature),
    QZ_FIELD(756, left_side.humidity));

// The same lines moved by a number of bytes (the variant model's two extra levels).
template <typename Table>
constexpr auto Shifted(const Table& table, std::uint16_t by) {
  return std::apply(
      [by](const auto&... line) {
        return std::make_tuple(layout::MakeLine(static_cast<std::uint16_t>(line.offset + by), line.width, line.key,
                                                line.get)...);
      },
      table);
}

}  // namespace QzBidi::status_layout
