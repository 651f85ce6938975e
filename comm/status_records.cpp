// The main model's status records and the shared parts of every model's status:
// their enumeration, bit and member tables, readers and JSON forms.
#include "comm/status_records.h"

#include "comm/status_layout.h"

namespace QzBidi {
namespace {

using layout::Bit;

// The numbers have gaps, so each entry carries its own value and its position means nothing. A
// byte of 1 stays in the field as sent but matches no entry here, so it renders as null. The text
// for 6 is "auto", while the enumerator is automatic because auto is a C++ keyword.
constexpr EnumName kPrintDirectionNames[] = {{0, "bidirectional"}, {2, "unidirectional"}, {6, "auto"}};
constexpr EnumName kScreenTimeoutNames[] = {{0, "none"},
                                            {1, "after_5_minutes"},
                                            {2, "after_10_minutes"},
                                            {3, "after_15_minutes"},
                                            {4, "after_30_minutes"}};
// The codes are not interchangeable with the screen timeout's: 1 is three minutes here but five
// minutes there.
constexpr EnumName kMenuTimeoutNames[] = {{0, "after_a_minute"}, {1, "after_3_minutes"}, {2, "after_5_minutes"}};
constexpr EnumName kTemperatureUnitNames[] = {{0, "fahrenheit"}, {1, "celsius"}};
constexpr EnumName kAutoCleaningStartTimingNames[] = {{0, "conduct_before_printing"},
                                                      {1, "conduct_after_printing"}};

// One table both decodes the word and renders the flags, so a key and its bit cannot drift apart.
// Word 0x0C has bits 2 and 3 set and gives ready and printing. Bits from 7 up have no row and
// leave no trace in the record. The count in the array type must grow with each new row.
constexpr std::array<Bit<PrinterStatus>, 7> kPrinterStatusBits{{
    {"initialized", Bit<PrinterStatus>::Single, 0, &PrinterStatus::initialized},
    {"standby", Bit<PrinterStatus>::Single, 1, &PrinterStatus::standby},
    {"ready", Bit<PrinterStatus>::Single, 2, &PrinterStatus::ready},
    {"printing", Bit<PrinterStatus>::Single, 3, &PrinterStatus::printing},
    {"menu_active", Bit<PrinterStatus>::Single, 4, &PrinterStatus::menu_active},
    {"error", Bit<PrinterStatus>::Single, 5, &PrinterStatus::error},
    {"platen_operation_completed", Bit<PrinterStatus>::Single, 6, &PrinterStatus::platen_operation_completed},
}};

// Bits 0 and 4 to 6 have no row. Word 0x84 has bits 7 and 2 set, giving
// stopping_at_unload_position and loading. The older models assign bits 0 and 4 as well, so they
// need their own table.
constexpr std::array<Bit<PlatenStatusVemra>, 4> kPlatenStatusVemraBits{{
    {"line_feeding", Bit<PlatenStatusVemra>::Single, 1, &PlatenStatusVemra::line_feeding},
    {"loading", Bit<PlatenStatusVemra>::Single, 2, &PlatenStatusVemra::loading},
    {"unloading", Bit<PlatenStatusVemra>::Single, 3, &PlatenStatusVemra::unloading},
    {"stopping_at_unload_position", Bit<PlatenStatusVemra>::Single, 7,
     &PlatenStatusVemra::stopping_at_unload_position},
}};

// The first row looks at the whole word, the others at one bit each. Word 0x12 gives
// white_ink_circulation (bit 1), subtank_refill (bit 4) and under_maintenance; word 0x40 gives
// under_maintenance alone, since bit 6 has no row.
constexpr std::array<Bit<MaintainingStatus>, 7> kMaintainingStatusBits{{
    {"under_maintenance", Bit<MaintainingStatus>::AnySet, 0, &MaintainingStatus::under_maintenance},
    {"auto_cleaning", Bit<MaintainingStatus>::Single, 0, &MaintainingStatus::auto_cleaning},
    {"white_ink_circulation", Bit<MaintainingStatus>::Single, 1, &MaintainingStatus::white_ink_circulation},
    {"white_tank_agitation", Bit<MaintainingStatus>::Single, 2, &MaintainingStatus::white_tank_agitation},
    {"closure_cleaning", Bit<MaintainingStatus>::Single, 3, &MaintainingStatus::closure_cleaning},
    {"subtank_refill", Bit<MaintainingStatus>::Single, 4, &MaintainingStatus::subtank_refill},
    {"white_ink_refill", Bit<MaintainingStatus>::Single, 5, &MaintainingStatus::white_ink_refill},
}};

// Sub-records alone render their members under the same keys as inside a record.
constexpr auto kAutoCleaningMembers =
    std::make_tuple(QZ_MEMBER(prints_since_last_maintained), QZ_MEMBER(last_maintained_at));
constexpr auto kLastMaintainedMembers = std::make_tuple(QZ_MEMBER(last_maintained_at));
// Serves both PartsMaintenanceStatus and PartsReplacementStatus, so the two must keep these member
// names in step. Member tables hold no offsets: on the wire the date comes before the count, as at
// 368 and 372.
constexpr auto kPartsCleanedMembers = std::make_tuple(QZ_MEMBER(prints_since_last_cleaned), QZ_MEMBER(last_cleaned_at));
constexpr auto kWiperCleanerMembers =
    std::make_tuple(QZ_MEMBER(usages_since_last_replaced), QZ_MEMBER(last_replaced_at));
constexpr auto kFlushingFoamMembers = std::make_tuple(QZ_MEMBER(usages_since_last_replaced));
constexpr auto kMistFanFilterMembers = std::make_tuple(QZ_MEMBER(prints_since_last_replaced));
constexpr auto kParameterMembers = std::make_tuple(QZ_MEMBER(last_updated_at));
constexpr auto kPrintJobMembers = std::make_tuple(QZ_MEMBER(name), QZ_MEMBER(job_id));
constexpr auto kEnvironmentMembers = std::make_tuple(QZ_MEMBER(temperature), QZ_MEMBER(humidity));

using namespace status_layout;

// Each line carries its own offset, so the named lines (316, 348, 350) may follow the common ones
// that surround them. The last line, a 4-byte job id at 692, ends at 696, where both tails begin.
constexpr auto kVemraBaseLines = std::tuple_cat(kCommonLines, kVemraNamedLines, kVemraHistoryLines, kPlatenAndJobLines);
constexpr auto kRealtimeVemraLines = std::tuple_cat(kVemraBaseLines, kVemraRealtimeTailLines);
// The live tail reads 696 as an 8-byte word where the realtime tail has a 4-byte time, so a
// payload must be read with the table of its own kind. Six 4-byte readings from 736 bring the full
// length to 760.
constexpr auto kLiveVemraLines = std::tuple_cat(kVemraBaseLines, kVemraLiveTailLines);

// Shortest payloads accepted; fields past the end of a longer-than-this but
// shorter-than-full payload read as 0.
constexpr std::size_t kRealtimeVemraAccept = 704;
// This is where left_side starts, 8 bytes before the full 760. With 756 bytes its temperature is
// read and its humidity is 0.
constexpr std::size_t kLiveVemraAccept = 752;

}  // namespace

// The cast hands over the raw byte, so values without an enumerator still reach the lookup.
void to_json(json& j, const PrintDirection& value) { EnumToJson(j, kPrintDirectionNames, std::uint8_t(value)); }
void to_json(json& j, const ScreenTimeout& value) { EnumToJson(j, kScreenTimeoutNames, std::uint8_t(value)); }
void to_json(json& j, const MenuTimeout& value) { EnumToJson(j, kMenuTimeoutNames, std::uint8_t(value)); }
void to_json(json& j, const TemperatureUnit& value) { EnumToJson(j, kTemperatureUnitNames, std::uint8_t(value)); }
void to_json(json& j, const AutoCleaningStartTiming& value) {
  EnumToJson(j, kAutoCleaningStartTimingNames, std::uint8_t(value));
}

// Takes the word in host order; the DecodeField overload below does the big-endian read first.
PrinterStatus ParsePrinterStatus(std::uint32_t word) { return layout::DecodeBits(kPrinterStatusBits, word); }
PlatenStatusVemra ParsePlatenStatusVemra(std::uint32_t word) {
  return layout::DecodeBits(kPlatenStatusVemraBits, word);
}
// The parameter must stay 64 bits wide: a set bit above 31 has no name but still counts for
// under_maintenance.
MaintainingStatus ParseMaintainingStatus(std::uint64_t word) {
  return layout::DecodeBits(kMaintainingStatusBits, word);
}

void to_json(json& j, const PrinterStatus& status) { layout::RenderBits(kPrinterStatusBits, status, j); }
void to_json(json& j, const PlatenStatusVemra& status) { layout::RenderBits(kPlatenStatusVemraBits, status, j); }
// Works from the flags, as the record does not keep the word; an unnamed bit shows up only through
// under_maintenance.
void to_json(json& j, const MaintainingStatus& status) { layout::RenderBits(kMaintainingStatusBits, status, j); }

void to_json(json& j, const AutoCleaningStatus& s) { layout::RenderFields(kAutoCleaningMembers, s, j); }
void to_json(json& j, const LastMaintained& s) { layout::RenderFields(kLastMaintainedMembers, s, j); }
void to_json(json& j, const PartsMaintenanceStatus& s) { layout::RenderFields(kPartsCleanedMembers, s, j); }
// Despite the type's name, its members and keys speak of cleaning, hence the shared table.
void to_json(json& j, const PartsReplacementStatus& s) { layout::RenderFields(kPartsCleanedMembers, s, j); }
void to_json(json& j, const WiperCleanerReplacementStatus& s) { layout::RenderFields(kWiperCleanerMembers, s, j); }
void to_json(json& j, const FlushingFoamStatus& s) { layout::RenderFields(kFlushingFoamMembers, s, j); }
void to_json(json& j, const MistFanFilterStatus& s) { layout::RenderFields(kMistFanFilterMembers, s, j); }
void to_json(json& j, const ParameterStatus& s) { layout::RenderFields(kParameterMembers, s, j); }
void to_json(json& j, const PrintJobStatus& s) { layout::RenderFields(kPrintJobMembers, s, j); }
void to_json(json& j, const EnvironmentStatus& s) { layout::RenderFields(kEnvironmentMembers, s, j); }

// Overload chosen by the member's type when a layout table is read. Bytes 00 00 00 09 make word 9,
// bits 0 and 3: initialized and printing. Bytes past the payload's end read as 0, which clears
// every flag.
void DecodeField(Payload payload, std::size_t offset, PrinterStatus& out) {
  out = ParsePrinterStatus(ReadBeOrZero<std::uint32_t>(payload, offset));
}
void DecodeField(Payload payload, std::size_t offset, PlatenStatusVemra& out) {
  out = ParsePlatenStatusVemra(ReadBeOrZero<std::uint32_t>(payload, offset));
}
// Reads 8 bytes, most significant first, so bit 0 lies in the last one: byte 703 for the main
// model's field at 696.
void DecodeField(Payload payload, std::size_t offset, MaintainingStatus& out) {
  out = ParseMaintainingStatus(ReadBeOrZero<std::uint64_t>(payload, offset));
}
// The signed 32-bit value is wrapped unchanged; a field past the payload's end gives the same
// DateTime as a sent 0.
void DecodeField(Payload payload, std::size_t offset, DateTime& out) {
  out = DateTime{ReadBeOrZero<std::int32_t>(payload, offset)};
}

// The limit passed is 704, not the full 708, so ok can be true while printing_time_remaining is 0
// only because its bytes were absent. Callers that must tell the two apart need the payload
// length.
RealtimeStatusVemra RealtimeStatusVemra::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<RealtimeStatusVemra>(kRealtimeVemraLines, kRealtimeVemraAccept, payload.span(), ok);
}

LiveStatusVemra LiveStatusVemra::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<LiveStatusVemra>(kLiveVemraLines, kLiveVemraAccept, payload.span(), ok);
}

// Stops at the jobs. A realtime or live record passed as a reference to this base renders without
// its tail, because the overload follows the static type.
void to_json(json& j, const RealtimeStatusVemraBase& s) { layout::RenderFields(kVemraBaseLines, s, j); }
void to_json(json& j, const RealtimeStatusVemra& s) { layout::RenderFields(kRealtimeVemraLines, s, j); }
void to_json(json& j, const LiveStatusVemra& s) { layout::RenderFields(kLiveVemraLines, s, j); }

}  // namespace QzBidi
