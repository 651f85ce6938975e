// Sizes and limits of fields that several records, commands and parsers share,
// kept once so that a request and the reply that mirrors it cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vemra/qzbidi_records.h"

namespace QzBidi {

// The printer's result word that opens every reply payload.
inline constexpr std::size_t kResultWordSize = 4;
// The largest value of a 32-bit length field (records, frames, data sizes).
inline constexpr std::uint64_t kMaxLengthField = 0xFFFFFFFFull;
// The host-name field of the host-name commands.
inline constexpr std::size_t kHostNameFieldSize = 32;
// The serial-number field of the print-head commands.
inline constexpr std::size_t kHeadSerialNumberFieldSize = 8;
// The 18-digit model code in the identifiers and the parts-log header.
inline constexpr std::size_t kDigits18CodeSize = 18;
// An ink-cartridge reply: the result word and six 20-byte cartridge slots.
inline constexpr std::size_t kInkCartridgeReplySize = 124;
// V-ratings the printer takes: 0 to 17.
inline constexpr std::uint32_t kVRatingLimit = 18;

// Entries of the flat interface's schedule records.
inline constexpr std::size_t kCirculationSlots = std::extent_v<decltype(qzbidi_circulation_schedule_tag::entries)>;
inline constexpr std::size_t kHumidifySlots = std::extent_v<decltype(qzbidi_humidify_schedule_tag::weekdays)>;

}  // namespace QzBidi
