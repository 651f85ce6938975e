// Platen, EEPROM block and printer clock commands: the platen moves and the
// clock setting and reading as single-record commands, and the EEPROM block
// list, load and store with their hand-built jobs and block checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include "comm/command_set.h"
#include "comm/control_job.h"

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

  // Header words, data length, data, checksum: size + 16 bytes.
  std::vector<std::uint8_t> Serialize() const;
};

namespace commands {

// The wrapping 32-bit sum of the data read as big-endian words, the last one
// filled with zero bytes on the right; 0 for no data. Firmware components and
// EEPROM blocks carry it.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> data);

class AdjustPlatenHeight : public ResultCommand<"AdjustPlatenHeight"> {
 public:
  AdjustPlatenHeight(qzbidi_platen_height_t height, qzbidi_platen_height_timing_t timing)
      : height_(height), timing_(timing) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_platen_height_t height_;
  qzbidi_platen_height_timing_t timing_;
};

class DrivePlatenUnit : public ResultCommand<"DrivePlatenUnit"> {
 public:
  explicit DrivePlatenUnit(qzbidi_platen_unit_operation_t operation) : operation_(operation) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_platen_unit_operation_t operation_;
};

// Sets the printer clock to a time (seconds since 1970) as local wall-clock
// time counted from 2000-01-01 00:00:00, daylight saving left out of both ends.
class UpdateLocalTime : public ResultCommand<"UpdateLocalTime"> {
 public:
  explicit UpdateLocalTime(std::int64_t time) : time_(time) {}
  RequestBytes CreateRequestPayload() const;

 private:
  std::int64_t time_;
};

// The printer clock as UTC seconds since 1970 and the printer's offset from UTC.
struct FetchLocalTimePayload {
  std::int64_t utc_time = 0;
  std::int32_t utc_offset = 0;
};
struct FetchLocalTimeResponse {
  std::uint32_t result = 0;
  FetchLocalTimePayload payload;
};
// "utc_time" in the calendar text form "Sat Jan  1 00:00:00 2000\n", "utc_offset" in seconds.
void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload);

class FetchLocalTime {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("FetchLocalTime"); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  FetchLocalTimeResponse ParseResponse(Reply payload) const;
};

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
  // Low half the result word, high half the reply's second word.
  static std::uint64_t ParseResponse(const SequenceRef<RundoJob>& jobs);
};

}  // namespace commands
}  // namespace QzBidi
