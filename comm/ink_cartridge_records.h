// Ink cartridge slots as the printer reports them, alone (reply 5D, control
// request 09) and inside the older models' live status: presence, pouch state,
// pouch capacity and the remaining amount.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/json_text.h"
#include "comm/payload_view.h"
#include "comm/sequence_ref.h"

namespace QzBidi::commands {

enum class InkPouchStatus : std::uint32_t {
  normal = 0,
  maintenance_solution_pouch = 1,
  filter_pouch = 2,
  error = 3,
  bulk_pouch_life_is_over = 4,
};

enum class InkPouchCapacity : std::uint32_t {
  pouch_200cc = 1,
  pouch_500cc = 2,
  pouch_700cc = 3,
  bulk_10l = 4,
  bulk_60l = 5,
  bottle_2l = 6,
  bottle_20l = 7,
  pouch_350cc = 8,
};

// These two render an unknown value as the empty text, as the printer's own
// tools show it.
void to_json(json& j, const InkPouchStatus& value);
void to_json(json& j, const InkPouchCapacity& value);

// One 20-byte slot.
struct InkCartridgeStatus {
  bool exists = false;  // nonzero word at 0-3
  InkPouchStatus status{};
  InkPouchCapacity capacity{};
  std::uint64_t remain = 0;
};

void to_json(json& j, const InkCartridgeStatus& status);

// The six slots; JSON keys are the member names.
struct CmykWhiteInkCartridgeStatus {
  InkCartridgeStatus cyan;
  InkCartridgeStatus magenta;
  InkCartridgeStatus yellow;
  InkCartridgeStatus black;
  InkCartridgeStatus white12;
  InkCartridgeStatus white34;
};

void to_json(json& j, const CmykWhiteInkCartridgeStatus& status);

// Reads the slot at start of window; fields the window cuts off read as 0.
InkCartridgeStatus ParseInkCartridgeStatus(SequenceRef<std::uint8_t> window, std::size_t start);

// Reads the six slots of a reply whose first four bytes are the printer's result
// (not looked at here); slots past the reply's end read as 0. Callers check the
// reply's length (kInkCartridgeReplySize) first.
CmykWhiteInkCartridgeStatus ParseInkCartridgeStatusResponse(SequenceRef<std::uint8_t> payload);

// A slot inside a status layout (see record_layout.h).
void DecodeField(Payload payload, std::size_t offset, InkCartridgeStatus& out);

}  // namespace QzBidi::commands
