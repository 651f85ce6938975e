// Fetch reply records: their layouts, size rules and JSON forms.
#include "comm/fetch_records.h"

#include <algorithm>

#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/record_layout.h"

namespace QzBidi {
namespace {

// 0 has no row, so it renders as "unknown" through the same fallback as an unlisted value such as
// 3.
constexpr EnumName kModelCodeNames[] = {{1, "rundo"}, {2, "sarvo"}};

}  // namespace

void to_json(json& j, const ModelCode& code) {
  j = std::string(EnumText(kModelCodeNames, std::uint32_t(code)).value_or("unknown"));
}

void to_json(json& j, const DeviceInfo& info) { j = json{{"driver", info.driver}, {"device", info.device}}; }

}  // namespace QzBidi

namespace QzBidi::commands {
namespace {

// One table drives both decoding and JSON, so a field added here appears in both. Twelve single
// bytes fill offsets 4 to 15 and four 32-bit words follow, ending at 32. The white sensors are
// stored in the order 1, 4, 3, 2, which is easy to "tidy" by mistake. The result word is not
// listed and therefore stays out of the JSON.
constexpr auto kPrinterStatusLines = std::make_tuple(
    QZ_FIELD(4, machine_type),
    QZ_FIELD(5, optional_equipment),
    QZ_FIELD(6, wiper_sensor_1),
    QZ_FIELD(7, wiper_sensor_2),
    QZ_FIELD(8, inkcartridge_sensor_white_1),
    QZ_FIELD(9, inkcartridge_sensor_white_4),
    QZ_FIELD(10, inkcartridge_sensor_white_3),
    QZ_FIELD(11, inkcartridge_sensor_white_2),
    QZ_FIELD(12, inkcartridge_sensor_black),
    QZ_FIELD(13, inkcartridge_sensor_magenta),
    QZ_FIELD(14, inkcartridge_sensor_cyan),
    QZ_FIELD(15, inkcartridge_sensor_yellow),
    QZ_FIELD(16, maintenance_parts_error),
    QZ_FIELD(20, maintenance_parts_warning),
    QZ_FIELD(24, lcd_displayed_error_code),
    QZ_FIELD(28, system_status_flag));

// When a version shows in this model's JSON.
enum class Shown { Always, WithSpecialHeads, WithSpecialHeadsIfSet };

// Ties a component identifier in the reply to a JSON key and a record member. The pointer to
// member lets one decoder and one renderer serve both models' records.
template <typename Record>
struct VersionRow {
  std::uint16_t identifier;
  std::string_view key;
  std::uint32_t Record::*member;
  // Affects rendering only; decoding stores the version whatever this says.
  Shown shown = Shown::Always;
};

using Older = FetchFirmwareVersionPayload;
using Vemra = FetchFirmwareVersionForVemraPayload;

// Identifiers not listed for a model are skipped.
constexpr std::array<VersionRow<Older>, 10> kOlderVersionRows{{
    {0x0100, "main_pcb_firmware", &Older::main_pcb_firmware},
    {0x0200, "maintenance_pcb_firmware_color", &Older::maintenance_pcb_firmware_color},
    {0x0201, "maintenance_pcb_firmware_white", &Older::maintenance_pcb_firmware_white},
    {0x0300, "message_data", &Older::message_data},
    {0x0400, "font_data", &Older::font_data},
    {0x0500, "test_print_data", &Older::test_print_data},
    {0x0600, "head_firmware_color", &Older::head_firmware_color},
    {0x0601, "head_firmware_white", &Older::head_firmware_white},
    {0x0700, "lcd_firmware", &Older::lcd_firmware},
    {0x0800, "bottle_firmware", &Older::bottle_firmware},
}};

// The same identifier can mean another component than in the older table: 0x0200 is the first
// actuator board here and the color maintenance board there. A reply must therefore be decoded
// with the record of the model that sent it.
constexpr std::array<VersionRow<Vemra>, 15> kVemraVersionRows{{
    {0x0100, "main_pcb_firmware", &Vemra::main_pcb_firmware},
    {0x0200, "actuator_pcb_firmware_1", &Vemra::actuator_pcb_firmware_1},
    {0x0201, "actuator_pcb_firmware_2", &Vemra::actuator_pcb_firmware_2},
    {0x0202, "actuator_pcb_firmware_3", &Vemra::actuator_pcb_firmware_3},
    {0x0203, "actuator_pcb_firmware_4", &Vemra::actuator_pcb_firmware_4, Shown::WithSpecialHeadsIfSet},
    {0x0300, "message_data", &Vemra::message_data},
    {0x0400, "font_data", &Vemra::font_data},
    {0x0500, "test_print_data", &Vemra::test_print_data},
    {0x0600, "head_firmware_color_a", &Vemra::head_firmware_color_a},
    {0x0601, "head_firmware_color_b", &Vemra::head_firmware_color_b},
    {0x0602, "head_firmware_white_a", &Vemra::head_firmware_white_a},
    {0x0603, "head_firmware_white_b", &Vemra::head_firmware_white_b},
    {0x0604, "head_firmware_special_a", &Vemra::head_firmware_special_a, Shown::WithSpecialHeads},
    {0x0605, "head_firmware_special_b", &Vemra::head_firmware_special_b, Shown::WithSpecialHeads},
    {0x0700, "lcd_firmware", &Vemra::lcd_firmware},
}};

constexpr std::size_t kVersionEntryBytes = 16;

// Entries of 16 bytes from offset 4: identifier at 0-1, version at 4-7. A later
// entry for the same identifier wins.
template <typename Record, std::size_t N>
Record DecodeVersions(const std::array<VersionRow<Record>, N>& rows, Payload payload) {
  // The first test guards the second: the subtraction is unsigned and would wrap for a reply
  // shorter than the result word. 4 bytes pass with no entries, 36 hold two entries, and 30 leave
  // a remainder of 10 and are refused.
  Error::VerifyResponse(payload.size() >= kResultWordSize &&
                        (payload.size() - kResultWordSize) % kVersionEntryBytes == 0);
  // Versions the reply does not mention keep this 0, so a missing component and one reported as 0
  // look the same afterwards.
  Record record{};
  record.result = ReadBeOrZero<std::uint32_t>(payload, 0);
  for (std::size_t entry = kResultWordSize; entry < payload.size(); entry += kVersionEntryBytes) {
    const auto identifier = ReadBeOrZero<std::uint16_t>(payload, entry);
    for (const auto& row : rows) {
      // For the second entry, at offset 20, the identifier comes from bytes 20-21 and the version
      // from bytes 24-27.
      if (row.identifier == identifier) record.*row.member = ReadBeOrZero<std::uint32_t>(payload, entry + 4);
    }
  }
  return record;
}

// The caller decides whether special heads are present, since that depends on members only one of
// the records has.
template <typename Record, std::size_t N>
void RenderVersions(const std::array<VersionRow<Record>, N>& rows, const Record& record, bool specialHeads,
                    json& j) {
  // Starts from an empty object, so the result stays an object even if no row is shown and nothing
  // already in j survives.
  j = json::object();
  for (const auto& row : rows) {
    const std::uint32_t version = record.*row.member;
    // Rows marked Always appear even with version 0, as "00.00.0000". The IfSet rows need both the
    // special heads and a nonzero version of their own.
    const bool shown = row.shown == Shown::Always || (specialHeads && row.shown == Shown::WithSpecialHeads) ||
                       (specialHeads && row.shown == Shown::WithSpecialHeadsIfSet && version != 0);
    if (shown) j[std::string(row.key)] = string_of_version(version);
  }
}

// The two 18-byte texts occupy offsets 4 to 21 and 22 to 39, and the six address bytes end at 46.
// The fields adjoin, so changing one width shifts those after it.
constexpr auto kIdentifierLines = std::make_tuple(
    QZ_TEXT(4, kDigits18CodeSize, digits_18_code),
    QZ_TEXT(22, 18, serial_number),
    QZ_FIELD(40, mac_address));

constexpr std::size_t kHostNameOffset = kResultWordSize;

}  // namespace

// The result is read by hand because the field table starts after it.
FetchPrinterStatusPayload FetchPrinterStatusPayload::From(SequenceRef<std::uint8_t> payload) {
  FetchPrinterStatusPayload record{};
  record.result = ReadBeOrZero<std::uint32_t>(payload.span(), 0);
  layout::DecodeFields(kPrinterStatusLines, payload.span(), record);
  return record;
}

void to_json(json& j, const FetchPrinterStatusPayload& payload) {
  layout::RenderFields(kPrinterStatusLines, payload, j);
}

FetchFirmwareVersionPayload FetchFirmwareVersionPayload::From(SequenceRef<std::uint8_t> payload) {
  return DecodeVersions(kOlderVersionRows, payload.span());
}

FetchFirmwareVersionForVemraPayload FetchFirmwareVersionForVemraPayload::From(SequenceRef<std::uint8_t> payload) {
  return DecodeVersions(kVemraVersionRows, payload.span());
}

// The flag has no effect here, as every row of the older table is marked Always.
void to_json(json& j, const FetchFirmwareVersionPayload& payload) {
  RenderVersions(kOlderVersionRows, payload, true, j);
}

void to_json(json& j, const FetchFirmwareVersionForVemraPayload& payload) {
  // One nonzero head is enough to show both: with a at 0 and b set, a appears as "00.00.0000".
  // With both at 0, a fourth actuator version is hidden even when it is set.
  const bool specialHeads = payload.head_firmware_special_a != 0 || payload.head_firmware_special_b != 0;
  RenderVersions(kVemraVersionRows, payload, specialHeads, j);
}

void to_json(json& j, const MacAddress& address) {
  const auto& o = address.octets;
  // Each octet is widened to unsigned because %x expects an unsigned int; 0x0A renders as "0a".
  j = string_printf("%02x:%02x:%02x:%02x:%02x:%02x", unsigned{o[0]}, unsigned{o[1]}, unsigned{o[2]}, unsigned{o[3]},
                    unsigned{o[4]}, unsigned{o[5]});
}

// The address is cleared first, so a short payload leaves zeros and not octets of an earlier
// value. A reply of 43 bytes, with the address at 40, fills three octets and leaves three at 0.
void DecodeField(Payload payload, std::size_t offset, MacAddress& out) {
  out = MacAddress{};
  const Payload bytes = BytesOrShorter(payload, offset, out.octets.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out.octets[i] = bytes[i];
}

void to_json(json& j, const Identifiers& identifiers) { layout::RenderFields(kIdentifierLines, identifiers, j); }

// The result is kept beside the identifiers, not among them, so their JSON does not carry it;
// callers must check it separately.
FetchIdentifiersResponse FetchIdentifiersResponse::From(SequenceRef<std::uint8_t> payload) {
  FetchIdentifiersResponse response{};
  response.result = ReadBeOrZero<std::uint32_t>(payload.span(), 0);
  // A reply shorter than the fields is taken with what it holds; the rest reads as 0.
  layout::DecodeFields(kIdentifierLines, payload.span(), response.identifiers);
  return response;
}

FetchHostNamePayload FetchHostNamePayload::From(SequenceRef<std::uint8_t> payload) {
  FetchHostNamePayload record{};
  record.result = ReadBeOrZero<std::uint32_t>(payload.span(), 0);
  // Bounded by the array's size, so the copy below cannot overrun it. A shorter reply leaves the
  // tail of the zeroed array untouched.
  const Payload field = BytesOrShorter(payload.span(), kHostNameOffset, record.host_name.size());
  std::copy(field.begin(), field.end(), record.host_name.begin());
  return record;
}

std::string FetchHostNamePayload::Text() const { return to_str(host_name); }

FetchIpAddressConfigurationPayload FetchIpAddressConfigurationPayload::From(SequenceRef<std::uint8_t> payload) {
  FetchIpAddressConfigurationPayload record{};
  record.result = ReadBeOrZero<std::uint32_t>(payload.span(), 0);
  record.configuration = ReadBeOrZero<std::uint32_t>(payload.span(), 4);
  // An unexpected setting is reported as an argument error, 1000, and not as 1006 like other
  // malformed replies. A reply that ends before offset 4 reads as 0 and passes.
  Error::VerifyArgument(record.configuration < 2);
  return record;
}

// The times are read as signed counts, so a value before 2000 converts correctly: -1 is 1999-12-31
// 23:59:59. A time missing from a short reply reads as 0 and becomes the printer epoch itself.
PolyesterPrintingExpirationTime PolyesterPrintingExpirationTime::From(SequenceRef<std::uint8_t> payload) {
  const Payload bytes = payload.span();
  PolyesterPrintingExpirationTime record{};
  record.result = ReadBeOrZero<std::uint32_t>(bytes, 0);
  record.expiration_time = convert_to_system_clock_from_printer_clock(ReadBeOrZero<std::int32_t>(bytes, 4));
  record.printer_time = convert_to_system_clock_from_printer_clock(ReadBeOrZero<std::int32_t>(bytes, 8));
  // Any nonzero byte counts as disabled, not just 1.
  record.polyester_disabled = ReadBeOrZero<std::uint8_t>(bytes, 12) != 0;
  return record;
}

// DateTime::From throws 1000 for a time outside the 32-bit count. Decoded records cannot reach
// that, but one filled in by other code could.
void to_json(json& j, const PolyesterPrintingExpirationTime& record) {
  // Both times came from the printer clock, so its text form is theirs too.
  j = json{{"expiration_time", to_string(DateTime::From(record.expiration_time))},
           {"printer_time", to_string(DateTime::From(record.printer_time))},
           {"polyester_disabled", record.polyester_disabled}};
}

// The result word is left out of the JSON, so a failure has to be handled before rendering.
void to_json(json& j, const FetchStatusResponse& response) {
  j = json{{"serial_number", response.serial_number}, {"realtime_status", response.realtime_status}};
}

}  // namespace QzBidi::commands
