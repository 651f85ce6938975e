// The printer's realtime status block as three CSV reports (status, settings,
// maintenance): one line per row of an item table, the quoted row title and
// each element of the row formatted by its kind. No printer is needed here;
// the block comes from whoever fetched it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vemra::printfile {

// The part of the realtime status block that the reports read.
inline constexpr int kStatusBlockSize = 708;

// How an element of a row is written.
enum ItemKind : int {
  kItemDecimal = 0,  // 1 and 2 bytes unsigned, 4 bytes signed
  kItemHex = 1,      // upper case, two hex digits a byte
  kItemVersion = 2,  // "%x.%02X.%04X"
  kItemAddress = 3,  // dotted IPv4 address
  kItemDate = 4,     // seconds since 2000 in local time
  kItemText = 5,     // quoted, up to the first NUL
  kItemInk = 6,      // 0xFFFF as "-"
};

// One row of a report.
struct _TITEM_ {
  const char* title;  // nullptr ends a table
  int offset;         // of the first element in the block
  int kind;           // ItemKind; any other value is written "-"
  int size;           // bytes per element (kind 5: the field length)
  int count;          // elements in the row
};

extern const _TITEM_ itemStatus[];
extern const _TITEM_ itemOption[];
extern const _TITEM_ itemMaint[];

// The report's lines, or nothing when a row lies beyond the block.
std::optional<std::string> CsvText(std::span<const std::uint8_t> block, const _TITEM_* table);

}  // namespace vemra::printfile
