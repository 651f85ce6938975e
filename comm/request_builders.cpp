// Control-job start and end blocks and the shared request records. Their codes
// come from the command tables.
#include "comm/request_builders.h"

#include "comm/command_table.h"
#include "comm/eeprom_blocks.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {

// The parentheses in (8, 0) matter: they make eight zero bytes, where braces would make a vector
// of the two bytes 8 and 0. The trailing 1 is the number of replies expected.
RequestCommand zeroPayloadRequest(std::uint16_t code) { return {{code, std::vector<std::uint8_t>(8, 0)}, 1}; }

// Builds an 8-byte payload of two big-endian words, so twoWords(5, 0) gives 00 00 00 05 00 00 00
// 00.
std::vector<std::uint8_t> twoWords(std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint8_t> payload;
  vemra::ByteWriter w(payload);
  w.be32(first);
  w.be32(second);
  return payload;
}

}  // namespace

// RundoCommand::CreateRequest passes one job id to both this and JobEndForControlJob, so the two
// blocks of a job agree.
JobStart JobStartForControlJob(std::uint32_t jobId) { return {kControlJobType, kControlJobKind, jobId}; }
JobEnd JobEndForControlJob(std::uint32_t jobId) { return {0, jobId}; }

RequestCommand MaintenanceModeRequest() { return zeroPayloadRequest(kMaintenanceModeRequestCode); }
// The string is a lookup key. RowOf and JobRecordOf search different tables, so a name must stay
// with the lookup whose table holds it.
RequestCommand IdentifierRequest() { return zeroPayloadRequest(RowOf("FetchIdentifiers").request); }
RequestCommand FetchLogRequest() { return zeroPayloadRequest(JobRecordOf("FetchLog").request); }
RequestCommand RealtimeStatusRequest() { return zeroPayloadRequest(RowOf("FetchRealtimeStatus").request); }
RequestCommand ListEepromBlocksRequest() { return zeroPayloadRequest(RowOf("ListEepromBlocks").request); }
RequestCommand InkCartridgeStatusRequest() { return zeroPayloadRequest(JobRecordOf("FetchInkCartridgeStatus").request); }

// The zero second word brings the payload to eight bytes here, because the zero filling in
// RundoCommand::CreateRequest does not reach records built directly.
RequestCommand LoadEepromBlockDataRequest(std::uint32_t blockId) {
  return {{JobRecordOf("LoadEepromBlockData").request, twoWords(blockId, 0)}, 1};
}

RequestCommand StoreEepromBlockDataRequest(const EepromBlockData& block) {
  return {{JobRecordOf("StoreEepromBlockData").request, block.Serialize()}, 1};
}

// The parameter takes the place of the count in PartsLogRequestPayload.
RequestCommand FetchPartsLogRequest(std::uint32_t printerTime, std::uint32_t parameter) {
  return {{JobRecordOf("FetchPartsLog").request, PartsLogRequestPayload(printerTime, parameter)}, 1};
}

std::vector<std::uint8_t> PartsLogRequestPayload(std::uint32_t printerTime, std::uint32_t count) {
  return twoWords(printerTime, count);
}

}  // namespace QzBidi::commands
