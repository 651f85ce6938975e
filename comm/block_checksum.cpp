// Word sum of a data block.
#include "comm/block_checksum.h"

#include <cstddef>

namespace QzBidi::commands {

// Packs every four bytes into a big-endian word and adds the words modulo 2^32; bytes 01 02 03
// count as 0x01020300.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
    sum += word;
  }
  return sum;
}

}  // namespace QzBidi::commands
