// The pieces every control job is built from: the control job's start and end
// blocks and the fixed request records that several jobs share.
#pragma once

#include <cstdint>

#include "comm/command_table.h"
#include "comm/control_job.h"

namespace QzBidi {

struct EepromBlockData;

namespace commands {

inline constexpr std::uint8_t kControlJobType = 0x0C;
inline constexpr std::uint8_t kControlJobKind = 0x43;  // 'C'
// The maintenance-mode request and the code of the printer's answer to it.
inline constexpr std::uint16_t kMaintenanceModeRequestCode = RowOf("ExecuteMaintenanceMode").request;
inline constexpr std::uint16_t kMaintenanceModeResponseCode = RowOf("ExecuteMaintenanceMode").response;

JobStart JobStartForControlJob(std::uint32_t jobId);
JobEnd JobEndForControlJob(std::uint32_t jobId);

// Each with one reply expected; payloads are 8 zero bytes unless stated.
RequestCommand MaintenanceModeRequest();     // 0x16, answered by 0x30
RequestCommand IdentifierRequest();          // 0x6C, answered by 0x3C
RequestCommand FetchLogRequest();            // 0x23, answered by a run of 0x06
RequestCommand RealtimeStatusRequest();      // 0x87, answered by 0x57
RequestCommand ListEepromBlocksRequest();    // 0x55, answered by 0x26
RequestCommand InkCartridgeStatusRequest();  // 0x8E, answered by 0x5D
// 0x1C: the block id, then four zero bytes; answered by 0x07.
RequestCommand LoadEepromBlockDataRequest(std::uint32_t blockId);
// 0x17: the serialised block, not padded; answered by 0x09.
RequestCommand StoreEepromBlockDataRequest(const EepromBlockData& block);
// 0x97: the printer time, then the parameter; answered by 0x61 or 0x70.
RequestCommand FetchPartsLogRequest(std::uint32_t printerTime, std::uint32_t parameter);

// The 8-byte parts-log request payload, shared with the control channel's
// parts-log request: the start on the printer clock, then the count.
std::vector<std::uint8_t> PartsLogRequestPayload(std::uint32_t printerTime, std::uint32_t count);

}  // namespace commands
}  // namespace QzBidi
