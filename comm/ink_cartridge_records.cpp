// Ink cartridge slots: the slot layout, the six-slot reply and their JSON.
#include "comm/ink_cartridge_records.h"

#include "comm/error.h"
#include "comm/record_layout.h"

namespace QzBidi::commands {
namespace {

// Code 0 is a real name here, so a slot cut off by a short reply, read as 0, still renders as
// "normal"; its exists flag stays false.
constexpr EnumName kInkPouchStatusNames[] = {
    {0, "normal"}, {1, "maintenance_solution_pouch"}, {2, "filter_pouch"}, {3, "error"}, {4, "bulk_pouch_life_is_over"}};
// Codes start at 1, so a zeroed slot matches no entry and its capacity renders as the empty text.
constexpr EnumName kInkPouchCapacityNames[] = {{1, "pouch_200cc"}, {2, "pouch_500cc"}, {3, "pouch_700cc"},
                                               {4, "bulk_10l"},    {5, "bulk_60l"},    {6, "bottle_2l"},
                                               {7, "bottle_20l"},  {8, "pouch_350cc"}};

// Slot layout, offsets from the slot's start.
constexpr auto kSlotLines = std::make_tuple(QZ_WORD_FLAG(0, exists), QZ_FIELD(4, status), QZ_FIELD(8, capacity),
                                            QZ_FIELD(12, remain));

// Slot offsets in the reply; the record keeps them by colour name.
constexpr auto kReplyLines = std::make_tuple(QZ_FIELD(4, black), QZ_FIELD(24, yellow), QZ_FIELD(44, cyan),
                                             QZ_FIELD(64, magenta), QZ_FIELD(84, white12), QZ_FIELD(104, white34));

// Also the spacing of the slots in kReplyLines: black at 4, yellow at 4 + 20 = 24, up to white34
// at 104.
constexpr std::size_t kSlotSize = 20;

}  // namespace

void to_json(json& j, const InkPouchStatus& value) {
  j = std::string(EnumText(kInkPouchStatusNames, std::uint32_t(value)).value_or(""));
}
void to_json(json& j, const InkPouchCapacity& value) {
  j = std::string(EnumText(kInkPouchCapacityNames, std::uint32_t(value)).value_or(""));
}

void to_json(json& j, const InkCartridgeStatus& status) { layout::RenderFields(kSlotLines, status, j); }
void to_json(json& j, const CmykWhiteInkCartridgeStatus& status) { layout::RenderFields(kReplyLines, status, j); }

InkCartridgeStatus ParseInkCartridgeStatus(SequenceRef<std::uint8_t> window, std::size_t start) {
  InkCartridgeStatus slot{};
  // The window is narrowed to this slot first, so kSlotLines counts from the slot's own start.
  layout::DecodeFields(kSlotLines, BytesOrShorter(window.span(), start, kSlotSize), slot);
  return slot;
}

// Lets a whole slot stand as one field of a larger layout: cyan at 44 has its status at 44 + 4 =
// 48.
void DecodeField(Payload payload, std::size_t offset, InkCartridgeStatus& out) {
  out = ParseInkCartridgeStatus(payload, offset);
}

CmykWhiteInkCartridgeStatus ParseInkCartridgeStatusResponse(SequenceRef<std::uint8_t> payload) {
  CmykWhiteInkCartridgeStatus record{};
  // Offsets count from the payload's start, result included; a 64-byte reply fills black, yellow
  // and cyan only.
  layout::DecodeFields(kReplyLines, payload.span(), record);
  return record;
}

}  // namespace QzBidi::commands
