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

// The report's lines, or nothing with the lines before the first row that
// lies beyond the block in `partial`.
std::optional<std::string> CsvText(std::span<const std::uint8_t> block, const _TITEM_* table,
                                   std::string* partial = nullptr);

// Writes the report to path as a report output (report_outputs.h; an empty
// path: standard output). 0, -1 when the file cannot be made, written or
// put in place, -2 when a row lies beyond the block (the file holds the rows
// before it).
int WriteCsvFile(const char* path, const std::uint8_t* block, int blockSize, const _TITEM_* table);
int WriteStatFile(const char* path, const std::uint8_t* block, int blockSize);
int WriteOptFile(const char* path, const std::uint8_t* block, int blockSize);
int WriteMaintFile(const char* path, const std::uint8_t* block, int blockSize);

}  // namespace vemra::printfile
