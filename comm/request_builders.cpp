// Control-job start and end blocks and the shared request records.
#include "comm/request_builders.h"

#include "comm/block_commands.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {

RequestCommand zeroPayloadRequest(std::uint16_t code) { return {{code, std::vector<std::uint8_t>(8, 0)}, 1}; }

std::vector<std::uint8_t> twoWords(std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint8_t> payload;
  vemra::ByteWriter w(payload);
  w.be32(first);
  w.be32(second);
  return payload;
}

}  // namespace

JobStart JobStartForControlJob(std::uint32_t jobId) { return {kControlJobType, kControlJobKind, jobId}; }
JobEnd JobEndForControlJob(std::uint32_t jobId) { return {0, jobId}; }

RequestCommand MaintenanceModeRequest() { return zeroPayloadRequest(kMaintenanceModeRequestCode); }
RequestCommand IdentifierRequest() { return zeroPayloadRequest(0x6C); }
RequestCommand FetchLogRequest() { return zeroPayloadRequest(0x23); }
RequestCommand RealtimeStatusRequest() { return zeroPayloadRequest(0x87); }
RequestCommand ListEepromBlocksRequest() { return zeroPayloadRequest(0x55); }
RequestCommand InkCartridgeStatusRequest() { return zeroPayloadRequest(0x8E); }

RequestCommand LoadEepromBlockDataRequest(std::uint32_t blockId) { return {{0x1C, twoWords(blockId, 0)}, 1}; }

RequestCommand StoreEepromBlockDataRequest(const EepromBlockData& block) { return {{0x17, block.Serialize()}, 1}; }

RequestCommand FetchPartsLogRequest(std::uint32_t printerTime, std::uint32_t parameter) {
  return {{0x97, PartsLogRequestPayload(printerTime, parameter)}, 1};
}

std::vector<std::uint8_t> PartsLogRequestPayload(std::uint32_t printerTime, std::uint32_t count) {
  return twoWords(printerTime, count);
}

}  // namespace QzBidi::commands
