// Every flat function that takes a printer handle, called with a NULL handle
// and an error record holding other values: each gives {1000, "printer"} and
// its failure value, whatever else it was passed. The list is checked against
// the library's export list, so a new function cannot be left out.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "qzbidi.h"

namespace {

// Every flat function whose first argument is a printer handle, except close.
#define HANDLE_FUNCTIONS(X) \
  X(qzbidi_get_ieee1284_device_id) \
  X(qzbidi_get_connection_interface) \
  X(qzbidi_is_maintenance_mode_acceptable) \
  X(qzbidi_get_device_info) \
  X(qzbidi_fetch_printer_status) \
  X(qzbidi_fetch_firmware_version) \
  X(qzbidi_fetch_firmware_version_for_vemra) \
  X(qzbidi_fetch_status) \
  X(qzbidi_fetch_identifiers) \
  X(qzbidi_fetch_local_time) \
  X(qzbidi_fetch_circulation_schedule) \
  X(qzbidi_fetch_humidify_schedule) \
  X(qzbidi_fetch_realtime_status) \
  X(qzbidi_fetch_realtime_status_ex) \
  X(qzbidi_fetch_realtime_status_vemra) \
  X(qzbidi_fetch_realtime_status_lumbo) \
  X(qzbidi_fetch_live_status) \
  X(qzbidi_fetch_live_status_vemra) \
  X(qzbidi_fetch_live_status_lumbo) \
  X(qzbidi_fetch_ink_cartridge_status) \
  X(qzbidi_fetch_polyester_printing_expiration_time) \
  X(qzbidi_fetch_serial_number) \
  X(qzbidi_fetch_hostname) \
  X(qzbidi_fetch_realtime_status_raw) \
  X(qzbidi_fetch_realtime_status_ex_raw) \
  X(qzbidi_fetch_realtime_status_vemra_raw) \
  X(qzbidi_fetch_realtime_status_lumbo_raw) \
  X(qzbidi_fetch_live_status_raw) \
  X(qzbidi_fetch_live_status_vemra_raw) \
  X(qzbidi_fetch_live_status_lumbo_raw) \
  X(qzbidi_fetch_ip_address_configuration) \
  X(qzbidi_fetch_humidify_extension) \
  X(qzbidi_fetch_ipv4_address) \
  X(qzbidi_update_ip_address_configuration) \
  X(qzbidi_update_ipv4_address) \
  X(qzbidi_update_hostname) \
  X(qzbidi_update_local_time) \
  X(qzbidi_update_circulation_schedule) \
  X(qzbidi_update_humidify_schedule) \
  X(qzbidi_update_humidify_extension) \
  X(qzbidi_update_polyester_printing_expiration_time) \
  X(qzbidi_update_print_head_serial_number) \
  X(qzbidi_update_print_head_serial_number_with_index) \
  X(qzbidi_update_v_rating) \
  X(qzbidi_update_v_rating_with_index) \
  X(qzbidi_update_v_rating_adjustment) \
  X(qzbidi_reset_v_rating_adjustment) \
  X(qzbidi_update_color_firing_adjustment) \
  X(qzbidi_reset_color_firing_adjustment) \
  X(qzbidi_update_white_firing_adjustment) \
  X(qzbidi_reset_white_firing_adjustment) \
  X(qzbidi_update_color_firing_adjustment_with_index) \
  X(qzbidi_reset_color_firing_adjustment_with_index) \
  X(qzbidi_update_white_firing_adjustment_with_index) \
  X(qzbidi_reset_white_firing_adjustment_with_index) \
  X(qzbidi_update_special_firing_adjustment_with_index) \
  X(qzbidi_reset_special_firing_adjustment_with_index) \
  X(qzbidi_update_white_color_alignment) \
  X(qzbidi_reset_white_color_alignment) \
  X(qzbidi_update_white_special_alignment) \
  X(qzbidi_reset_white_special_alignment) \
  X(qzbidi_update_color_heads_alignment) \
  X(qzbidi_update_white_heads_alignment) \
  X(qzbidi_update_special_heads_alignment) \
  X(qzbidi_reset_color_heads_alignment) \
  X(qzbidi_reset_white_heads_alignment) \
  X(qzbidi_reset_special_heads_alignment) \
  X(qzbidi_execute_carriage_speed_adjustment) \
  X(qzbidi_update_carriage_round_trip_misalignment_correction) \
  X(qzbidi_reset_carriage_round_trip_misalignment_correction) \
  X(qzbidi_update_belt_pitch_print_head_length_correction) \
  X(qzbidi_update_belt_pitch_print_head_length_correction_rolvex) \
  X(qzbidi_reset_belt_pitch_print_head_length_correction_rolvex) \
  X(qzbidi_emulate_pressing_push_button) \
  X(qzbidi_start_print) \
  X(qzbidi_adjust_platen_height) \
  X(qzbidi_drive_platen_unit) \
  X(qzbidi_update_firmware) \
  X(qzbidi_fetch_log) \
  X(qzbidi_fetch_parts_log) \
  X(qzbidi_fetch_parts_log_vemra) \
  X(qzbidi_list_eeprom_blocks) \
  X(qzbidi_load_eeprom_block_data) \
  X(qzbidi_store_eeprom_block_data) \
  X(qzbidictrl_fetch_realtime_status) \
  X(qzbidictrl_fetch_realtime_status_ex) \
  X(qzbidictrl_fetch_realtime_status_vemra) \
  X(qzbidictrl_fetch_realtime_status_lumbo) \
  X(qzbidictrl_fetch_live_status) \
  X(qzbidictrl_fetch_live_status_vemra) \
  X(qzbidictrl_fetch_live_status_lumbo) \
  X(qzbidictrl_fetch_realtime_status_raw) \
  X(qzbidictrl_fetch_realtime_status_ex_raw) \
  X(qzbidictrl_fetch_realtime_status_vemra_raw) \
  X(qzbidictrl_fetch_realtime_status_lumbo_raw) \
  X(qzbidictrl_fetch_live_status_raw) \
  X(qzbidictrl_fetch_live_status_vemra_raw) \
  X(qzbidictrl_fetch_live_status_lumbo_raw) \
  X(qzbidictrl_fetch_ink_cartridge_status) \
  X(qzbidictrl_fetch_parts_log)

struct Outcome {
  qzbidi_error_tag err;
  bool failureValue;  // the result is all zero (NULL, 0, false, {0, NULL})
};

// Calls `fn` with a NULL handle, value-initialised arguments (zero, NULL) and
// a record pre-filled with other values.
template <typename R, typename... Args, std::size_t... I>
Outcome CallWithNullHandle(R (*fn)(qzbidi_printer_tag*, Args...), std::index_sequence<I...>) {
  using Types = std::tuple<Args...>;
  Outcome outcome{{77, "before"}, true};
  if constexpr (std::is_void_v<R>) {
    fn(nullptr, std::tuple_element_t<I, Types>{}..., &outcome.err);
  } else {
    static_assert(std::is_trivially_copyable_v<R>);
    const R result = fn(nullptr, std::tuple_element_t<I, Types>{}..., &outcome.err);
    R zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    outcome.failureValue = std::memcmp(&result, &zero, sizeof result) == 0;
  }
  return outcome;
}

template <typename R, typename... Args>
Outcome NullHandle(R (*fn)(qzbidi_printer_tag*, Args...)) {
  static_assert(std::is_same_v<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>, qzbidi_error_tag*>,
                "the error record comes last");
  return CallWithNullHandle(fn, std::make_index_sequence<sizeof...(Args) - 1>{});
}

struct Case {
  const char* name;
  Outcome (*call)();
};

#define CASE(fn) {#fn, [] { return NullHandle(fn); }},
const Case kCases[] = {HANDLE_FUNCTIONS(CASE)};
#undef CASE

TEST(NullHandle, EveryHandleFunctionFailsWith1000Printer) {
  for (const Case& c : kCases) {
    const Outcome o = c.call();
    if (std::string(c.name) == "qzbidi_fetch_ipv4_address") {
      // Not implemented, whatever the handle.
      EXPECT_EQ(o.err.code, -1);
      EXPECT_STREQ(o.err.what, "not implemented");
    } else {
      EXPECT_EQ(o.err.code, 1000) << c.name;
      EXPECT_STREQ(o.err.what, "printer") << c.name;
    }
    EXPECT_TRUE(o.failureValue) << c.name;
  }
}

TEST(NullHandle, ListHoldsEveryExportedHandleFunction) {
  std::set<std::string> listed;
  for (const Case& c : kCases) EXPECT_TRUE(listed.insert(c.name).second) << c.name;
  std::set<std::string> exported;
  std::ifstream exports(std::string(VEMRA_SOURCE_DIR) + "/library/exports.txt");
  std::string line;
  while (std::getline(exports, line)) {
    if (line.rfind("qzbidi", 0) != 0) continue;
    if (line.find("_open_") != std::string::npos || line.find("_close_") != std::string::npos ||
        line.rfind("qzbidi_free_", 0) == 0)
      continue;
    exported.insert(line);
  }
  EXPECT_EQ(listed.size(), 100u);
  EXPECT_EQ(listed, exported);
}

}  // namespace
