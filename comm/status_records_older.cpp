// Older models' status records: their layouts beyond the shared front of the
// block, the platen bits, and their readers and JSON forms.
#include "comm/status_records_older.h"

#include "comm/status_layout.h"

namespace QzBidi {
namespace {

using layout::Bit;
using namespace status_layout;

// The stopping row tests for an empty word, not for a bit. Word 0 gives stopping alone, 0x05 gives
// operating and loading, and 0x20 gives no flag at all, being neither zero nor named. A
// default-constructed PlatenStatus differs from a decoded 0: its stopping is false.
constexpr std::array<Bit<PlatenStatus>, 6> kPlatenStatusBits{{
    {"stopping", Bit<PlatenStatus>::NoneSet, 0, &PlatenStatus::stopping},
    {"operating", Bit<PlatenStatus>::Single, 0, &PlatenStatus::operating},
    {"line_feeding", Bit<PlatenStatus>::Single, 1, &PlatenStatus::line_feeding},
    {"loading", Bit<PlatenStatus>::Single, 2, &PlatenStatus::loading},
    {"unloading", Bit<PlatenStatus>::Single, 3, &PlatenStatus::unloading},
    {"settling", Bit<PlatenStatus>::Single, 4, &PlatenStatus::settling},
}};

// What the older models place at 316, 348 and 350, then their history to 427.
// The white flushing-foam count comes before the colour one on the wire.
constexpr auto kRealtimeOwnLines = std::make_tuple(
    QZ_FIELD(316, maintenance_firmware_version),
    QZ_FIELD(348, ink_level_white_12),
    QZ_FIELD(350, ink_level_white_34),
    QZ_FIELD(352, auto_cleaning.prints_since_last_maintained),
    QZ_FIELD(356, auto_cleaning.last_maintained_at),
    QZ_FIELD(360, white_ink_circulation.last_maintained_at),
    QZ_FIELD(364, white_ink_refill.last_maintained_at),
    QZ_FIELD(368, cap_wiper.last_cleaned_at),
    QZ_FIELD(372, cap_wiper.prints_since_last_cleaned),
    QZ_FIELD(376, nozzle_guards.last_cleaned_at),
    QZ_FIELD(380, nozzle_guards.prints_since_last_cleaned),
    QZ_FIELD(384, wiper_cleaner_for_color.last_replaced_at),
    QZ_FIELD(388, wiper_cleaner_for_color.usages_since_last_replaced),
    QZ_FIELD(392, wiper_cleaner_for_white.last_replaced_at),
    QZ_FIELD(396, wiper_cleaner_for_white.usages_since_last_replaced),
    QZ_FIELD(400, flushing_foam_for_white.usages_since_last_replaced),
    QZ_FIELD(404, flushing_foam_for_color.usages_since_last_replaced),
    QZ_FIELD(408, carriage_speed_adjustment.last_updated_at),
    QZ_FIELD(412, v_rating_setting.last_updated_at),
    QZ_FIELD(416, firing_adjustment.last_updated_at),
    QZ_FIELD(420, platen_rolling_adjustment.last_updated_at),
    QZ_FIELD(424, white_color_alignment.last_updated_at));

// Continues at 696, where the jobs end. The six cartridge records are 20 bytes apart, so they fill
// 704 to 823 and the texts start at 824. The last reading, at 860, makes the full length 864.
constexpr auto kLiveOwnLines = std::make_tuple(
    QZ_FIELD(696, maintaining_status),
    QZ_FIELD(704, ink_cartridge_status.black),
    QZ_FIELD(724, ink_cartridge_status.yellow),
    QZ_FIELD(744, ink_cartridge_status.cyan),
    QZ_FIELD(764, ink_cartridge_status.magenta),
    QZ_FIELD(784, ink_cartridge_status.white12),
    QZ_FIELD(804, ink_cartridge_status.white34),
    QZ_TEXT(824, 20, digits_18_code),
    QZ_TEXT(844, 12, serial_number),
    QZ_FIELD(856, temperature),
    QZ_FIELD(860, humidity));

// The own lines stand in for the main model's named and history lines, which use the same offsets
// from 316 on; only one of the two sets can belong to a table.
constexpr auto kRealtimeLines = std::tuple_cat(kCommonLines, kRealtimeOwnLines);
// The tables nest as the record types inherit, so each names only members its own type has.
constexpr auto kRealtimeExLines = std::tuple_cat(kRealtimeLines, kPlatenAndJobLines);
constexpr auto kLiveLines = std::tuple_cat(kRealtimeExLines, kLiveOwnLines);

// Equals the full length (the last field is 4 bytes at 424), so no field of an accepted basic
// record can be cut off.
constexpr std::size_t kRealtimeAccept = 428;
// Leaves out just the reserved job's id, at 692 to 695.
constexpr std::size_t kRealtimeExAccept = 692;
// With 860 bytes the temperature is read and the humidity is 0.
constexpr std::size_t kLiveAccept = 856;

}  // namespace

PlatenStatus ParsePlatenStatus(std::uint32_t word) { return layout::DecodeBits(kPlatenStatusBits, word); }
void to_json(json& j, const PlatenStatus& status) { layout::RenderBits(kPlatenStatusBits, status, j); }
// A word past the payload's end would read as 0 and so as stopping. The records here keep it at
// 428, below their limits of 692 and 856, so an accepted payload always contains it.
void DecodeField(Payload payload, std::size_t offset, PlatenStatus& out) {
  out = ParsePlatenStatus(ReadBeOrZero<std::uint32_t>(payload, offset));
}

// There is no upper limit: an extended or live payload is accepted too, and its bytes from 428 on
// are left unread.
RealtimeStatus RealtimeStatus::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<RealtimeStatus>(kRealtimeLines, kRealtimeAccept, payload.span(), ok);
}
RealtimeStatusEx RealtimeStatusEx::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<RealtimeStatusEx>(kRealtimeExLines, kRealtimeExAccept, payload.span(), ok);
}
LiveStatus LiveStatus::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<LiveStatus>(kLiveLines, kLiveAccept, payload.span(), ok);
}

void to_json(json& j, const RealtimeStatus& s) { layout::RenderFields(kRealtimeLines, s, j); }
void to_json(json& j, const RealtimeStatusEx& s) { layout::RenderFields(kRealtimeExLines, s, j); }
void to_json(json& j, const LiveStatus& s) { layout::RenderFields(kLiveLines, s, j); }

}  // namespace QzBidi
