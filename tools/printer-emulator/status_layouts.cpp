// Field tables of the status blocks and the builder that fills them from the
// printer state.
#include "status_layouts.h"

#include <array>
#include <string>
#include <variant>

namespace vemra::emulator {

namespace {

using K = FieldKind;

// Offsets 4 to 347 minus the second firmware version (whose key differs by
// model) and the last two levels.
constexpr std::array kHead = {
    StatusField{4, K::U32, 4, "printer_status"},
    StatusField{8, K::U16List, 40, "errors_fatal"},
    StatusField{48, K::U16List, 40, "errors_fatal_2"},
    StatusField{88, K::U16List, 40, "errors_usual"},
    StatusField{128, K::U16List, 40, "errors_wait_ok"},
    StatusField{168, K::U16List, 40, "errors_wait_ok_2"},
    StatusField{208, K::U16List, 40, "warnings"},
    StatusField{248, K::U8, 1, "print_direction"},
    StatusField{249, K::U8, 1, "backlight"},
    StatusField{250, K::U8, 1, "screen_timeout"},
    StatusField{251, K::U8, 1, "menu_timeout"},
    StatusField{252, K::U8, 1, "speaker_volume"},
    StatusField{253, K::U8, 1, "temperature_in"},
    StatusField{254, K::U8, 1, "low_temperature_mode_enabled"},
    StatusField{255, K::U8, 1, "auto_cleaning_setting"},
    StatusField{256, K::U8, 1, "auto_cleaning_start_timing"},
    StatusField{257, K::U8, 1, "flushing_interval"},
    StatusField{258, K::U8, 1, "flushing_volume"},
    StatusField{259, K::U8, 1, "auto_job_delete_enabled"},
    StatusField{260, K::U8, 1, "receiving_print_enabled"},
    StatusField{261, K::U8, 1, "print_button_enabled"},
    StatusField{262, K::U8, 1, "menu_operation_locked"},
    StatusField{263, K::U8, 1, "dhcp_enabled"},
    StatusField{264, K::Text, 32, "hostname"},
    StatusField{296, K::Ipv4, 4, "ip_address"},
    StatusField{300, K::Ipv4, 4, "subnet_mask"},
    StatusField{304, K::Ipv4, 4, "default_gateway"},
    StatusField{308, K::U32, 4, "total_prints"},
    StatusField{312, K::Version, 4, "main_firmware_version"},
    StatusField{320, K::Version, 4, "lcd_firmware_version"},
    StatusField{324, K::Version, 4, "head_firmware_version"},
    StatusField{328, K::Version, 4, "message_data_version"},
    StatusField{332, K::Version, 4, "font_data_version"},
    StatusField{336, K::Version, 4, "test_print_data_version"},
    StatusField{340, K::I16, 2, "ink_level_black"},
    StatusField{342, K::I16, 2, "ink_level_yellow"},
    StatusField{344, K::I16, 2, "ink_level_cyan"},
    StatusField{346, K::I16, 2, "ink_level_magenta"},
};

// This model's common block after the shared head (up to 696).
constexpr std::array kVemraBody = {
    StatusField{316, K::Version, 4, "actuator_firmware_version"},
    StatusField{348, K::I16, 2, "ink_level_white"},
    StatusField{350, K::I16, 2, "cleaning_solution_level"},
    StatusField{352, K::U32, 4, "auto_cleaning.prints_since_last_maintained"},
    StatusField{356, K::I32, 4, "auto_cleaning.last_maintained_at"},
    StatusField{360, K::I32, 4, "white_ink_circulation.last_maintained_at"},
    StatusField{364, K::I32, 4, "white_ink_refill.last_maintained_at"},
    StatusField{368, K::I32, 4, "cap_wiper.last_cleaned_at"},
    StatusField{372, K::U32, 4, "cap_wiper.prints_since_last_cleaned"},
    StatusField{376, K::I32, 4, "nozzle_guards.last_cleaned_at"},
    StatusField{380, K::U32, 4, "nozzle_guards.prints_since_last_cleaned"},
    StatusField{384, K::I32, 4, "maintenance_unit_parts.last_cleaned_at"},
    StatusField{388, K::U32, 4, "maintenance_unit_parts.prints_since_last_cleaned"},
    StatusField{400, K::U32, 4, "mist_fan_filter.prints_since_last_replaced"},
    StatusField{412, K::I32, 4, "v_rating_setting.last_updated_at"},
    StatusField{416, K::I32, 4, "firing_adjustment.last_updated_at"},
    StatusField{420, K::I32, 4, "platen_rolling_adjustment.last_updated_at"},
    StatusField{424, K::I32, 4, "white_color_alignment.last_updated_at"},
    StatusField{428, K::U32, 4, "platen_status"},
    StatusField{432, K::Text, 128, "current_job.name"},
    StatusField{560, K::U32, 4, "current_job.job_id"},
    StatusField{564, K::Text, 128, "reserved_job.name"},
    StatusField{692, K::U32, 4, "reserved_job.job_id"},
};

// Starts at 696, where kVemraBody ends (692 plus 4), and ends at 708, the size layoutInfo gives
// for this layout.
constexpr std::array kVemraRealtimeTail = {
    StatusField{696, K::I32, 4, "white_ink_circulation_time_until_next_run"},
    StatusField{700, K::I32, 4, "long_time_maintenance_time_remaining"},
    StatusField{704, K::I32, 4, "printing_time_remaining"},
};

// Begins at the same offset 696 as the realtime tail but with other fields, so the two tails are
// alternatives and never part of one block. The last field ends at 756 + 4 = 760, the block size
// in layoutInfo.
constexpr std::array kVemraLiveTail = {
    StatusField{696, K::U64, 8, "maintaining_status"},
    StatusField{704, K::Text, 20, "digits_18_code"},
    StatusField{724, K::Text, 12, "serial_number"},
    StatusField{736, K::I32, 4, "outside.temperature"},
    StatusField{740, K::I32, 4, "outside.humidity"},
    StatusField{744, K::I32, 4, "right_side.temperature"},
    StatusField{748, K::I32, 4, "right_side.humidity"},
    StatusField{752, K::I32, 4, "left_side.temperature"},
    StatusField{756, K::I32, 4, "left_side.humidity"},
};

// The older models: realtime (428), then Ex (696), then live (864).
constexpr std::array kOlderBody = {
    StatusField{316, K::Version, 4, "maintenance_firmware_version"},
    StatusField{348, K::I16, 2, "ink_level_white_12"},
    StatusField{350, K::I16, 2, "ink_level_white_34"},
    StatusField{352, K::U32, 4, "auto_cleaning.prints_since_last_maintained"},
    StatusField{356, K::I32, 4, "auto_cleaning.last_maintained_at"},
    StatusField{360, K::I32, 4, "white_ink_circulation.last_maintained_at"},
    StatusField{364, K::I32, 4, "white_ink_refill.last_maintained_at"},
    StatusField{368, K::I32, 4, "cap_wiper.last_cleaned_at"},
    StatusField{372, K::U32, 4, "cap_wiper.prints_since_last_cleaned"},
    StatusField{376, K::I32, 4, "nozzle_guards.last_cleaned_at"},
    StatusField{380, K::U32, 4, "nozzle_guards.prints_since_last_cleaned"},
    StatusField{384, K::I32, 4, "wiper_cleaner_for_color.last_replaced_at"},
    StatusField{388, K::U32, 4, "wiper_cleaner_for_color.usages_since_last_replaced"},
    StatusField{392, K::I32, 4, "wiper_cleaner_for_white.last_replaced_at"},
    StatusField{396, K::U32, 4, "wiper_cleaner_for_white.usages_since_last_replaced"},
    StatusField{400, K::U32, 4, "flushing_foam_for_white.usages_since_last_replaced"},
    StatusField{404, K::U32, 4, "flushing_foam_for_color.usages_since_last_replaced"},
    StatusField{408, K::I32, 4, "carriage_speed_adjustment.last_updated_at"},
    StatusField{412, K::I32, 4, "v_rating_setting.last_updated_at"},
    StatusField{416, K::I32, 4, "firing_adjustment.last_updated_at"},
    StatusField{420, K::I32, 4, "platen_rolling_adjustment.last_updated_at"},
    StatusField{424, K::I32, 4, "white_color_alignment.last_updated_at"},
    // RealtimeStatusEx
    StatusField{428, K::U32, 4, "platen_status"},
    StatusField{432, K::Text, 128, "current_job.name"},
    StatusField{560, K::U32, 4, "current_job.job_id"},
    StatusField{564, K::Text, 128, "reserved_job.name"},
    StatusField{692, K::U32, 4, "reserved_job.job_id"},
    // LiveStatus
    StatusField{696, K::U64, 8, "maintaining_status"},
    StatusField{704, K::Cartridge, 20, "ink_cartridge_status.black"},
    StatusField{724, K::Cartridge, 20, "ink_cartridge_status.yellow"},
    StatusField{744, K::Cartridge, 20, "ink_cartridge_status.cyan"},
    StatusField{764, K::Cartridge, 20, "ink_cartridge_status.magenta"},
    StatusField{784, K::Cartridge, 20, "ink_cartridge_status.white12"},
    StatusField{804, K::Cartridge, 20, "ink_cartridge_status.white34"},
    StatusField{824, K::Text, 20, "digits_18_code"},
    StatusField{844, K::Text, 12, "serial_number"},
    StatusField{856, K::I32, 4, "temperature"},
    StatusField{860, K::I32, 4, "humidity"},
};

// The variant model: two more levels push everything after 351 on by 4 bytes.
constexpr std::array kLumboBody = {
    StatusField{316, K::Version, 4, "actuator_firmware_version"},
    StatusField{348, K::I16, 2, "ink_level_white"},
    StatusField{350, K::I16, 2, "cleaning_solution_level"},
    StatusField{352, K::I16, 2, "ink_level_special1"},
    StatusField{354, K::I16, 2, "ink_level_special2"},
    StatusField{356, K::U32, 4, "auto_cleaning.prints_since_last_maintained"},
    StatusField{360, K::I32, 4, "auto_cleaning.last_maintained_at"},
    StatusField{364, K::I32, 4, "white_ink_circulation.last_maintained_at"},
    StatusField{368, K::I32, 4, "white_ink_refill.last_maintained_at"},
    StatusField{372, K::I32, 4, "cap_wiper.last_cleaned_at"},
    StatusField{376, K::U32, 4, "cap_wiper.prints_since_last_cleaned"},
    StatusField{380, K::I32, 4, "nozzle_guards.last_cleaned_at"},
    StatusField{384, K::U32, 4, "nozzle_guards.prints_since_last_cleaned"},
    StatusField{388, K::I32, 4, "maintenance_unit_parts.last_cleaned_at"},
    StatusField{392, K::U32, 4, "maintenance_unit_parts.prints_since_last_cleaned"},
    StatusField{404, K::U32, 4, "mist_fan_filter.prints_since_last_replaced"},
    StatusField{416, K::I32, 4, "v_rating_setting.last_updated_at"},
    StatusField{420, K::I32, 4, "firing_adjustment.last_updated_at"},
    StatusField{424, K::I32, 4, "platen_rolling_adjustment.last_updated_at"},
    StatusField{428, K::I32, 4, "white_color_alignment.last_updated_at"},
    StatusField{432, K::U32, 4, "platen_status"},
    StatusField{436, K::Text, 128, "current_job.name"},
    StatusField{564, K::U32, 4, "current_job.job_id"},
    StatusField{568, K::Text, 128, "reserved_job.name"},
    StatusField{696, K::U32, 4, "reserved_job.job_id"},
};

// The same three fields as kVemraRealtimeTail, 4 bytes later because of the two extra levels in
// kLumboBody. They end at 712.
constexpr std::array kLumboRealtimeTail = {
    StatusField{700, K::I32, 4, "white_ink_circulation_time_until_next_run"},
    StatusField{704, K::I32, 4, "long_time_maintenance_time_remaining"},
    StatusField{708, K::I32, 4, "printing_time_remaining"},
};

// The counterpart of kVemraLiveTail, again with every offset 4 higher, ending at 764. A change of
// the field order in one of the two does not carry over to the other.
constexpr std::array kLumboLiveTail = {
    StatusField{700, K::U64, 8, "maintaining_status"},
    StatusField{708, K::Text, 20, "digits_18_code"},
    StatusField{728, K::Text, 12, "serial_number"},
    StatusField{740, K::I32, 4, "outside.temperature"},
    StatusField{744, K::I32, 4, "outside.humidity"},
    StatusField{748, K::I32, 4, "right_side.temperature"},
    StatusField{752, K::I32, 4, "right_side.humidity"},
    StatusField{756, K::I32, 4, "left_side.temperature"},
    StatusField{760, K::I32, 4, "left_side.humidity"},
};

// Puts two field tables one after the other at compile time, so that a body can be written once
// and shared by the realtime and live layouts. Offsets are copied as they stand, so the tail must
// already carry offsets that fit behind its body.
template <std::size_t A, std::size_t B>
constexpr std::array<StatusField, A + B> join(const std::array<StatusField, A>& a, const std::array<StatusField, B>& b) {
  std::array<StatusField, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

// 23 body fields and 3 tail fields make 26 entries. The results are constants at namespace scope,
// so views of them stay valid for the whole run.
constexpr auto kVemraRealtime = join(kVemraBody, kVemraRealtimeTail);
constexpr auto kVemraLive = join(kVemraBody, kVemraLiveTail);
// Same scheme for the variant model, with its own body because the offsets from 352 on differ.
constexpr auto kLumboRealtime = join(kLumboBody, kLumboRealtimeTail);
constexpr auto kLumboLive = join(kLumboBody, kLumboLiveTail);

// The three older layouts are prefixes of one table, so this returns a view of its first fields
// instead of a copy. It depends on kOlderBody being sorted by offset, as the scan stops at the
// first field at or past `end`. For 428 it returns 22 fields, the last at 424; for 864 it returns
// the whole table. `end` must fall on a field boundary, since a field that starts before it is
// included in full.
std::span<const StatusField> olderFieldsUpTo(std::uint16_t end) {
  std::size_t n = 0;
  while (n < kOlderBody.size() && kOlderBody[n].offset < end) ++n;
  return std::span<const StatusField>(kOlderBody.data(), n);
}

// The position of a name is the index into PrinterState::cartridges, so the order here also
// decides which entry of "ink_cartridges" in the state file belongs to which colour: the first is
// black, the last white34. The names must match the part after the dot in the cartridge keys of
// kOlderBody.
constexpr std::array<std::string_view, 6> kCartridgeKeys{"black", "yellow", "cyan", "magenta", "white12", "white34"};

using Value = std::variant<std::int64_t, std::string, std::array<std::uint8_t, 4>>;

// The state keeps three addresses in a row: index 0 is bytes 0 to 3 (address), 1 is bytes 4 to 7
// (subnet mask), 2 is bytes 8 to 11 (gateway).
std::array<std::uint8_t, 4> ipv4Part(const PrinterState& s, std::size_t index) {
  return {s.ipv4[index * 4], s.ipv4[index * 4 + 1], s.ipv4[index * 4 + 2], s.ipv4[index * 4 + 3]};
}

// An identifier without an entry gives 0, the same value the state file uses for a board that is
// not fitted.
std::int64_t version(const PrinterState& s, std::uint16_t id) {
  const auto it = s.firmwareVersions.find(id);
  return it == s.firmwareVersions.end() ? 0 : it->second;
}

// The value of a key: live state first (settings, identity, firmware, print
// jobs), then the stored status values, else 0 or empty text.
Value valueOf(const PrinterState& s, std::string_view key) {
  // Keys answered from here down to the firmware versions never reach the stored values, so a
  // "status_texts" entry for "hostname" has no effect; the host name setting has to be changed
  // instead.
  if (key == "hostname") return s.hostName;
  if (key == "ip_address") return ipv4Part(s, 0);
  if (key == "subnet_mask") return ipv4Part(s, 1);
  if (key == "default_gateway") return ipv4Part(s, 2);
  // Becomes 1 when ipConfiguration is exactly 1, and 0 for any other value.
  if (key == "dhcp_enabled") return std::int64_t{s.ipConfiguration == 1};
  if (key == "digits_18_code") return s.digits18Code;
  if (key == "serial_number") return s.serialNumber;
  if (key == "main_firmware_version") return version(s, 0x0100);
  // Two names for one identifier: the older models' table calls the field at offset 316
  // maintenance firmware, the other two actuator firmware.
  if (key == "actuator_firmware_version" || key == "maintenance_firmware_version") return version(s, 0x0200);
  if (key == "message_data_version") return version(s, 0x0300);
  if (key == "font_data_version") return version(s, 0x0400);
  if (key == "test_print_data_version") return version(s, 0x0500);
  if (key == "head_firmware_version") return version(s, 0x0600);
  if (key == "lcd_firmware_version") return version(s, 0x0700);
  const bool current = key.starts_with("current_job.");
  if (current || key.starts_with("reserved_job.")) {
    // The first print job in the state fills the current_job fields, the second the reserved_job
    // fields; later ones do not appear in the block.
    const std::size_t index = current ? 0 : 1;
    // When there is no such job, the lookup goes on to the stored values, so the state file can
    // still supply "current_job.name" or "reserved_job.job_id".
    if (index < s.printJobs.size()) {
      const PrintJobSeen& job = s.printJobs[index];
      if (key.ends_with(".name")) return job.name;
      // Reached for any job key that does not end in ".name"; in the tables that is only job_id.
      return std::int64_t{job.jobId};
    }
  }
  // Texts win over numbers. If a numeric field's key is found here, numberOf makes it 0, even if a
  // number is stored under the same key.
  if (const auto text = s.statusTexts.find(key); text != s.statusTexts.end()) return text->second;
  if (const auto number = s.statusNumbers.find(key); number != s.statusNumbers.end()) return number->second;
  // The default is a number even for text fields; writeField treats a value that is not a string
  // as empty text.
  return std::int64_t{0};
}

// A text or an address in a numeric field counts as 0 instead of throwing, which std::get alone
// would do.
std::int64_t numberOf(const Value& v) { return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0; }

// Writes the low `width` bytes of the value, highest first: 0x1234 with width 2 gives 12 34.
// Higher bytes are dropped without an error, so a negative number keeps its two's complement form:
// -5 in two bytes gives FF FB. The buffer is not enlarged; offset + width must lie within it.
void putBe(std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out[offset + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

// Writes one field at its fixed place, so the order of the calls does not matter as long as fields
// do not overlap. `out` must already reach the end of the field and be zeroed, because the address
// and cartridge cases can leave their bytes untouched.
void writeField(std::vector<std::uint8_t>& out, const StatusField& f, const PrinterState& s) {
  switch (f.kind) {
    case K::U16List:
      // Every list field is 40 bytes wide, hence 20 elements of 2 bytes. Each element is looked up
      // under its own key: "errors_fatal[3]" goes to offset 8 + 6 = 14. Elements without a stored
      // value are written as 0.
      for (std::size_t i = 0; i < 20; ++i) {
        const std::string key = std::string(f.key) + "[" + std::to_string(i) + "]";
        putBe(out, f.offset + 2 * i, static_cast<std::uint64_t>(numberOf(valueOf(s, key))), 2);
      }
      return;
    case K::Text: {
      const Value v = valueOf(s, f.key);
      // A value that is not a string, such as the default 0 of an unknown key, becomes empty text
      // and fills the field with zeros.
      const std::string text = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
      // Short text is padded with zeros and long text is cut at the width. Text that fills the
      // field has no zero after it: a 12-character serial number takes all 12 bytes, and the next
      // field follows directly.
      for (std::size_t i = 0; i < f.width; ++i)
        out[f.offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
      return;
    }
    case K::Ipv4: {
      const Value v = valueOf(s, f.key);
      // Holds for the three address keys that valueOf answers itself. For another key the field
      // would stay zero, so a new address field needs its own line in valueOf.
      if (std::holds_alternative<std::array<std::uint8_t, 4>>(v)) {
        const auto& a = std::get<std::array<std::uint8_t, 4>>(v);
        for (std::size_t i = 0; i < 4; ++i) out[f.offset + i] = a[i];
      }
      return;
    }
    case K::Cartridge: {
      // Takes the part after the dot: "ink_cartridge_status.cyan" gives "cyan", index 2 in
      // kCartridgeKeys. Cartridges come straight from the state and do not pass through valueOf,
      // so stored status values cannot override them. A colour missing from kCartridgeKeys leaves
      // the field zero.
      const std::string_view colour = f.key.substr(f.key.find('.') + 1);
      for (std::size_t i = 0; i < kCartridgeKeys.size(); ++i)
        if (kCartridgeKeys[i] == colour) writeCartridge(out, f.offset, s.cartridges[i]);
      return;
    }
    // The remaining kinds are plain numbers, firmware versions included. They differ only in
    // width, which the table gives, and signed values need no case of their own because putBe
    // keeps their low bytes.
    default:
      break;
  }
  // The value is not checked against the field's range: 300 in a one-byte field is written as 44.
  const auto value = static_cast<std::uint64_t>(numberOf(valueOf(s, f.key)));
  putBe(out, f.offset, value, f.width);
}

}  // namespace

// Pairs the shared head with the body of one layout and gives the block's size, which is the
// offset just past the last field, for example 424 + 4 = 428 for Realtime. When a table grows at
// its end, the size here has to grow with it, as buildStatusBlock allocates by it and does not
// work it out from the fields.
LayoutInfo layoutInfo(StatusLayout layout) {
  switch (layout) {
    case StatusLayout::Realtime: return {kHead, olderFieldsUpTo(428), 428};
    // RealtimeEx and Live each contain the shorter older layout unchanged and add fields behind
    // it, so all three use the same table with a different end.
    case StatusLayout::RealtimeEx: return {kHead, olderFieldsUpTo(696), 696};
    case StatusLayout::Live: return {kHead, olderFieldsUpTo(864), 864};
    case StatusLayout::RealtimeVemra: return {kHead, kVemraRealtime, 708};
    case StatusLayout::LiveVemra: return {kHead, kVemraLive, 760};
    case StatusLayout::RealtimeLumbo: return {kHead, kLumboRealtime, 712};
    case StatusLayout::LiveLumbo: return {kHead, kLumboLive, 764};
  }
  return {kHead, {}, 0};
}

// Looks up where a key lies in one layout and returns a copy of its entry, or nothing when the
// layout lacks the key. The answer depends on the layout: "maintaining_status" is at 696 in
// LiveVemra, at 700 in LiveLumbo and absent from the realtime layouts. List fields are found by
// their plain name, "errors_fatal", and not by the name of an element.
std::optional<StatusField> findStatusField(StatusLayout layout, std::string_view key) {
  const LayoutInfo info = layoutInfo(layout);
  for (const auto part : {info.head, info.body})
    for (const StatusField& f : part)
      if (f.key == key) return f;
  return std::nullopt;
}

// Returns exactly `size` bytes, whatever the layout's own size is. The block is first built in
// full and fitted to the requested length at the end, so writeField needs no length checks of its
// own.
std::vector<std::uint8_t> buildStatusBlock(StatusLayout layout, const PrinterState& state, std::size_t size,
                                           std::uint8_t result) {
  const LayoutInfo info = layoutInfo(layout);
  // Never smaller than the layout, so each field has room even when the caller wants less. The
  // zeros also serve as the content of gaps between fields, such as bytes 392 to 399 in the Vemra
  // layouts.
  std::vector<std::uint8_t> out(std::max(size, info.size), 0);
  for (const auto part : {info.head, info.body})
    for (const StatusField& f : part) writeField(out, f, state);
  // The tables start at offset 4, so no field overwrites the result byte; bytes 1 to 3 stay zero.
  out[0] = result;
  // A request for 100 bytes of a Realtime block cuts the 428 bytes built, possibly in the middle
  // of a field. A request for more than the layout was already met by the zero-filled allocation
  // above.
  out.resize(size);
  return out;
}

// Fills 20 bytes: three numbers of 4 bytes at 0, 4 and 8, and the remaining amount in 8 bytes at
// 12. This must agree with the width of 20 that kOlderBody gives its cartridge fields, or
// neighbouring cartridges would overlap. The caller provides a buffer that reaches at least offset
// + 20.
void writeCartridge(std::vector<std::uint8_t>& out, std::size_t offset, const InkCartridge& c) {
  putBe(out, offset, c.exists, 4);
  putBe(out, offset + 4, c.status, 4);
  putBe(out, offset + 8, c.capacity, 4);
  putBe(out, offset + 12, c.remain, 8);
}

}  // namespace vemra::emulator
