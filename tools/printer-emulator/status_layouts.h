// The status blocks of this model, the older models and the variant model,
// laid out field by field from tables of (offset, kind, JSON key). The same
// tables fill the blocks and let tests look a field's bytes up by its key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "command_table.h"
#include "printer_state.h"

namespace vemra::emulator {

enum class FieldKind : std::uint8_t {
  U8,         // unsigned byte, enumeration or flag
  U16List,    // 20 big-endian 16-bit codes
  I16,        // signed 16-bit level
  U32,        // count, bit word, job id
  I32,        // signed value, DateTime
  U64,        // 64-bit bit word
  Text,       // fixed-width text, zero-filled
  Ipv4,       // four bytes, first octet first
  Version,    // firmware version word
  Cartridge,  // 20-byte ink cartridge entry
};

struct StatusField {
  std::uint16_t offset;
  FieldKind kind;
  std::uint16_t width;  // bytes (the text width; fixed for the other kinds)
  std::string_view key;
};

// The fields of a layout in offset order, and its length.
struct LayoutInfo {
  std::span<const StatusField> head;  // fields shared by every model (offsets 4 to 315, 320 to 347)
  std::span<const StatusField> body;  // the model's own fields
  std::size_t size;
};

LayoutInfo layoutInfo(StatusLayout layout);

// Looks a field up by its key in a layout.
std::optional<StatusField> findStatusField(StatusLayout layout, std::string_view key);

// The status block of the printer, `size` bytes long (longer than the layout:
// zero-filled), with `result` in its first byte.
std::vector<std::uint8_t> buildStatusBlock(StatusLayout layout, const PrinterState& state, std::size_t size,
                                           std::uint8_t result = 0);

// One 20-byte ink cartridge entry.
void writeCartridge(std::vector<std::uint8_t>& out, std::size_t offset, const InkCartridge& cartridge);

}  // namespace vemra::emulator
