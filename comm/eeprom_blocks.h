// The printer's EEPROM blocks: the block list, one block read with its own copy
// of the data, and one block written, each a job built by hand; and the block's
// byte form with its checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/command_set.h"
#include "comm/control_job.h"
#include "comm/printer_result.h"

namespace QzBidi {

// One entry of the printer's EEPROM block list, copied unchanged.
struct EepromBlockInfo {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint64_t third = 0;
  friend bool operator==(const EepromBlockInfo&, const EepromBlockInfo&) = default;
};

// One block to store; it views the caller's data, which must outlive it.
struct EepromBlockData {
  std::uint32_t header0 = 0;
  std::uint32_t header1 = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  // Header words, data length, data, checksum: size + 16 bytes. A size without
  // data, or one its 32-bit length field cannot hold, is refused (1000).
  std::vector<std::uint8_t> Serialize() const;
};

namespace commands {

struct EepromBlockList {
  std::uint32_t result = 0;
  std::vector<EepromBlockInfo> blocks;
};

class ListEepromBlocks {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("ListEepromBlocks"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  EepromBlockList ParseResponse(Reply payload) const;

  static RundoRequestJob CreateJob(std::uint32_t jobId);
  static EepromBlockList ParseResponse(const SequenceRef<RundoJob>& jobs);
};

// A block read from the printer, with its own copy of the data.
struct LoadedEepromBlock {
  std::uint32_t result = 0;
  std::uint32_t header0 = 0;
  std::uint32_t header1 = 0;
  std::vector<std::uint8_t> data;
};

class LoadEepromBlockData {
 public:
  static RundoRequestJob CreateJob(std::uint32_t jobId, std::uint32_t blockId);
  // A nonzero result is thrown at once; a checksum that does not match is 1006.
  static LoadedEepromBlock ParseResponse(const SequenceRef<RundoJob>& jobs);
};

class StoreEepromBlockData {
 public:
  static RundoRequestJob CreateJob(std::uint32_t jobId, const EepromBlockData& block);
  // The result word and the reply's second word.
  static ResultAndWord ParseResponse(const SequenceRef<RundoJob>& jobs);
};

}  // namespace commands
}  // namespace QzBidi
