// Printer state from a JSON file given on the command line (--state): the
// settings a test or a person wants the emulated printer to start with, over
// the model's default state. Keys (all optional):
//   "manufacturer", "model_name", "serial_number", "digits_18_code", "host_name"  text
//   "mac_address" "00:0a:1b:2c:3d:4e", "ip_configuration", "humidify_extension",
//   "clock_offset", "utc_offset", "event_log_chunk", "parts_log_entries"    numbers
//   "firmware_versions" {"0x0100": version, ...}   (version 0: board not fitted)
//   "status_numbers" {key: number}, "status_texts" {key: text}   (status record values)
//   "ink_cartridges" [{"exists", "status", "capacity", "remain"} x 6]
//   "usb" {"vendor_id", "product_id", "packet_size", "languages": [...],
//          "endpoints_on_first_setting", "device_id_length"}
#pragma once

#include <filesystem>

#include <nlohmann/json_fwd.hpp>

#include "printer_state.h"

namespace vemra::emulator {

// Applies the file's settings; throws std::invalid_argument naming the file
// and the key for an unreadable file, an unknown key or a value of a wrong kind.
void applyStateFile(PrinterState& state, const std::filesystem::path& path);
// The same for settings already parsed.
void applyStateJson(PrinterState& state, const nlohmann::json& settings);

}  // namespace vemra::emulator
