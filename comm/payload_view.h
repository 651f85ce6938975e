// Reads of reply payloads at fixed offsets. A field whose bytes lie past the end
// of the payload reads as 0 (texts as what exists of them), which is how the
// printer's shorter replies are decoded once their accept length has been checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bytes.h"

namespace QzBidi {

// A reply payload as the command set hands it over: bytes the caller keeps alive.
using Payload = std::span<const std::uint8_t>;

// Big-endian integer of sizeof(T) bytes at offset, or 0 when it is not whole.
template <typename T>
T ReadBeOrZero(Payload payload, std::size_t offset) {
  if (offset > payload.size() || payload.size() - offset < sizeof(T)) return T{0};
  vemra::ByteReader reader(payload.subspan(offset, sizeof(T)));
  return reader.read<T>(vemra::Endian::Big);
}

// The bytes of [offset, offset + width) that exist in the payload.
inline Payload BytesOrShorter(Payload payload, std::size_t offset, std::size_t width) {
  if (offset >= payload.size()) return {};
  const std::size_t n = payload.size() - offset < width ? payload.size() - offset : width;
  return payload.subspan(offset, n);
}

// A fixed-width text area: the bytes up to its first zero byte, or all of them.
// No character-set conversion: bytes that are not UTF-8 are dealt with when the
// JSON text is written.
inline std::string to_str(Payload area) {
  vemra::ByteReader reader(area);
  return reader.text(area.size());
}

}  // namespace QzBidi
