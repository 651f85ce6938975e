// The checksum that firmware components and EEPROM blocks carry after their data.
#pragma once

#include <cstdint>
#include <span>

namespace QzBidi::commands {

// The wrapping 32-bit sum of the data read as big-endian words, the last one
// filled with zero bytes on the right; 0 for no data.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> data);

}  // namespace QzBidi::commands
