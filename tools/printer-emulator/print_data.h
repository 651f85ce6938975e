// Checks of print-data streams received on the raw print port: leading zeros,
// start block, padded records, end block with the same job id, zero fill.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "printer_state.h"
#include "wire.h"

namespace vemra::emulator {

struct PrintDataReport {
  PrintJobSeen job;
  std::size_t records = 0;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> recordList;  // code and body length, in order
  RuleLog rules;
};

// Reads every print job in a stream; bytes that begin no job end the walk
// with a report of their own.
std::vector<PrintDataReport> checkPrintData(std::span<const std::uint8_t> stream);

}  // namespace vemra::emulator
