// Reply records of the fetch commands (printer status, firmware versions,
// identifiers, host name, IP configuration), the combined status with serial
// number, and the device model codes, each with its JSON form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "comm/date_time.h"
#include "comm/field_limits.h"
#include "comm/ink_cartridge_records.h"
#include "comm/json_text.h"
#include "comm/sequence_ref.h"
#include "comm/status_records_older.h"

namespace QzBidi {

// Model series of a driver or a device.
enum class ModelCode : std::uint32_t { unknown = 0, rundo = 1, sarvo = 2 };

// "rundo", "sarvo", or "unknown" for any other value.
void to_json(json& j, const ModelCode& code);

// What the facade reports about a printer without contacting it.
struct DeviceInfo {
  ModelCode driver = ModelCode::unknown;
  ModelCode device = ModelCode::unknown;
};

void to_json(json& j, const DeviceInfo& info);

}  // namespace QzBidi

namespace QzBidi::commands {

// Reply 00 of the printer-status fetch.
//
// Every record here reads fields past the reply's end as 0: how short a reply
// may be is the command's rule (command_table.h), checked before decoding.
struct FetchPrinterStatusPayload {
  std::uint32_t result = 0;
  std::uint8_t machine_type = 0;
  std::uint8_t optional_equipment = 0;
  std::uint8_t wiper_sensor_1 = 0;
  std::uint8_t wiper_sensor_2 = 0;
  std::uint8_t inkcartridge_sensor_white_1 = 0;
  std::uint8_t inkcartridge_sensor_white_4 = 0;
  std::uint8_t inkcartridge_sensor_white_3 = 0;
  std::uint8_t inkcartridge_sensor_white_2 = 0;
  std::uint8_t inkcartridge_sensor_black = 0;
  std::uint8_t inkcartridge_sensor_magenta = 0;
  std::uint8_t inkcartridge_sensor_cyan = 0;
  std::uint8_t inkcartridge_sensor_yellow = 0;
  std::uint32_t maintenance_parts_error = 0;
  std::uint32_t maintenance_parts_warning = 0;
  std::uint32_t lcd_displayed_error_code = 0;
  std::uint32_t system_status_flag = 0;

  static FetchPrinterStatusPayload From(SequenceRef<std::uint8_t> payload);
};

void to_json(json& j, const FetchPrinterStatusPayload& payload);

// Reply 04 for the older models: versions by component identifier. A reply that
// is not 4 bytes plus whole 16-byte entries is Error 1006.
struct FetchFirmwareVersionPayload {
  std::uint32_t result = 0;
  std::uint32_t main_pcb_firmware = 0;
  std::uint32_t maintenance_pcb_firmware_color = 0;
  std::uint32_t maintenance_pcb_firmware_white = 0;
  std::uint32_t message_data = 0;
  std::uint32_t font_data = 0;
  std::uint32_t test_print_data = 0;
  std::uint32_t head_firmware_color = 0;
  std::uint32_t head_firmware_white = 0;
  std::uint32_t lcd_firmware = 0;
  std::uint32_t bottle_firmware = 0;

  static FetchFirmwareVersionPayload From(SequenceRef<std::uint8_t> payload);
};

// Reply 04 for this model, with four actuator boards and special-ink heads.
struct FetchFirmwareVersionForVemraPayload {
  std::uint32_t result = 0;
  std::uint32_t main_pcb_firmware = 0;
  std::uint32_t actuator_pcb_firmware_1 = 0;
  std::uint32_t actuator_pcb_firmware_2 = 0;
  std::uint32_t actuator_pcb_firmware_3 = 0;
  std::uint32_t actuator_pcb_firmware_4 = 0;
  std::uint32_t message_data = 0;
  std::uint32_t font_data = 0;
  std::uint32_t test_print_data = 0;
  std::uint32_t head_firmware_color_a = 0;
  std::uint32_t head_firmware_color_b = 0;
  std::uint32_t head_firmware_white_a = 0;
  std::uint32_t head_firmware_white_b = 0;
  std::uint32_t head_firmware_special_a = 0;
  std::uint32_t head_firmware_special_b = 0;
  std::uint32_t lcd_firmware = 0;

  static FetchFirmwareVersionForVemraPayload From(SequenceRef<std::uint8_t> payload);
};

// Each version renders as "%02x.%02x.%04x". This model's object leaves out the
// special heads when both are 0, and the fourth actuator board unless the
// special heads are shown and its version is not 0.
void to_json(json& j, const FetchFirmwareVersionPayload& payload);
void to_json(json& j, const FetchFirmwareVersionForVemraPayload& payload);

// Six bytes, rendered as lower-case hexadecimal pairs joined by ':'.
struct MacAddress {
  std::array<std::uint8_t, 6> octets{};
};

void to_json(json& j, const MacAddress& address);
void DecodeField(Payload payload, std::size_t offset, MacAddress& out);

struct Identifiers {
  std::string digits_18_code;  // the 18-character model code
  std::string serial_number;
  MacAddress mac_address;
};

void to_json(json& j, const Identifiers& identifiers);

// Reply 3C.
struct FetchIdentifiersResponse {
  std::uint32_t result = 0;
  Identifiers identifiers;

  static FetchIdentifiersResponse From(SequenceRef<std::uint8_t> payload);
};

// Reply 40: the 32-byte host name area as sent, zero bytes included.
struct FetchHostNamePayload {
  std::uint32_t result = 0;
  std::array<std::uint8_t, kHostNameFieldSize> host_name{};

  static FetchHostNamePayload From(SequenceRef<std::uint8_t> payload);
  // The host name up to its first zero byte.
  std::string Text() const;
};

// Reply 42: the IP address assignment setting, 0 or 1; a setting of 2 or more
// is Error 1000.
struct FetchIpAddressConfigurationPayload {
  std::uint32_t result = 0;
  std::uint32_t configuration = 0;

  static FetchIpAddressConfigurationPayload From(SequenceRef<std::uint8_t> payload);
};

// Reply 60 of the polyester printing expiration fetch, times moved from the
// printer clock to the system clock.
struct PolyesterPrintingExpirationTime {
  std::uint32_t result = 0;
  SystemTimePoint expiration_time = printer_base_time();
  SystemTimePoint printer_time = printer_base_time();
  bool polyester_disabled = false;

  static PolyesterPrintingExpirationTime From(SequenceRef<std::uint8_t> payload);
};

// The two times as UTC text "%FT%TZ", the flag as a boolean.
void to_json(json& j, const PolyesterPrintingExpirationTime& record);

// The combined status fetch: identifiers' result, serial number and the
// realtime status of the older models.
struct FetchStatusResponse {
  std::uint32_t result = 0;
  std::string serial_number;
  RealtimeStatus realtime_status;
};

void to_json(json& j, const FetchStatusResponse& response);

}  // namespace QzBidi::commands
